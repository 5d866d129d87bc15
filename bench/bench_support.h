// Pieces the benchmark programs share: clocks, medians, resident memory, the
// QA scripts, and a script target on a bare runtime (no GL, no journal) that
// times the CPU of every frame.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/java_side_sim.h"
#include "desktop/script_runner.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/runtime.h"
#include "engine/services/http.h"
#include "engine/startup.h"
#include "game/app/app_delegate.h"
#include "game/bridge/java_side.h"

namespace benchsupport {

// The length of one virtual frame. A journal that ends at frame 225 covers 225 / 30 = 7.5 seconds.
inline constexpr double kFrameSeconds = 1.0 / 30;

// CPU time of the calling thread only: time spent blocked and work done by other threads do not
// show up here. Use wallNow for those.
inline double threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The clock's starting point is arbitrary, so only the difference of two readings means anything.
inline double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Takes its own copy to sort, so the caller's order is kept. An even count gives the upper of the
// two middle values: {1, 2, 3, 4} gives 3. An empty list gives 0, so don't divide by the result
// without samples.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Peak resident memory of the process so far, in MB.
inline double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in kilobytes, hence a single division by 1024. The value never falls
    // during the life of a process, which is why separate peaks need separate processes.
    return double(usage.ru_maxrss) / 1024.0;
}

// Resident memory now, in MB.
inline double rssMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        // The second field of statm is the number of resident pages: with 4096-byte pages, 25,600
        // of them are 100 MB. If the file can't be opened or parsed the result is 0.
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Resident memory of the software GL driver's code (Mesa's driver and the
// LLVM it compiles shaders with), in MB: pages of those libraries touched so
// far. A phone's GPU driver has no such compiler in the game's process.
inline double glDriverCodeMb() {
    double kb = 0;
    if (FILE* f = std::fopen("/proc/self/smaps", "r")) {
        char line[512];
        bool driver = false;
        while (std::fgets(line, sizeof line, f)) {
            unsigned long long from = 0, to = 0;
            if (std::sscanf(line, "%llx-%llx ", &from, &to) == 2) {
                driver = std::strstr(line, "libLLVM") || std::strstr(line, "_dri.so") ||
                         std::strstr(line, "libgallium");
                continue;
            }
            double value = 0;
            if (driver && std::sscanf(line, "Rss: %lf kB", &value) == 1) kb += value;
        }
        std::fclose(f);
    }
    return kb / 1024.0;
}

// mkdtemp replaces the X's in place and creates the folder, so each call gives a new one. The
// caller deletes it; an empty string means that it could not be created.
inline std::string tempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "mp_bench_XXXXXX").string();
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

// Built from this header's path at compile time, so the programs need the source tree where it was
// compiled. The trailing slash matters, because callers append a file name directly.
inline std::string scriptsDir() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/scripts/")
        .string();
}

// A file that can't be opened gives an empty string, not an error; callers can test for that.
inline std::string readScript(const std::string& name) {
    std::ifstream in(scriptsDir() + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string levelScript(int level) {
    return readScript("level" + std::to_string(level) + ".txt");
}

// Frame number of the last journal line (the virtual time covered, times 30).
inline int64_t lastFrame(const std::vector<std::string>& journal) {
    // Searches backwards and skips lines without a frame field. The 8 is the length of the
    // searched text, quotes and colon included, so atoll starts at the number. A journal with no
    // such line gives 0.
    for (auto it = journal.rbegin(); it != journal.rend(); ++it) {
        auto at = it->find("\"frame\":");
        if (at != std::string::npos) return std::atoll(it->c_str() + at + 8);
    }
    return 0;
}

// One timed frame: its calling-thread CPU, the screen shown, and what happened in it.
struct FrameRecord {
    double cpu = 0, wall = 0;
    int64_t frame = 0;
    int drawCalls = 0;
    // After the frame: the cache's pictures alive, those the cache holds, and
    // those alive that neither the cache holds nor a sprite of a drawn scene shows.
    int liveTextures = 0, cachedTextures = 0, strayTextures = 0;
    double fade = 0;                           // of the scene change started in it
    std::string screen;
    bool sceneStarted = false, captured = false;
};

// Runs scripts on a bare runtime and keeps the CPU cost of every frame.
class TimedTarget : public ScriptTarget {
public:
    void runFrame() override {
        engine::Runtime& rt = engine::runtime();
        if (!rt.context().frameLoopRunning()) return;
        if (JavaSide* side = javaSide()) side->update(rt.context().time());
        sceneStarted_ = captured_ = false;
        const int64_t number = rt.context().frameNumber();
        const double t0 = threadCpu(), w0 = keepFrames ? wallNow() : 0;
        rt.frame(kFrameSeconds);
        const double cost = threadCpu() - t0;
        double& slot = sceneStarted_ ? busiestSceneFrame : busiestFrame;
        slot = std::max(slot, cost);
        total += cost;
        ++frames;
        if (keepFrames) {
            const int live = rt.textures().liveTextures(), cached = int(rt.textures().size());
            frameLog.push_back({cost, wallNow() - w0, number,
                                rt.context().renderer() ? rt.context().renderer()->lastDrawCalls() : 0, live,
                                cached, std::max(0, live - cached - shownUncached(rt)), fade_,
                                screen_, sceneStarted_, captured_});
        }
    }
    void touch(engine::TouchPhase phase, engine::Vec2 design) override {
        engine::Runtime& rt = engine::runtime();
        rt.queueTouch(phase, 0, rt.view.designToScreen(design));
    }
    void key(engine::KeyCode key) override { engine::runtime().queueKey(key); }
    void background() override { background_ = true; }
    void foreground() override { background_ = false; }
    bool inBackground() const override { return background_; }
    void bridge(const std::string&) override {}
    void setSetting(const std::string& key, const engine::Settings::Stored& value) override {
        auto& s = engine::runtime().settings;
        if (auto* b = std::get_if<bool>(&value))
            s.setBool(key, *b);
        else if (auto* i = std::get_if<int>(&value))
            s.setInt(key, *i);
        else
            s.setString(key, std::get<std::string>(value));
    }
    engine::Node* scene() override { return engine::runtime().stage.running(); }
    bool screenshot(const std::string&, std::string& error) override {
        error = "no screenshots here";
        return false;
    }
    bool ended() const override { return false; }
    void sceneStarted(std::string screen = {}, double fade = 0) {
        sceneStarted_ = true;
        fade_ = fade;
        if (!screen.empty()) screen_ = std::move(screen);
    }
    void captured() { captured_ = true; }

    double busiestFrame = 0, busiestSceneFrame = 0, total = 0;
    int64_t frames = 0;
    bool keepFrames = false;  // fill frameLog
    std::vector<FrameRecord> frameLog;

private:
    // Pictures of the cache that sprites of the drawn scenes show though the
    // cache has let go of them (a screen that empties the cache after it is built).
    static int shownUncached(engine::Runtime& rt) {
        std::unordered_set<const engine::Texture*> seen;
        std::vector<const engine::Node*> todo;
        for (const engine::Scene* scene : rt.stage.drawnScenes())
            if (scene) todo.push_back(scene);
        while (!todo.empty()) {
            const engine::Node* n = todo.back();
            todo.pop_back();
            if (auto* s = dynamic_cast<const engine::Sprite*>(n))
                if (const engine::Texture* t = s->texture();
                    t && !t->path().empty() && !rt.textures().holds(t))
                    seen.insert(t);
            for (const auto& child : n->children()) todo.push_back(child.get());
        }
        return int(seen.size());
    }
    bool background_ = false;
    bool sceneStarted_ = false, captured_ = false;
    std::string screen_;
    double fade_ = 0;
};

// What a timed run starts from and draws with (by default: the level
// selection, no GL).
struct TimedRunSetup {
    const char* start = "GamePlaySceneSelection";
    engine::Platform* platform = nullptr;
    engine::Renderer* renderer = nullptr;
    engine::Size screen{};
};

// Plays `script` from the level selection on a bare runtime (the build's
// content, sounds decoded but never pulled, no network, no GL), timing every frame in `target`.
// False with the script error in `error` when the script fails.
inline bool timeFramesOnBareRuntime(const std::string& script, TimedTarget& target,
                                    std::string& error, const TimedRunSetup& setup = {}) {
    const std::string writable = tempFolder();
    engine::setLogEcho(false);
    engine::createRuntime();
    engine::Runtime& rt = engine::runtime();
    engine::GameSetup game;
    game.content = MP_CONTENT_DIR;
    game.writable = writable;
    game.platform = setup.platform;
    engine::startGame(rt, game);
    setJavaSide(makeJournalOnlyJavaSide());
    if (setup.screen.width > 0) rt.view.setScreenSize(setup.screen);
    rt.context().setRenderer(setup.renderer);
    engine::trace::subscribe([&target](const engine::trace::Event& e) {
        if (e.ev == "scene") {
            std::string screen;
            double fade = 0;
            for (const auto& f : e.fields) {
                if (auto* s = std::get_if<std::string>(&f.value); s && f.key == "screen")
                    screen = *s;
                if (auto* d = std::get_if<double>(&f.value); d && f.key == "fade") fade = *d;
            }
            target.sceneStarted(screen, fade);
        }
        if (e.ev == "capture") target.captured();
    });
    ScriptRunner::Result result = ScriptRunner::Result::Finished;
    {
        AppDelegate delegate(rt);
        delegate.launched(setup.start);
        ScriptRunner runner(target);
        result = runner.run(script, scriptsDir() + "bench.txt");
        if (result == ScriptRunner::Result::Error) error = runner.error();
    }
    engine::trace::unsubscribe();
    setJavaSide(nullptr);
    rt.teardown();
    rt.context().setRenderer(nullptr);
    rt.context().setPlatform(nullptr);
    engine::destroyRuntime();
    engine::setLogEcho(true);
    std::filesystem::remove_all(writable);
    return result != ScriptRunner::Result::Error;
}

}  // namespace benchsupport

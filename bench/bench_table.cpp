// One table of the game's speed and memory, each figure beside its goal.
//
//   bench_table            the table
//   bench_table --json     the same figures as JSON
//   bench_table --quick    fewer frames and days (a smoke run)
//   bench_table --only S   one section: render, frames, levels, content, bridge, audio,
//                          memory
//
// Renderer: the node tree against the hand-written loop of render_scene.h on
// the same scene, in four forms (one atlas; 16 textures grouped under 16
// parents; 16 textures interleaved in scene order; paged and unpaged pictures
// in turn, a texture switch every sprite), each engine frame measured right
// after a raw frame so both see the same machine load; medians.
// Frames: the whole day drawn every frame at two screen sizes, its longest frame.
// Memory runs in child processes of this program, so each peak is its own.
#include <jansson.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/render_scene.h"
#include "desktop/gl_context.h"
#include "desktop/host.h"
#include "desktop/java_side_sim.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/platform/platform.h"
#include "engine/render/capture.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_gles.h"
#include "engine/render/texture.h"
#include "engine/runtime.h"
#include "engine/scene/draw_walk.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "engine/services/http.h"
#include "engine/services/mixer.h"
#include "engine/services/settings.h"
#include "engine/services/sound.h"
#include "game/app/app_delegate.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"
#include "tests/game/promo_server.h"

using namespace benchsupport;
namespace fs = std::filesystem;

namespace {

// Set by --quick. The child processes are not given the flag; the parent passes them an explicit
// number of days instead.
bool gQuick = false;

// One row of the result. The code that adds a row judges the figure itself: goal is only the text
// to show, and holds is the outcome of the comparison made there.
struct Line {
    std::string name;
    double value;
    std::string unit;
    std::string goal;  // "" when the figure has none
    // Counts only when goal is not empty; otherwise it is neither printed nor part of the exit
    // status.
    bool holds = true;
    std::string note;
};
// Rows in the order they were added, which is also the order of both outputs. The exit status is
// worked out from this list at the end of main.
std::vector<Line> gLines;

void add(std::string name, double value, std::string unit, std::string goal = "", bool holds = true,
         std::string note = "") {
    gLines.push_back(
        {std::move(name), value, std::move(unit), std::move(goal), holds, std::move(note)});
}

// Formats with a set number of decimals, so fixed(12.345, 1) gives "12.3". snprintf cuts off
// whatever does not fit the buffer.
std::string fixed(double v, int digits) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    return buf;
}

// --- renderer --------------------------------------------------------------------

enum class Form { Atlas, Grouped, Interleaved, Switching };
const char* formName(Form f) {
    return f == Form::Atlas         ? "one atlas"
           : f == Form::Grouped     ? "16 textures grouped"
           : f == Form::Interleaved ? "16 textures interleaved"
                                    : "paged and unpaged pictures in turn";
}

// Owns a renderer and the process-wide runtime for one form of the scene, so only one may exist at
// a time, and a GL context has to be current for its whole life.
struct EngineScene {
    std::unique_ptr<engine::Renderer> renderer;
    engine::Ref<engine::Scene> scene;
    // Borrowed pointers that spare the setters a tree walk. The scene tree owns the sprites, so
    // these are valid only as long as scene holds it.
    std::vector<engine::Sprite*> sprites;
    renderscene::Mover m;

    EngineScene(Form form, int n, const fs::path& root) {
        renderer = engine::createGlesRenderer();
        engine::createRuntime();
        engine::runtime().files.setResourceRoot(root.string());
        engine::runtime().view.setScreenSize(
            {float(renderscene::kWidth), float(renderscene::kHeight)});
        engine::runtime().context().setRenderer(renderer.get());
        scene = engine::Scene::create(engine::runtime().context());
        std::vector<engine::Ref<engine::Node>> groups;
        // The form is part of the loop condition, so groups stays empty for the other three forms;
        // it is indexed below only when the form is Grouped.
        for (int g = 0; g < 16 && form == Form::Grouped; ++g) {
            groups.push_back(engine::Node::create(engine::runtime().context()));
            scene->addChild(groups.back());
        }
        for (int q = 0; q < n; ++q) {
            // Sprites q = 1, 17 and 33 all get picture 1. Grouped puts them under one parent, so
            // the walk meets equal textures in a row; Interleaved leaves them in scene order,
            // where the texture changes with each sprite.
            int pic = q % 16;
            // The 16 small pictures share an atlas page; atlas.png is too
            // large for one, so the switching form changes texture every sprite.
            const bool fromAtlas = form == Form::Atlas || (form == Form::Switching && q % 2);
            // An atlas sprite takes a 64 x 64 cell of a 4 x 4 grid: pic 6 is column 2, row 1, at
            // (128, 64). In the Switching form odd q uses the atlas and even q a picture of its
            // own.
            engine::Ref<engine::Sprite> s =
                fromAtlas ? engine::Sprite::create(
                                engine::runtime().context(), "atlas.png",
                                engine::Rect(float(pic % 4) * 64, float(pic / 4) * 64, 64, 64))
                          : engine::Sprite::create(engine::runtime().context(),
                                                   "pic" + std::to_string(pic) + ".png");
            s->setScale(0.5f);  // 32 x 32 on screen
            (form == Form::Grouped ? groups[size_t(pic)].get() : scene.get())->addChild(s);
            sprites.push_back(s);
        }
        engine::runtime().stage.runFirst(scene);
    }
    // The order matters: the scene is released while its runtime still exists, the context lets go
    // of the renderer before that is destroyed, and the runtime goes last.
    ~EngineScene() {
        scene.reset();
        engine::runtime().teardown();
        engine::runtime().context().setRenderer(nullptr);
        renderer.reset();
        engine::destroyRuntime();
    }
    // Moves every sprite, then draws. The setters are timed apart because lastBuildSeconds is
    // reported by the renderer and does not include them; renderer() adds the two. glFinish makes
    // the caller's wall time include the completed GL work.
    void frame() {
        const double t0 = renderscene::threadCpu();
        for (engine::Sprite* s : sprites) {
            // Initialisers in one declaration run from left to right, so the three values are
            // drawn in a fixed order. As arguments of one call their order would be up to the
            // compiler.
            float px = m.x(), py = m.y(), deg = m.a();
            s->setPosition(px, py);
            s->setRotation(deg);
        }
        lastSetters = renderscene::threadCpu() - t0;
        engine::drawStage(*renderer, engine::runtime().stage, engine::runtime().view);
        glFinish();
    }
    double lastSetters = 0;  // calling-thread CPU of the last frame's setters
};

// Each form's engine frame right after a raw frame, so both see the same
// machine load; medians of the frames. The raw loop draws the switching form
// with the same texture changes (one draw call per sprite).
void renderer(const fs::path& root) {
    const int sizes[] = {1000, 10000, 50000};
    for (int n : sizes) {
        // Worst nanoseconds per sprite over the forms of this size. They start again for each n,
        // so every size gets its own pair of summary rows.
        double worstWalk = 0, worstVisit = 0, rawBuild = 0;
        for (Form form : {Form::Atlas, Form::Grouped, Form::Interleaved, Form::Switching}) {
            // One draw call per sprite: 50,000 of them measure the driver alone.
            if (form == Form::Switching && n > 10000) continue;
            // Larger scenes get fewer frames: 60 up to 10,000 sprites, 30 at 50,000, and 5 in a
            // quick run. Five warm-up frames come on top.
            const int frames = gQuick ? 5 : n >= 50000 ? 30 : 60;
            renderscene::RawLoop raw(n, root / "atlas.png", form == Form::Switching);
            EngineScene eng(form, n, root);
            std::vector<double> rawWall, rawCpu, engWall, engCpu, visit, walk, rawVerts;
            for (int i = 0; i < frames + 5; ++i) {
                // Three readings bound two frames: w1 and c1 end the raw frame and also start the
                // engine frame, so no time between the two goes uncounted.
                double w0 = wallNow(), c0 = threadCpu();
                raw.frame();
                double w1 = wallNow(), c1 = threadCpu();
                eng.frame();
                double w2 = wallNow(), c2 = threadCpu();
                if (i < 5) continue;  // warm-up
                rawWall.push_back(w1 - w0), rawCpu.push_back(c1 - c0);
                engWall.push_back(w2 - w1), engCpu.push_back(c2 - c1);
                visit.push_back(eng.renderer->lastBuildSeconds());
                // The setters are added because the raw loop's build time includes producing the
                // same moving values; without them the engine side would look cheaper than it is.
                walk.push_back(eng.renderer->lastBuildSeconds() + eng.lastSetters);
                rawVerts.push_back(raw.lastBuildSeconds());
            }
            // A ratio of two medians, not a median of ratios, so one disturbed frame on either
            // side hardly moves it. Medians of 2.1 ms and 2.0 ms give 1.05x, within the 1.1x goal.
            const double wallRatio = median(engWall) / median(rawWall);
            const double cpuRatio = median(engCpu) / median(rawCpu);
            const std::string what =
                std::string("render ") + formName(form) + ", " + std::to_string(n);
            const std::string draws = std::to_string(eng.renderer->lastDrawCalls()) + " draws";
            add(what + " sprites: wall vs raw loop", wallRatio, "x", "<= 1.1x", wallRatio <= 1.1,
                fixed(median(engWall) * 1e3, 2) + " ms vs " + fixed(median(rawWall) * 1e3, 2) +
                    " ms, " + draws);
            add(what + " sprites: thread CPU vs raw loop", cpuRatio, "x", "<= 1.2x",
                cpuRatio <= 1.2,
                fixed(median(engCpu) * 1e3, 2) + " ms vs " + fixed(median(rawCpu) * 1e3, 2) +
                    " ms");
            // Seconds per frame become nanoseconds per sprite: 0.0006 s for 10,000 sprites is 60
            // ns, just at the limit of the walk-alone goal.
            worstVisit = std::max(worstVisit, median(visit) / n * 1e9);
            worstWalk = std::max(worstWalk, median(walk) / n * 1e9);
            rawBuild = std::max(rawBuild, median(rawVerts) / n * 1e9);
        }
        const std::string count = std::to_string(n) + " sprites (worst form)";
        // Each side contributes its own worst form, so the two numbers may come from different
        // forms. At 50,000 sprites the switching form was skipped and takes no part.
        const double ratio = worstWalk / rawBuild;
        add("engine CPU before GL per sprite, setters and walk vs raw vertex build, " + count,
            ratio, "x", "<= 2x", ratio <= 2,
            fixed(worstWalk, 1) + " ns vs " + fixed(rawBuild, 1) +
                " ns, the same generator on both sides");
        add("engine CPU before GL per sprite, the walk alone, " + count, worstVisit, "ns",
            "<= 60 ns", worstVisit <= 60);
    }
}

// --- levels and whole days ---------------------------------------------------------

std::string afterMapButton(const std::string& text) {
    // Keeps what follows the first line starting with "tap-node btn": from "wait 1\ntap-node
    // btn3\nwait 2\n" only "wait 2\n" is left. Without such a line npos + 1 wraps to 0, so just
    // the first line is dropped, and an empty text stays empty.
    const size_t tap = text.find("\ntap-node btn");
    return text.substr(text.find('\n', tap + 1) + 1);
}

// Launch, splash, main menu, then every level from the previous one's popup or
// next button, level 10's photo and back to the main menu.
std::string wholeDayScript() {
    // Joins the level scripts into one run. Level 1 is used whole; from level 2 on, the part up to
    // the map button is cut, since the day reaches those levels from the one before and not from
    // the level selection.
    const std::string popupNext = "tap-node next\n";
    std::string script = "wait 7.5\ntap-node Play\nwait 2.5\n" + levelScript(1) + popupNext;
    for (int level = 2; level <= 10; ++level) {
        script += afterMapButton(levelScript(level));
        // After levels 4, 5 and 10 no popup tap is added here. For level 10 the tap on homeItem in
        // the closing lines follows instead.
        if (level != 4 && level != 5 && level != 10) script += popupNext;
    }
    return script + "wait 1\ntap-node homeItem\nwait 1\n";
}

// Runs a script on the full host, without network and with a new writable folder each time, so
// nothing saved by one run can influence the next. An empty start plays from the launch; a script
// failure comes back in status and error.
RunResult runHostScript(const std::string& script, const std::string& start, bool draw) {
    HostOptions o;
    o.headless = true;
    o.quiet = true;
    o.offline = true;
    o.javaSide = "none";
    o.drawEveryFrame = draw;
    o.startScreen = start;
    o.scriptFile = scriptsDir() + "bench.txt";
    o.writable = tempFolder();
    RunResult result = runScript(script, o);
    fs::remove_all(o.writable);
    return result;
}

// Busiest frame of a level's playthrough on a bare runtime (no GL): CPU of the
// game and engine alone.
void busiestFrame(int level, double& busiest, double& busiestSceneBuild) {
    // Returns seconds for both kinds of frame. When the script fails, the message goes to stderr
    // and the figures cover the frames played up to that point.
    TimedTarget target;
    std::string error;
    if (!timeFramesOnBareRuntime(levelScript(level), target, error))
        std::fprintf(stderr, "level %d: %s\n", level, error.c_str());
    busiest = target.busiestFrame;
    busiestSceneBuild = target.busiestSceneFrame;
}

void levels() {
    for (int level = 1; level <= 10; ++level) {
        // One entry per run, in milliseconds: the larger of the two kinds of frame. A run with 0.6
        // ms for an ordinary frame and 0.9 ms for a scene start contributes 0.9.
        std::vector<double> worst;
        double busiest = 0, build = 0;
        for (int i = 0; i < (gQuick ? 1 : 3); ++i) {
            double b = 0, s = 0;
            busiestFrame(level, b, s);
            worst.push_back(std::max(b, s) * 1e3);
            busiest = std::max(busiest, b);
            build = std::max(build, s);
        }
        // The goal is judged on the median, so a single run disturbed by the machine does not fail
        // the row; the maximum is still shown in the note. With three runs the median is the
        // middle one, in a quick run the only one.
        const double med = median(worst), most = *std::max_element(worst.begin(), worst.end());
        const std::string what = "level " + std::to_string(level) + " busiest frame (CPU, no drawing)";
        add(what + ", median of " + std::to_string(worst.size()) + " runs", med, "ms", "<= 1 ms",
            med <= 1.0,
            "max of the runs " + fixed(most, 2) + " ms (" + (most <= 1.0 ? "holds" : "over") +
                "); worst other frame " + fixed(busiest * 1e3, 2) +
                " ms, worst frame starting a scene " + fixed(build * 1e3, 2) + " ms");
    }
    for (bool draw : {false, true}) {
        for (int level = 1; level <= 10; ++level) {
            std::vector<double> speed;
            // Drawing every frame is much slower, so that variant is played once even in a full
            // run.
            for (int i = 0; i < (gQuick || draw ? 1 : 3); ++i) {
                double w0 = wallNow();
                RunResult r = runHostScript(levelScript(level), "GamePlaySceneSelection", draw);
                double wall = wallNow() - w0;
                // The last journal line gives the frame reached: 1800 frames are 60 virtual
                // seconds, and in half a second of wall time that is 120x.
                speed.push_back(double(lastFrame(r.journal)) * kFrameSeconds / wall);
            }
            add("level " + std::to_string(level) + " playthrough speed, " +
                    (draw ? "drawing every frame" : "headless"),
                median(speed), "x real time");
        }
    }
    const std::string day = wholeDayScript();
    std::vector<double> walls;
    double virtualSeconds = 0;
    for (int i = 0; i < (gQuick ? 1 : 3); ++i) {
        double w0 = wallNow();
        RunResult r = runHostScript(day, "", false);
        // The wall time includes making and deleting the run's writable folder, since
        // runHostScript does both.
        walls.push_back(wallNow() - w0);
        virtualSeconds = double(lastFrame(r.journal)) * kFrameSeconds;
        if (r.status != 0) std::fprintf(stderr, "whole day: %s\n", r.error.c_str());
    }
    const double wall = median(walls);
    add("whole day, headless, in this process", wall, "s", "<= 1 s", wall <= 1.0,
        fixed(virtualSeconds, 0) + " s of play, " + fixed(virtualSeconds / wall, 0) +
            "x real time");
}

// --- the frames a player meets ----------------------------------------------------

// Draws every frame, as the window and the device do; `decodeAhead` false
// decodes each picture at its first draw instead (for comparison).
class ShownPlatform : public engine::Platform {
public:
    // The flag changes only what showsFrames answers; drawsEveryFrame is true either way, so both
    // variants draw the same frames and differ in when pictures are decoded.
    explicit ShownPlatform(bool decodeAhead) : decodeAhead_(decodeAhead) {}
    // Left empty, so a link opened or an exit requested during the day does not end the benchmark
    // or start another program.
    void openUrl(const std::string&) override {}
    void exitApp(int) override {}
    bool drawsEveryFrame() const override { return true; }
    bool showsFrames() const override { return decodeAhead_; }

private:
    bool decodeAhead_;
};

// Turns a frame number into virtual time at 30 frames per second: frame 225 reads "at 7.50 s",
// after the name of the screen shown.
std::string moment(const FrameRecord& f) {
    return f.screen + " at " + fixed(double(f.frame) * kFrameSeconds, 2) + " s" +
           (f.sceneStarted ? " (the screen starts)" : "");
}

// The whole day from launch, every frame drawn at w x h with the game's
// content: each frame's calling-thread CPU, picture decoding and uploads
// included. The first frame with a draw call (the driver compiles its
// shaders) and the frames that write a photo are reported apart from the rest.
void drawnDay(int w, int h, bool decodeAhead = true) {
    const std::string size = std::to_string(w) + " x " + std::to_string(h) +
                             (decodeAhead ? "" : ", pictures decoded at their first draw");
    // Each size gets a context of its own, and it has to be current before the renderer is
    // created.
    std::unique_ptr<GlContext> gl = createHeadlessGl(w, h);
    // A failure adds a row with the goal "ran" that does not hold, so it shows in the table and in
    // the exit status instead of passing unnoticed.
    if (!gl || !gl->makeCurrent()) {
        add("whole day drawn at " + size, 0, "", "ran", false, "no headless GL");
        return;
    }
    std::unique_ptr<engine::Renderer> renderer = engine::createGlesRenderer();
    // The setup below only borrows the platform and the renderer. Both are locals that outlive the
    // timed run, which detaches them from the runtime before it returns.
    ShownPlatform platform(decodeAhead);
    TimedTarget target;
    target.keepFrames = true;
    TimedRunSetup setup;
    // Null replaces the default level selection, because the whole-day script begins at the
    // launch.
    setup.start = nullptr;
    setup.platform = &platform;
    setup.renderer = renderer.get();
    setup.screen = {float(w), float(h)};
    std::string error;
    const bool ran = timeFramesOnBareRuntime(wholeDayScript(), target, error, setup);
    // The renderer has to go before the GL context it draws with.
    renderer.reset();
    gl.reset();
    // With fewer than two frames nothing would remain for the longest-frame figure once the first
    // drawn frame is set aside.
    if (!ran || target.frameLog.size() < 2) {
        add("whole day drawn at " + size, 0, "", "ran", false, error);
        return;
    }
    const std::vector<FrameRecord>& log = target.frameLog;
    // Index of the first frame that made a draw call. The search stops at the last record, so the
    // index stays valid even if no frame drew anything.
    size_t first = 0;
    while (first + 1 < log.size() && log[first].drawCalls == 0) ++first;
    const FrameRecord* longest = nullptr;
    const FrameRecord* photo = nullptr;
    std::vector<double> cpus;
    int over = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        const FrameRecord& f = log[i];
        if (i == first) continue;
        // Frames that write a photo compete only with each other. They count neither toward the
        // median nor toward the frames over 16 ms.
        if (f.captured) {
            if (!photo || f.cpu > photo->cpu) photo = &f;
            continue;
        }
        cpus.push_back(f.cpu);
        // The comparison adds 1 or 0. The limit is in seconds, as cpu is.
        over += f.cpu > 0.016;
        if (!longest || f.cpu > longest->cpu) longest = &f;
    }
    const double ms = longest->cpu * 1e3;
    add("longest frame of the day drawn at " + size + " (calling-thread CPU)", ms, "ms",
        "<= 16 ms", ms <= 16,
        moment(*longest) + ", wall " + fixed(longest->wall * 1e3, 1) + " ms; median frame " +
            fixed(median(cpus) * 1e3, 2) + " ms; " + std::to_string(over) + " of " +
            std::to_string(cpus.size()) + " frames over 16 ms");
    // The comparison run adds only its longest-frame row; the leftover, first-frame and photo rows
    // come from the runs that decode ahead.
    if (!decodeAhead) return;
    // A second after each old screen is gone (its fade over), the textures
    // still alive that neither the cache holds nor the new screen shows.
    int leftovers = 0, changes = 0;
    const FrameRecord* worstChange = nullptr;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].sceneStarted) continue;
        // The log has one record per frame, so times become index steps. A fade of 0.25 s is 7.5
        // frames, rounded up to 8; with the 30 frames of the extra second the check falls on
        // record i + 38.
        const size_t at = i + size_t(std::ceil(log[i].fade / kFrameSeconds)) + 30;
        // A change counts only if the log reaches that record and no other screen starts on the
        // way. Otherwise textures of the next screen would be mixed into the figure.
        bool quiet = at < log.size();
        for (size_t k = i + 1; quiet && k <= at; ++k) quiet = !log[k].sceneStarted;
        if (!quiet) continue;
        ++changes;
        const int left = log[at].strayTextures;
        // The second condition records the first quiet change even when nothing is left over, so a
        // result of 0 still gets its row and names a screen.
        if (left > leftovers || !worstChange) leftovers = left, worstChange = &log[i];
    }
    if (worstChange)
        add("textures of a gone screen still alive a second after it, at " + size,
            leftovers, "textures", "0", leftovers == 0,
            "worst of " + std::to_string(changes) + " screen changes: " + moment(*worstChange));
    add("first frame with a draw call at " + size + " (the driver compiles its shaders)",
        log[first].cpu * 1e3, "ms", "", true,
        moment(log[first]) + ", wall " + fixed(log[first].wall * 1e3, 1) + " ms");
    if (photo)
        add("photo frame at " + size + " (pixels read back, written as PNG)", photo->cpu * 1e3,
            "ms", "", true, moment(*photo) + ", wall " + fixed(photo->wall * 1e3, 1) + " ms");
}

void frames() {
    drawnDay(960, 640);
    drawnDay(2340, 1080);
    // Decoding at the first draw is there for comparison only, so a quick run leaves it out.
    if (!gQuick) drawnDay(960, 640, false);
}

// --- content, bridge, capture, settings ----------------------------------------

template <class F>
double nsPerCall(int calls, F&& f) {
    // Runs f in five rounds of `calls` calls and returns the median of the rounds' averages: 0.004
    // s for 20 calls is 200,000 ns per call. It reads thread CPU, so waiting is not counted. calls
    // must be above zero.
    std::vector<double> rounds;
    for (int r = 0; r < 5; ++r) {
        double t0 = threadCpu();
        for (int i = 0; i < calls; ++i) f();
        rounds.push_back((threadCpu() - t0) / calls * 1e9);
    }
    return median(rounds);
}

// The content as a folder and as the APK-shaped pack the build writes: the
// time to set the root (a pack reads its table of entries) and to read every
// file once through the search folders, wall clock (reading is I/O).
void contentPack() {
    // Folders registered with the file lookup in the order given. content() sets up the same list
    // for its runtime.
    const char* const searchFolders[] = {"Armatures", "misc",     "scenes",
                                         "sounds",    "starsPop", "promotion"};
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(MP_CONTENT_DIR)) {
        // Names are relative to the content root, which lets one list serve both the folder and
        // the pack. The dot test sees the first character of that relative path, so it skips
        // entries hidden at the top level.
        const std::string name = fs::relative(e.path(), MP_CONTENT_DIR).generic_string();
        if (e.is_regular_file() && name.front() != '.') names.push_back(name);
    }
    for (const bool pack : {false, true}) {
        const std::string root = pack ? MP_CONTENT_PACK : MP_CONTENT_DIR;
        std::vector<double> opens, reads;
        size_t bytes = 0, unread = 0;
        for (int r = 0; r < (gQuick ? 2 : 7); ++r) {
            // A new object in each round, so the open time is measured from scratch and nothing
            // found in one round helps the next.
            engine::Files files;
            const double t0 = wallNow();
            files.setResourceRoot(root);
            for (const char* f : searchFolders) files.addSearchFolder(f);
            const double t1 = wallNow();
            // Reset in each round: the row shows the totals of one pass over the files, not the
            // sum of all rounds.
            bytes = unread = 0;
            for (const std::string& name : names) {
                std::optional<std::string> data = files.open(name).read();
                // Adds the size when the read succeeded and counts the file as unread otherwise;
                // the value of the expression itself is not used.
                data ? bytes += data->size() : ++unread;
            }
            opens.push_back((t1 - t0) * 1e3);
            reads.push_back((wallNow() - t1) * 1e3);
        }
        const std::string what = pack ? "content pack (content.zip)" : "content folder";
        add(what + ": open", median(opens), "ms");
        // Shifting by 10 divides by 1024, so 4096 bytes are shown as 4 KB.
        add(what + ": read every file (" + std::to_string(names.size()) + " files, " +
                std::to_string(bytes >> 10) + " KB)",
            median(reads), "ms", "", unread == 0,
            unread ? std::to_string(unread) + " files unread" : "");
    }
}

void content() {
    const char* const folders[] = {"Armatures", "misc",     "scenes",
                                   "sounds",    "starsPop", "promotion"};
    engine::createRuntime();
    engine::runtime().files.setResourceRoot(MP_CONTENT_DIR);
    for (const char* f : folders) engine::runtime().files.addSearchFolder(f);
    std::string file;
    // Starts at 0 and rises with each larger .csb file, so the scan ends with the largest one; of
    // equal sizes the first one met stays.
    uintmax_t bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(MP_CONTENT_DIR))
        if (e.path().extension() == ".csb" && e.file_size() > bytes) {
            bytes = e.file_size();
            file = fs::relative(e.path(), MP_CONTENT_DIR).generic_string();
        }
    engine::loadSceneFile(engine::runtime().context(),
                          file);  // the texture cache is warm from here on
    const double load = nsPerCall(gQuick ? 3 : 20,
                                  [&] {
                                      // Without this the second and later calls could be served
                                      // from the scene-file cache and would not measure a load.
                                      // The node tree and the timeline are released at the end of
                                      // each call, so that cost is included.
                                      engine::clearSceneFileCache(engine::runtime().context());
                                      engine::Ref<engine::Node> root =
                                          engine::loadSceneFile(engine::runtime().context(), file);
                                      engine::Ref<engine::Timeline> tl =
                                          engine::loadTimeline(engine::runtime().context(), file);
                                  }) *
                        1e-6;
    // The factor 1e-6 above turned nanoseconds into milliseconds, the unit the goal is stated in.
    add("scene-file load, largest (" + file + ", " + std::to_string(bytes / 1024) + " KB)", load,
        "ms", "<= 5 ms", load <= 5);

    // A timeline step over every track of the largest file.
    engine::Ref<engine::Node> root = engine::loadSceneFile(engine::runtime().context(), file);
    engine::Ref<engine::Timeline> timeline =
        engine::loadTimeline(engine::runtime().context(), file);
    double step = 0;
    if (root && timeline) {
        // The tree is entered before the timeline runs on it and leaves again after the
        // measurement, while both references are still held.
        root->enter();
        timeline->runOn(root);
        const auto names = timeline->animations();
        if (!names.empty()) timeline->play(names.front(), true);
        int64_t frame = 1;
        // The frame number grows with each call, so no two steps carry the same one. A full run
        // makes five rounds of 2000 steps; 1e-3 turns nanoseconds into microseconds.
        step = nsPerCall(gQuick ? 100 : 2000, [&] { timeline->advance(1.0 / 30, frame++); }) * 1e-3;
        root->exit();
    }
    // Both references belong to the runtime that is torn down next, so they are released first.
    timeline.reset();
    root.reset();
    add("timeline step, largest scene file", step, "us", "<= 100 us", step <= 100);
    engine::runtime().teardown();
    engine::destroyRuntime();
    // Runs after the runtime is gone; it works on its own file lookup and needs none.
    contentPack();
}

class BridgeTarget : public engine::Node {
public:
    void onMessage(engine::Node*, engine::ValueDictionary* params) { calls += params ? 1 : 0; }
    int64_t calls = 0;
};

void bridge() {
    // The method name in this text has to match the "probe" selector registered below, or the
    // measured call would not reach the target.
    const std::string incoming =
        R"({"calling_method_name":"probe","calling_method_params":{"placement":"loadADMob","level":"3","flag":true}})";
    engine::createRuntime();
    engine::Ref<engine::Scene> scene = engine::Scene::create(engine::runtime().context());
    engine::Ref<BridgeTarget> target = engine::make<BridgeTarget>();
    scene->addChild(target);
    engine::runtime().stage.runFirst(scene);
    // One frame with the scene in place comes before the measurement, so starting the scene is not
    // charged to the bridge.
    engine::runtime().frame(1.0 / 30);
    NDKHelper::AddSelector("bench", "probe", &BridgeTarget::onMessage, target.get());
    auto& scheduler = engine::runtime().scheduler;
    int64_t frame = engine::runtime().context().frameNumber();
    const int calls = gQuick ? 1000 : 20000;
    // A call is the whole way in: the text is handed over, then the scheduler makes one step with
    // the next frame number. Both belong to the measured cost.
    const double entry = nsPerCall(calls, [&] {
        handleNativeCallText(incoming);
        scheduler.update(1.0 / 30, ++frame);
    });
    // The yardstick: jansson parses the same text and frees the result, with no lookup and no
    // delivery. json_decref accepts null, so a failed parse would not crash here.
    const double bare = nsPerCall(calls, [&] {
        json_error_t error;
        json_decref(json_loadb(incoming.data(), incoming.size(), 0, &error));
    });
    // The selector was registered with a plain pointer to the target, so it is removed before the
    // last references to the target go.
    NDKHelper::RemoveSelectorsInGroup("bench");
    scene = nullptr;
    target = nullptr;
    engine::runtime().teardown();
    engine::destroyRuntime();
    add("bridge entry to selector vs bare jansson parse", entry / bare, "x", "", true,
        fixed(entry / 1e3, 2) + " us vs " + fixed(bare / 1e3, 2) + " us");
}

// --- audio -------------------------------------------------------------------------

// The content's sounds decoded, then the mixer at its fullest: the track and 16
// looping effects, pulled 512 samples at a time as a device callback would.
void audio() {
    // Has to outlive the mixer, which is given references to these sounds. Being declared earlier
    // in the function, the list is destroyed later.
    std::vector<std::unique_ptr<engine::Sound>> sounds;
    const double decodeStart = threadCpu();
    double decodedSeconds = 0;
    for (const auto& entry : fs::recursive_directory_iterator(MP_CONTENT_DIR)) {
        if (entry.path().extension() != ".mp3") continue;
        std::optional<std::string> bytes = engine::readFile(entry.path().string());
        std::unique_ptr<engine::Sound> sound = bytes ? engine::decodeSound(*bytes) : nullptr;
        // Files that cannot be read or decoded are skipped; they count neither as files nor as
        // seconds of sound.
        if (!sound) continue;
        decodedSeconds += double(sound->samples.size()) / engine::kMixRate;
        sounds.push_back(std::move(sound));
    }
    const double decodeCpu = threadCpu() - decodeStart;
    // One sound for the music and one for each of the 16 effects, 17 in all. With fewer, the
    // indexing below would run past the end of the list.
    if (sounds.size() < 17) {
        std::fprintf(stderr, "bench_table: too few sounds in the content\n");
        return;
    }
    add("decode every content sound (libmpg123)", decodeCpu * 1e3, "ms", "", true,
        std::to_string(sounds.size()) + " files, " + fixed(decodedSeconds, 0) + " s of sound");

    engine::Mixer mixer;
    mixer.playMusic(*sounds[0], true);
    // Effect numbers start at 1 because sound 0 is the music. Odd effects pass 1.0 and even ones
    // 0.5, so the mix does not use one value throughout.
    for (unsigned v = 1; v <= engine::Mixer::kMaxEffects; ++v)
        mixer.playEffect(v, *sounds[v], true, v % 2 ? 1.0f : 0.5f);
    const double seconds = gQuick ? 5 : 120;
    int16_t pcm[512];
    // Number of 512-sample pulls that make up the wanted length. The conversion drops a last
    // partial pull.
    const long pulls = long(seconds * engine::kMixRate / 512);
    const double start = threadCpu();
    for (long i = 0; i < pulls; ++i) mixer.render(pcm, 512);
    const double cpu = threadCpu() - start;
    // CPU time over the length of sound produced: 1.2 s of CPU for 120 s of audio is 1 %, within
    // the goal of 2. Real time plays no part, as nothing waits for a device.
    const double percent = 100 * cpu / seconds;
    add("mixer CPU per second of audio, music + 16 effects", percent, "% of a core", "<= 2",
        percent <= 2, fixed(cpu / seconds * 1e6, 0) + " us per second");
    mixer.clear();
}

// Called inside the render section, because the capture reads from the GL context that is current
// there.
void captureAndSettings() {
    const std::string dir = tempFolder();
    const double capture =
        nsPerCall(gQuick ? 2 : 10,
                  [&] {
                      engine::writeScreenshotPng(dir + "/shot.png", renderscene::kWidth,
                                                 renderscene::kHeight);
                  }) *
        1e-6;
    add("screen capture to PNG, 960 x 640", capture, "ms");

    engine::Settings settings;
    settings.open(dir + "/settings.json");
    // Filler keys, so that each write below stores a file with a realistic number of entries and
    // not a single value.
    for (int i = 0; i < 24; ++i) settings.setString("key" + std::to_string(i), "NULL");
    int n = 0;
    std::vector<double> walls;
    for (int r = 0; r < 5; ++r) {
        double w0 = wallNow();
        // The value differs from the one before each time, so no write could be skipped as
        // unchanged.
        for (int i = 0; i < (gQuick ? 20 : 200); ++i) settings.setInt("adData", ++n);
        // Wall clock, since syncing to disk is mostly waiting. 200 writes in 0.1 s come to 500 us
        // each.
        walls.push_back((wallNow() - w0) / (gQuick ? 20 : 200) * 1e6);
    }
    add("settings write (atomic, synced)", median(walls), "us");
    fs::remove_all(dir);
}

// --- memory --------------------------------------------------------------------------

// Child mode: `days` whole days in this process; prints resident memory at
// launch, after each day, and the peak.
int dayMemory(bool draw, int days) {
    // The lines printed here are read back by readDays in the parent process, so their words and
    // field order have to change on both sides together. This one is printed before any host has
    // run.
    std::printf("launch %.1f\n", rssMb());
    const std::string day = wholeDayScript();
    for (int d = 1; d <= days; ++d) {
        const double w0 = wallNow();
        RunResult r = runHostScript(day, "", draw);
        const double wall = wallNow() - w0;
        if (r.status != 0) {
            std::fprintf(stderr, "day %d: %s\n", d, r.error.c_str());
            return 1;
        }
        // Day number, resident MB, wall seconds and virtual seconds, in the order the parent scans
        // them.
        std::printf("day %d %.1f %.3f %.1f\n", d, rssMb(), wall,
                    double(lastFrame(r.journal)) * kFrameSeconds);
        // Output into a pipe is held back in a buffer; flushing after each day keeps the finished
        // days readable even if a later one crashes.
        std::fflush(stdout);
    }
    std::printf("peak %.1f\n", peakRssMb());
    // Taken after the last day, when the driver's code pages used by the run have been touched. In
    // a headless run without drawing it can be small.
    std::printf("driver %.1f\n", glDriverCodeMb());
    return 0;
}

// Child mode: one launch against the sample publisher server whose three
// promotion pictures are `side` px square (0: the sizes the screens use),
// drawn every frame through the main menu's panel and the exit dialog, so
// every picture is decoded, checked and uploaded; prints the peak.
int launchMemory(int side) {
    const std::string folder = tempFolder();
    using promo_test::writeFile;
    // The + 1 skips the first character of the constant, so that the rest can be used as a path
    // below the folder.
    writeFile(folder, promo_test::kStartRules + 1,
              "panel=on|privacy=on|useCase=1|load=3|show=2|apps=a.a,a.b,a.c,a.d|"
              "newApps=@SERVER@/pics/new.png|adId=com.ad|adImage=@SERVER@/pics/ad.png");
    writeFile(folder, promo_test::kExitRules + 1,
              "<ids>e.a,e.b,e.c,e.d</ids><img>@SERVER@/pics/exit.png</img>");
    // All-zero pictures: a few KB on the wire whatever their size.
    const struct {
        const char* name;
        int w, h;
    } pictures[] = {
        {"pics/new.png", 300, 300}, {"pics/ad.png", 300, 200}, {"pics/exit.png", 400, 400}};
    for (const auto& p : pictures) {
        // A side of 0 keeps the listed sizes; any other value makes all three pictures square. At
        // 1024 px each takes 1024 * 1024 * 4 bytes, 4 MB, once decoded.
        const int w = side ? side : p.w, h = side ? side : p.h;
        std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4, 0);
        std::string png;
        engine::encodePng(rgba.data(), w, h, png);
        writeFile(folder, p.name, png);
    }
    // Started only after the rules and pictures are written, so the first request already finds
    // them.
    promo_test::PromoServer server(folder);
    if (!server.running()) {
        std::fprintf(stderr, "the sample publisher server did not start\n");
        return 1;
    }
    HostOptions o;
    o.headless = true;
    o.quiet = true;
    // Takes the place of the offline option used by the other runs: here the pictures have to come
    // over HTTP.
    o.promoServer = server.base();
    o.javaSide = "none";
    o.drawEveryFrame = true;
    o.scriptFile = scriptsDir() + "bench.txt";
    o.writable = tempFolder();
    RunResult r = runScript("wait 10\nkey back\nwait 2\n", o);
    fs::remove_all(o.writable);
    fs::remove_all(folder);
    if (r.status != 0) {
        std::fprintf(stderr, "launch: %s\n", r.error.c_str());
        return 1;
    }
    // Each picture downloaded, kept and shown, or the figure means nothing.
    int shown = 0;
    // A line counts when it reports a finished download and carries ok as true; the comparison
    // adds 1 or 0.
    for (const std::string& line : r.journal)
        shown += line.find("\"ev\":\"download_done\"") != std::string::npos &&
                 line.find("\"ok\":true") != std::string::npos;
    // Leaving without a peak line makes launchPeak in the parent return 0, which the memory
    // section reports as a failed launch.
    if (shown != 3) {
        std::fprintf(stderr, "launch: %d of 3 pictures downloaded\n", shown);
        return 1;
    }
    std::printf("peak %.1f\n", peakRssMb());
    return 0;
}

double launchPeak(const char* self, int side) {
    // The quotes keep a program path with spaces together when the shell splits the command.
    const std::string cmd = std::string("'") + self + "' --launch-memory " + std::to_string(side);
    FILE* p = popen(cmd.c_str(), "r");
    // Stays 0 if the child cannot be started or prints no peak line; the caller treats 0 as
    // failure. Lines that do not begin with "peak" leave the value alone.
    double peak = 0;
    char line[128];
    while (p && std::fgets(line, sizeof line, p)) std::sscanf(line, "peak %lf", &peak);
    if (p) pclose(p);
    return peak;
}

// What one child process reported. wall and played belong to its last day, while days keeps the
// resident memory after each day in order. An empty days means that no day was finished.
struct DayFigures {
    double launch = 0, peak = 0, wall = 0, played = 0, driver = 0;
    std::vector<double> days;
};

// Returns at once with the child still running, which lets the drawing day run beside the other
// sections. The stream has to go to readDays, which closes it.
FILE* startDays(const char* self, bool draw, int days) {
    std::string cmd = std::string("'") + self + "' --day-memory " + (draw ? "draw " : "headless ") +
                      std::to_string(days);
    return popen(cmd.c_str(), "r");
}

// Reads to the end of the child's output, so it blocks until the child is done. A null stream
// gives empty figures.
DayFigures readDays(FILE* p) {
    DayFigures out;
    if (!p) return out;
    char line[128];
    while (std::fgets(line, sizeof line, p)) {
        int d = 0;
        double mb = 0, wall = 0, played = 0;
        // The number of converted fields tells the kinds of line apart. A day line must yield all
        // four, so one that was cut short is ignored and does not add a wrong figure.
        if (std::sscanf(line, "launch %lf", &mb) == 1) {
            out.launch = mb;
        } else if (std::sscanf(line, "day %d %lf %lf %lf", &d, &mb, &wall, &played) == 4) {
            out.days.push_back(mb);
            out.wall = wall;
            out.played = played;
        } else if (std::sscanf(line, "peak %lf", &mb) == 1) {
            out.peak = mb;
        } else if (std::sscanf(line, "driver %lf", &mb) == 1) {
            out.driver = mb;
        }
    }
    // Waits for the child to exit, so a caller that times around this function also measures the
    // child's shutdown.
    pclose(p);
    return out;
}

// The day drawing every frame is slow: it runs in its own process beside the
// rest of the table (`drawing`, started first), the soak after everything else.
// What of the figure is the desktop's software GL driver's code, not the game's.
std::string driverShare(const DayFigures& f) {
    return "of it " + fixed(f.driver, 1) + " MB the software GL driver's code (Mesa, LLVM)";
}

// Peak memory without the GL driver's code (what the driver maps is measured
// at the end of the run; its code is resident from the first context on).
void gameMemory(const std::string& what, const DayFigures& f, double goal) {
    // With a peak of 130 MB and 60 MB of driver code, 70 MB count against the goal. Both parts
    // appear in the note, so the full figure is not lost.
    const double own = f.peak - f.driver;
    add("peak resident memory of " + what + ", without the GL driver's code", own, "MB",
        "<= " + fixed(goal, 0) + " MB", own <= goal,
        fixed(f.peak, 1) + " MB with it, " + fixed(f.driver, 1) + " MB of driver code");
}

void memory(const char* self, FILE* drawing) {
    const int days = gQuick ? 3 : 30;
    // One day headless as a program of its own: start, the day, exit.
    {
        // Started before the child is launched and read after pclose, so starting the program and
        // leaving it are part of the figure. The child's own wall time for the day goes into the
        // note.
        const double w0 = wallNow();
        DayFigures one = readDays(startDays(self, false, 1));
        const double wall = wallNow() - w0;
        if (!one.days.empty()) {
            add("whole day, headless, as a process of its own", wall, "s", "<= 1 s", wall <= 1.0,
                "start and exit included; the day itself " + fixed(one.wall, 2) +
                    " s (beside the in-process figure above)");
            gameMemory("a whole day headless", one, 50);
        }
    }
    DayFigures headless = readDays(startDays(self, false, days));
    // The growth figure below reads the second entry of days, so two finished days are the least
    // it can work with.
    if (headless.days.size() < 2) {
        add("whole days in one process", 0, "", "ran", false, "the soak did not finish");
    } else {
        add("soak: peak resident memory over " + std::to_string(days) + " whole days, headless",
            headless.peak, "MB", "<= 120 MB", headless.peak <= 120,
            "at launch " + fixed(headless.launch, 1) + " MB, after day 1 " +
                fixed(headless.days[0], 1) + " MB; " + driverShare(headless));
        // Entry 1 is the figure after day 2, so what the first two days load and keep is not
        // counted as growth. A quick run compares day 3 with day 2.
        const double growth = headless.days.back() - headless.days[1];
        add("soak: resident memory after day " + std::to_string(days) + " minus after day 2",
            growth, "MB", "<= 5 MB", growth <= 5,
            "final " + fixed(headless.days.back(), 1) + " MB");
    }
    // Two launches, one after the other, that differ only in picture size. Their difference leaves
    // the cost of the larger pictures; three decoded at 1024 px are 12 MB by themselves.
    const double ordinary = launchPeak(self, 0), big = launchPeak(self, 1024);
    if (ordinary <= 0 || big <= 0) {
        add("launch with 1,024 px promotion pictures", 0, "", "ran", false, "a launch failed");
    } else {
        add("peak memory of a launch with three 1,024 px promotion pictures, over an ordinary one",
            big - ordinary, "MB", "<= 40 MB", big - ordinary <= 40,
            "drawing every frame, GL driver included: " + fixed(big, 1) + " MB against " +
                fixed(ordinary, 1) + " MB");
    }
    // Collects the child that main started before the first section, waiting here if it is still
    // running. If it finished no day, its rows are left out.
    DayFigures draw = readDays(drawing);
    if (draw.days.empty()) return;
    add("whole day, drawing every frame", draw.wall, "s", "", true,
        fixed(draw.played, 0) + " s of play, " + fixed(draw.played / draw.wall, 1) + "x real time");
    add("peak resident memory of a whole day, drawing every frame", draw.peak, "MB", "<= 150 MB",
        draw.peak <= 150,
        "after the day " + fixed(draw.days.back(), 1) + " MB; " + driverShare(draw));
    gameMemory("a whole day drawing every frame, pictures decoded ahead", draw, 80);
}

// --- output ----------------------------------------------------------------------

void printTable() {
    // Widest name first, so that the columns after it line up in every row.
    size_t width = 0;
    for (const Line& l : gLines) width = std::max(width, l.name.size());
    for (const Line& l : gLines) {
        // Fewer decimals for larger values: 123.4 prints as 123, 45.67 as 45.7 and 1.234 as 1.23.
        std::string value = fixed(l.value, l.value >= 100  ? 0
                                           : l.value >= 10 ? 1
                                                           : 2) +
                            " " + l.unit;
        std::string verdict =
            l.goal.empty() ? "(no goal)" : (l.holds ? "holds " : "MISSED ") + l.goal;
        std::printf("%-*s  %14s  %-18s  %s\n", int(width), l.name.c_str(), value.c_str(),
                    verdict.c_str(), l.note.c_str());
    }
}

// The _new calls take over the reference they are given, and the "o" in json_pack does the same
// for the list. Releasing the root therefore frees everything except the dumped text, which needs
// its own free.
void printJson() {
    json_t* lines = json_array();
    for (const Line& l : gLines) {
        json_t* o = json_object();
        json_object_set_new(o, "name", json_string(l.name.c_str()));
        json_object_set_new(o, "value", json_real(l.value));
        json_object_set_new(o, "unit", json_string(l.unit.c_str()));
        json_object_set_new(o, "goal", l.goal.empty() ? json_null() : json_string(l.goal.c_str()));
        // Null when there is no goal, so a reader of the JSON can tell "not judged" from "missed".
        json_object_set_new(o, "holds", l.goal.empty() ? json_null() : json_boolean(l.holds));
        json_object_set_new(o, "note", json_string(l.note.c_str()));
        json_array_append_new(lines, o);
    }
    json_t* root = json_pack("{s:o}", "lines", lines);
    char* text = json_dumps(root, JSON_INDENT(2));
    std::printf("%s\n", text);
    std::free(text);
    json_decref(root);
}

}  // namespace

int main(int argc, char** argv) {
    // llvmpipe reads its thread count when a context is made.
    setenv("LP_NUM_THREADS", "2", 0);
    engine::setLogEcho(false);
    bool json = false;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        // Takes its value from the next argument. Without one the test fails and the option falls
        // through to the usage message.
        if (!std::strcmp(argv[i], "--only") && i + 1 < argc) {
            only = argv[++i];
            continue;
        }
        // The two child modes return from main straight away: they print only their own figures,
        // and no section or table runs in them.
        if (!std::strcmp(argv[i], "--day-memory") && i + 2 < argc)
            return dayMemory(!std::strcmp(argv[i + 1], "draw"), std::atoi(argv[i + 2]));
        if (!std::strcmp(argv[i], "--launch-memory") && i + 1 < argc)
            return launchMemory(std::atoi(argv[i + 1]));
        if (!std::strcmp(argv[i], "--json"))
            json = true;
        else if (!std::strcmp(argv[i], "--quick"))
            gQuick = true;
        else {
            std::fprintf(stderr, "usage: %s [--json] [--quick] [--only SECTION]\n", argv[0]);
            return 1;
        }
    }
    // Started before all sections so that the slow drawing day overlaps them, and only when the
    // memory section will run, as that is where its output is read.
    FILE* drawing = only.empty() || only == "memory" ? startDays(argv[0], true, 1) : nullptr;
    // Decides whether a section runs. Progress goes to stderr, so stdout carries nothing but the
    // table or the JSON.
    auto section = [&](const char* name) {
        if (!only.empty() && only != name) return false;
        std::fprintf(stderr, "bench_table: %s\n", name);
        return true;
    };
    if (section("render")) {
        // The context lives only in this block and is gone before the frames section makes its
        // own.
        std::unique_ptr<GlContext> gl = createHeadlessGl(renderscene::kWidth, renderscene::kHeight);
        if (!gl) {
            std::fprintf(stderr, "no headless GL\n");
            return 1;
        }
        const fs::path root =
            fs::temp_directory_path() / ("mp_bench_table_" + std::to_string(getpid()));
        renderscene::makeContent(root);
        renderer(root);
        // Has to stay inside this block, after renderer() has released its runtimes and while the
        // context is still current.
        captureAndSettings();
        fs::remove_all(root);
    }
    if (section("frames")) frames();
    if (section("levels")) levels();
    if (section("content")) content();
    if (section("bridge")) bridge();
    if (section("audio")) audio();
    if (section("memory")) memory(argv[0], drawing);
    if (json)
        printJson();
    else
        printTable();
    // Rows without a goal cannot fail the run. The status is 0 when every goal holds and 3 when
    // one is missed, which keeps a missed goal apart from the 1 used for wrong arguments or
    // missing GL.
    bool allHold = true;
    for (const Line& l : gLines) allHold = allHold && (l.goal.empty() || l.holds);
    return allHold ? 0 : 3;
}

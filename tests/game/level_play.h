// Helpers for the level tests: the playthrough scripts, runs that start on a
// given screen with includes resolved against tests/scripts, journal lookups at
// exact frames, and the seeded random touch storm.
#pragma once

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "frame_journal.h"

namespace levelplay {

inline std::string scriptsDir() {
    return std::string(MP_SOURCE_DIR) + "/tests/scripts/";
}

inline std::string readScript(const std::string& name) {
    std::ifstream in(scriptsDir() + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The script up to (not including) the first line that starts with `stopAt`.
inline std::string scriptUntil(const std::string& name, const std::string& stopAt) {
    std::istringstream in(readScript(name));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind(stopAt, 0) == 0) break;
        out += line + "\n";
    }
    return out;
}

// The script without its first line that starts with `prefix` (a playthrough
// entered through the previous level's popup skips its map button).
inline std::string withoutLine(const std::string& script, const std::string& prefix) {
    std::istringstream in(script);
    std::string line, out;
    bool dropped = false;
    while (std::getline(in, line)) {
        if (!dropped && line.rfind(prefix, 0) == 0) {
            dropped = true;
            continue;
        }
        out += line + "\n";
    }
    return out;
}

struct Setup {
    std::string start = "GamePlaySceneSelection";
    uint64_t seed = 1;
    std::function<void()> atEnd = {};
    std::string resources = {};  // "" = the build's content
};

inline frames::Run play(const std::string& script, Setup setup = {}) {
    // The map holds touches for 3 s (its exit dialog): a script that starts by
    // choosing a level waits that out first.
    const bool choosesAtOnce =
        setup.start == "GamePlaySceneSelection" && script.rfind("tap-node btn", 0) == 0;
    HostOptions o;
    o.headless = true;
    o.quiet = true;
    o.promoServer = promo_test::noServerBase();  // no server
    o.netTimeout = 1;
    o.javaSide = "none";
    o.seed = setup.seed;
    o.startScreen = setup.start;
    o.writable = frames::freshFolder();
    o.scriptFile = scriptsDir() + "level_test.txt";  // base of `include`
    o.atEnd = setup.atEnd;
    o.resources = setup.resources;
    frames::Run run;
    run.result = runScript(choosesAtOnce ? "wait 3.2\n" + script : script, o);
    run.events = frames::parse(run.result.journal);
    return run;
}

// The frame at which a call `seconds` after a sequence started in `start` runs.
inline int64_t frameAfter(int64_t start, double seconds) {
    return start + static_cast<int64_t>(std::ceil(seconds * 30 - 1e-3));
}

inline bool hasAt(const frames::Run& run, const std::string& ev,
                  const std::map<std::string, std::string>& match, int64_t frame) {
    for (const auto& e : run.all(ev, match))
        if (e.frame == frame) return true;
    return false;
}

// Events of `ev` matching `match` from frame `from` on.
inline size_t countFrom(const frames::Run& run, const std::string& ev,
                        const std::map<std::string, std::string>& match, int64_t from) {
    size_t n = 0;
    for (const auto& e : run.all(ev, match))
        if (e.frame >= from) ++n;
    return n;
}

// The running level's layer (the scene's only child), cast to T.
template <class T>
T* runningLayer() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* layer = dynamic_cast<T*>(child.get())) return layer;
    return nullptr;
}

// `events` touch events at random points of the design area, seeded, kept off
// the strip `keepOut` (the button bar) so the level is not left. Fingers go
// down, wander, and end by lifting or by a cancel.
inline std::string touchStorm(int events, uint32_t seed, float minY, float maxY) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> x(2, 958), y(minY, maxY);
    std::uniform_int_distribution<int> moves(0, 12), end(0, 5);
    std::ostringstream out;
    int n = 0;
    while (n < events) {
        out << "down " << x(rng) << " " << y(rng) << "\n";
        ++n;
        for (int m = moves(rng); m > 0 && n < events; --m, ++n)
            out << "move " << x(rng) << " " << y(rng) << "\n";
        if (n < events) {
            out << (end(rng) == 0 ? "cancel " : "up ") << x(rng) << " " << y(rng) << "\n";
            ++n;
        }
    }
    return out.str();
}

}  // namespace levelplay

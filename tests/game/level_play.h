// Helpers for the level tests: the playthrough scripts, runs that start on a
// given screen with includes resolved against tests/scripts, journal lookups at
// exact frames, the running level and its nodes, and lookups in a `dump`.
#pragma once

#include <jansson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/node_path.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "frame_journal.h"
#include "game/levels/level_scene.h"

namespace levelplay {

// Joined as a path, not a string chain: GCC 12 warns falsely (array-bounds)
// on the chain when the source folder's name is short.
inline std::string scriptPath(const std::string& name) {
    return (std::filesystem::path(MP_SOURCE_DIR) / "tests/scripts" / name).string();
}

inline std::string readScript(const std::string& name) {
    std::ifstream in(scriptPath(name));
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
    uint64_t stormSeed = 1;  // the host's stream for `storm`
    std::function<void()> atEnd = {};
    std::string resources = {};  // "" = the build's content
    std::string writable = {};   // "" = a fresh folder
};

inline frames::Run play(const std::string& script, Setup setup = {}) {
    // The map holds touches for 3 s (its exit dialog): a script that starts by
    // choosing a level waits that out first.
    const bool choosesAtOnce =
        setup.start == "GamePlaySceneSelection" && script.rfind("tap-node btn", 0) == 0;
    return frames::play(choosesAtOnce ? "wait 3.2\n" + script : script,
                        {.start = setup.start,
                         .writable = setup.writable,
                         .seed = setup.seed,
                         .stormSeed = setup.stormSeed,
                         .atEnd = std::move(setup.atEnd),
                         .resources = setup.resources,
                         .scriptFile = scriptPath("level_test.txt")});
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

// The running level, when the running screen is `className`.
inline LevelScene* runningLevel(const std::string& className) {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene || engine::Stage::screenName(scene) != className) return nullptr;
    for (const auto& child : scene->children())
        if (auto* level = dynamic_cast<LevelScene*>(child.get())) return level;
    return nullptr;
}

// What the running level `className` shows of its state (empty when it is not running).
inline PlayState stateOf(const std::string& className) {
    LevelScene* level = runningLevel(className);
    return level ? level->playState() : PlayState{};
}

// Whether `names` (a PlayState list) holds `name`.
inline bool holds(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The node a script path names in the running scene, or null.
inline engine::Node* nodeAt(const std::string& path) {
    return findNodeByPath(engine::runtime().stage.running(), path);
}

// A level's own test file: its playthrough script and its running layer.
struct ThisLevel {
    const char* screen;      // class name
    const char* scriptFile;  // its playthrough in tests/scripts
    std::string script() const { return readScript(scriptFile); }
    // The playthrough up to (not including) the first line that starts with `line`.
    std::string until(const std::string& line) const { return scriptUntil(scriptFile, line); }
    LevelScene* running() const { return runningLevel(screen); }
    // The frame in which the level's enter transition ended; -1 when it never did.
    int64_t ready(const frames::Run& run) const {
        return run.first("ready", {{"screen", screen}}).frame;
    }
};

// The running level's layer (the scene's only child), cast to T.
template <class T>
T* runningLayer() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* layer = dynamic_cast<T*>(child.get())) return layer;
    return nullptr;
}

struct Pose {
    bool found = false;
    bool visible = false;
    float x = 0, y = 0;
    std::string texture;
};

// Every node called `name` in a `dump` file, depth first, with its position.
inline std::vector<Pose> allInDump(const std::string& file, const char* name) {
    std::vector<Pose> found;
    json_t* root = json_load_file(file.c_str(), 0, nullptr);
    std::function<void(json_t*)> visit = [&](json_t* node) {
        if (!node) return;
        if (const char* n = json_string_value(json_object_get(node, "name"));
            n && !strcmp(n, name)) {
            json_t* pos = json_object_get(node, "pos");
            const char* texture = json_string_value(json_object_get(node, "texture"));
            found.push_back({true, json_is_true(json_object_get(node, "visible")),
                             float(json_number_value(json_array_get(pos, 0))),
                             float(json_number_value(json_array_get(pos, 1))),
                             texture ? texture : ""});
        }
        size_t i;
        json_t* child;
        json_array_foreach(json_object_get(node, "children"), i, child) visit(child);
    };
    visit(root);
    json_decref(root);
    return found;
}

// The first node called `name` in a `dump` file (depth first); not found: `found` false.
inline Pose findInDump(const std::string& file, const char* name) {
    std::vector<Pose> found = allInDump(file, name);
    return found.empty() ? Pose{} : found.front();
}

}  // namespace levelplay

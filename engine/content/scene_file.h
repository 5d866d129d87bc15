// Scene files (".csb", our own JSON format): a node tree and one timeline.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/base/object.h"
#include "engine/content/timeline.h"
#include "engine/scene/node.h"

namespace engine {

class Context;
struct SceneDoc;

// Parsed scene files by full path, kept by each engine for reuse until its teardown.
struct SceneFileCache {
    std::unordered_map<std::string, std::shared_ptr<const SceneDoc>> files;
};

// Files are looked up through `ctx` and the nodes made belong to it.

// The root node of a scene file. A missing or broken file is reported and
// gives an empty node (size 0), never null.
Ref<Node> loadSceneFile(Context& ctx, const std::string& file);
// A fresh timeline of a scene file, paused at frame 0 (not yet run on a node).
// A missing file gives a do-nothing timeline.
Ref<Timeline> loadTimeline(Context& ctx, const std::string& file);

// Drops the parsed files `ctx` keeps for reuse.
void clearSceneFileCache(Context& ctx);

// A scene built from scene-file text given directly (tests, fuzzing, tools):
// broken text gives an empty node and a do-nothing timeline, as a broken file
// would. Nested files are looked up by name as usual. Nothing is cached.
struct LoadedScene {
    Ref<Node> root;
    Ref<Timeline> timeline;
};
LoadedScene sceneFromText(Context& ctx, const std::string& text, const std::string& name);

}  // namespace engine

// Scene files (".csb", our own JSON format): a node tree and one timeline.
#pragma once

#include <string>

#include "engine/base/object.h"
#include "engine/content/timeline.h"
#include "engine/scene/node.h"

namespace engine {

// The root node of a scene file. A missing or broken file is reported and
// gives an empty node (size 0), never null.
Ref<Node> loadSceneFile(const std::string& file);
// A fresh timeline of a scene file, paused at frame 0 (not yet run on a node).
// A missing file gives a do-nothing timeline.
Ref<Timeline> loadTimeline(const std::string& file);

// Drops parsed files kept for reuse.
void clearSceneFileCache();

// A scene built from scene-file text given directly (tests, fuzzing, tools):
// broken text gives an empty node and a do-nothing timeline, as a broken file
// would. Nested files are looked up by name as usual. Nothing is cached.
struct LoadedScene {
    Ref<Node> root;
    Ref<Timeline> timeline;
};
LoadedScene sceneFromText(const std::string& text, const std::string& name);

}  // namespace engine

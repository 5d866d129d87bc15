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

}  // namespace engine

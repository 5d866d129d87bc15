// Scene-file text (our JSON ".csb" format, see README.md here) to a plain
// description of the node tree and the timeline. No nodes are made here, so the
// result can be cached and instantiated many times.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/content/timeline_data.h"

namespace engine {

inline constexpr size_t kMaxSceneFileBytes = size_t(64) << 20;
inline constexpr int kMaxNodeDepth = 256;
inline constexpr int kSceneFormat = 1;

struct SceneNodeDesc {
    enum class Type { Node, Sprite, Button, Particles, File, Unknown };
    // Which optional fields the file gives.
    enum Field : uint32_t {
        kPosition = 1,
        kSize = 2,
        kAnchor = 4,
        kScale = 8,
        kRotation = 16,
        kSkew = 32,
        kOpacity = 64,
        kColor = 128,
        kVisible = 256,
        kZ = 512,
        kName = 1024
    };

    Type type = Type::Node;
    std::string typeName;  // as written, for reports of unknown types
    std::string name, picture, file;
    uint32_t fields = 0;
    Vec2 position, anchor;
    Size size;
    float scaleX = 1, scaleY = 1, rotation = 0, skewX = 0, skewY = 0;
    uint8_t opacity = 255;
    Color3 color;
    bool visible = true;
    int z = 0;
    std::vector<SceneNodeDesc> children;

    bool has(Field f) const { return (fields & f) != 0; }
};

struct SceneDoc {
    SceneNodeDesc root;
    std::shared_ptr<const TimelineData> timeline;  // never null (may be empty)
    size_t nodeCount = 0;
};

// Parses one scene file. Out-of-range numbers are clamped, keyframes sorted and
// unusable entries dropped, each kind with one log line naming `name`. Returns
// null with `error` set when the file cannot be used at all (not JSON, no root,
// an unknown format, nodes nested deeper than kMaxNodeDepth, too large).
std::shared_ptr<const SceneDoc> parseSceneText(std::string_view text, const std::string& name,
                                               std::string* error);

// The timeline with no animations and no tracks (shared).
std::shared_ptr<const TimelineData> emptyTimelineData();

}  // namespace engine

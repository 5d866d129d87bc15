// The GLES 2 renderer (draws the node tree in batches). Owned by the render module;
// nodes reach it through DrawContext while they are drawn.
#pragma once

#include <functional>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Node;
class Texture;
class ShaderProgram;
enum class BlendMode;

// Passed to Node::draw: the node's world transform and displayed opacity, and
// the batcher that collects quads.
class DrawContext {
public:
    Affine world;
    uint8_t opacity = 255;
    float globalZ = 0;
    // Queues one textured quad (corners in node space, texture coords 0..1).
    virtual void quad(Texture* texture, Rect local, Rect uv, Color4 color, BlendMode blend,
                      ShaderProgram* program) = 0;
    // Queues a custom command executed in draw order at `globalZ`.
    virtual void command(std::function<void()> fn) = 0;
    virtual ~DrawContext() = default;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the running scene(s) and the fade overlay into the default frame buffer.
    virtual void drawFrame() = 0;
    // Executes queued custom commands now (synchronous flush).
    virtual void flush() = 0;
    virtual int lastDrawCalls() const = 0;
};

}  // namespace engine

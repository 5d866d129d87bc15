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
class RenderTexture;
class Stage;
class View;
enum class BlendMode;

// Passed to Node::draw: the node's world transform and displayed opacity, and
// the batcher that collects quads.
class DrawContext {
public:
    Affine world;
    uint8_t opacity = 255;
    float globalZ = 0;
    // Queues one textured quad (corners in node space, texture coords 0..1).
    // `uv.origin` is the texture coordinate shown at the quad's top-left corner
    // (v runs down the picture); a negative size flips. A null texture draws
    // the colour alone.
    virtual void quad(Texture* texture, Rect local, Rect uv, Color4 color, BlendMode blend,
                      ShaderProgram* program) = 0;
    // Queues a custom command executed in draw order at `globalZ`.
    virtual void command(std::function<void()> fn) = 0;
    virtual ~DrawContext() = default;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws the scene(s) `stage` shows and its fade overlay into the default frame
    // buffer, placed by `view` (design area to screen).
    virtual void drawFrame(const Stage& stage, const View& view) = 0;
    // Executes queued custom commands now (synchronous flush).
    virtual void flush() = 0;
    virtual int lastDrawCalls() const = 0;
    // Calling-thread CPU seconds the last frame spent walking the tree and
    // building its vertices, before any GL call (for measurements).
    virtual double lastBuildSeconds() const { return 0; }

    // Off-screen passes (RenderTexture uses these): begin clears the target,
    // drawNode() and queueCommand() add to the open pass, end() queues the pass,
    // which runs at the next flush() or frame.
    virtual void beginTarget(RenderTexture* target, Color4 clear) = 0;
    virtual void endTarget() = 0;
    // Draws `node` and its subtree with `parentWorld` as the parent's transform
    // into the open pass (or, with none open, nowhere).
    virtual void drawNode(Node* node, const Affine& parentWorld) = 0;
    // A custom command in the open pass at `globalZ` (with none open: the next frame).
    virtual void queueCommand(float globalZ, std::function<void()> fn) = 0;
    // Channels written by the rest of the open pass (the clear always writes all).
    virtual void setWriteMask(bool r, bool g, bool b, bool a) = 0;
};

}  // namespace engine

// The renderer: takes quads, blend modes, custom commands and passes from
// whoever walks what is shown (the scene module's walk), batches them and
// draws them with GLES 2. It knows nothing of nodes.
#pragma once

#include <functional>

#include "engine/base/geometry.h"
#include "engine/base/object.h"
#include "engine/render/blend_mode.h"

namespace engine {

class Texture;
class ShaderProgram;
class RenderTexture;
class View;

// What a drawer hands its quads to: the current world transform, opacity and
// global z (set by the walk before each drawer), and the batcher.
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
    // A frame into the default frame buffer, placed by `view` (design area to
    // screen): beginFrame() opens its pass (what drawContext() takes goes into
    // it), endFrame() draws it.
    virtual void beginFrame(const View& view) = 0;
    virtual void endFrame() = 0;
    // Where quads and commands go: the innermost open pass (with none open, quads
    // go nowhere and commands wait for the next frame).
    virtual DrawContext& drawContext() = 0;
    virtual bool passOpen() const = 0;
    // Executes queued custom commands now (synchronous flush).
    virtual void flush() = 0;
    virtual int lastDrawCalls() const = 0;
    // Calling-thread CPU seconds from the last beginFrame() to its endFrame():
    // walking what is shown and building its vertices, before any GL call (for
    // measurements).
    virtual double lastBuildSeconds() const { return 0; }

    // Off-screen passes (RenderTexture uses these): begin clears the target,
    // drawContext() and queueCommand() add to the open pass, end() queues the pass,
    // which runs at the next flush() or frame.
    virtual void beginTarget(RenderTexture* target, Color4 clear) = 0;
    virtual void endTarget() = 0;
    // A custom command in the open pass at `globalZ` (with none open: the next frame).
    virtual void queueCommand(float globalZ, std::function<void()> fn) = 0;
    // Channels written by the rest of the open pass (the clear always writes all).
    virtual void setWriteMask(bool r, bool g, bool b, bool a) = 0;
};

}  // namespace engine

// An off-screen RGBA8 target: begin (clear), draw nodes and commands into it,
// end; the queued pass runs at the renderer's next flush() or frame.
#pragma once

#include <functional>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Context;
class Node;
class Renderer;
class Texture;

class RenderTexture : public Object {
public:
    // Draws through `ctx`'s renderer.
    static Ref<RenderTexture> create(Context& ctx, int width, int height);
    ~RenderTexture() override;
    int width() const { return width_; }
    int height() const { return height_; }
    // The colour buffer as a texture (rows bottom to top, which sprites account for).
    Texture* texture() const { return texture_; }

    // Without a renderer (or once the engine is gone) these do nothing.
    void begin(Color4 clear = {0, 0, 0, 0});
    // Draws `node` placed by its own transform only, as if it had no parent.
    void draw(Node* node);
    // Draws `node` as it sits under a parent whose world transform is `parentWorld`.
    void draw(Node* node, const Affine& parentWorld);
    void addCommand(float globalZ, std::function<void()> fn);
    void end();
    bool drawing() const { return drawing_; }

    // Channel write mask for drawing into this target (kept across passes).
    void setWriteMask(bool r, bool g, bool b, bool a);
    const bool* writeMask() const { return mask_; }

    // Renderer side: the frame buffer, made on first use (and again, empty, on
    // a new context); 0 when GL refuses it.
    unsigned framebuffer();

private:
    RenderTexture(Context& ctx, int width, int height);
    Renderer* renderer() const;
    Weak<Context> context_;
    int width_, height_;
    Ref<Texture> texture_;
    unsigned fbo_ = 0;
    unsigned glGeneration_ = 0;  // context generation fbo_ was made in
    bool tried_ = false;
    bool drawing_ = false;
    bool mask_[4] = {true, true, true, true};
};

}  // namespace engine

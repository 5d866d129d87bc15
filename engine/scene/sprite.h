// A node that shows a picture (or a rectangle of one), with blending and an
// optional shader program of its own.
#pragma once

#include <string>

#include "engine/render/blend_mode.h"
#include "engine/scene/node.h"

namespace engine {

class Texture;        // engine/render/texture.h
class ShaderProgram;  // engine/render/shader.h

class Sprite : public Node {
public:
    // A sprite of the picture `file`, from `ctx`'s texture cache. A picture that
    // cannot be found is reported and shown as nothing (size 0).
    static Ref<Sprite> create(Context& ctx, const std::string& file);
    // A sprite showing a part of a picture (texture rectangle in pixels, origin top left).
    static Ref<Sprite> create(Context& ctx, const std::string& file, Rect textureRect);
    static Ref<Sprite> create(Context& ctx);  // no picture
    ~Sprite() override;

    // The picture `file` from the engine's texture cache (none without an engine).
    void setTexture(const std::string& file);
    void setTexture(Texture* texture);
    Texture* texture() const { return texture_; }
    void setTextureRect(Rect rect);  // also sets the size
    Rect textureRect() const { return textureRect_; }
    void setFlip(bool x, bool y) { flipX_ = x; flipY_ = y; }
    bool flipX() const { return flipX_; }
    bool flipY() const { return flipY_; }

    BlendMode blend() const { return blend_; }
    void setBlend(BlendMode b) { blend_ = b; }
    // Null means the engine's own position-texture-colour program.
    ShaderProgram* program() const { return program_; }
    void setProgram(ShaderProgram* program);

    void draw(DrawContext& ctx) override;
    const char* typeName() const override { return "sprite"; }
    std::string textureFile() const override;

private:
    Ref<Texture> texture_;
    Rect textureRect_;
    bool flipX_ = false, flipY_ = false;
    BlendMode blend_ = BlendMode::PremultipliedAlpha;
    Ref<ShaderProgram> program_;
};

}  // namespace engine

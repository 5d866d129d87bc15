/*
 * Shows a texture, or a pixel rectangle of it, as one quad stretched to the node's size. Setting a
 * texture or rectangle also resets that size, so a custom size has to be set afterwards.
 */
#include "engine/scene/sprite.h"

#include "engine/context.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

namespace {

// The context must be set before a texture is requested by file name, because setTexture() finds
// the cache through it.
Ref<Sprite> newSprite(Context& ctx) {
    Ref<Sprite> s(new Sprite());
    s->setContext(ctx);
    s->setAnchor({0.5f, 0.5f});
    return s;
}

}  // namespace

Ref<Sprite> Sprite::create(Context& ctx, const std::string& file) {
    Ref<Sprite> s = newSprite(ctx);
    s->setTexture(file);
    return s;
}

Ref<Sprite> Sprite::create(Context& ctx, const std::string& file, Rect textureRect) {
    Ref<Sprite> s = newSprite(ctx);
    s->setTexture(file);
    // The rectangle follows setTexture(), which would overwrite it. A missing picture skips this
    // and so keeps size 0.
    if (s->texture_ && s->texture_->width() > 0) s->setTextureRect(textureRect);
    return s;
}

Ref<Sprite> Sprite::create(Context& ctx) {
    return newSprite(ctx);
}

Sprite::~Sprite() = default;

void Sprite::setTexture(const std::string& file) {
    Context* ctx = context();
    setTexture(ctx ? ctx->textures.get(file) : nullptr);
}

void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    Size size = texture ? texture->size() : Size{};
    textureRect_ = Rect({0, 0}, size);
    setSize(size);
}

void Sprite::setTextureRect(Rect rect) {
    textureRect_ = rect;
    setSize(rect.size);
}

void Sprite::setProgram(ShaderProgram* program) { program_ = program; }

void Sprite::draw(DrawContext& ctx) {
    if (!texture_ || texture_->width() == 0 || texture_->height() == 0) return;
    Size size = this->size();
    if (size.width <= 0 || size.height <= 0) return;
    float tw = float(texture_->width()), th = float(texture_->height());
    // Pixels become fractions of the texture: x 64 and width 32 in a 256 wide texture give 0.25
    // and 0.125.
    Rect uv(textureRect_.minX() / tw, textureRect_.minY() / th, textureRect_.size.width / tw,
            textureRect_.size.height / th);
    // Mirroring starts at the far edge and runs backwards: start 0.25, width 0.125 becomes start
    // 0.375, width -0.125.
    if (flipX_) uv = Rect(uv.maxX(), uv.minY(), -uv.size.width, uv.size.height);
    if (flipY_) uv = Rect(uv.minX(), uv.maxY(), uv.size.width, -uv.size.height);
    Color3 c = color();
    ctx.quad(texture_, Rect(0, 0, size.width, size.height), uv, Color4{c.r, c.g, c.b, 255},
             blend_, program_);
}

std::string Sprite::textureFile() const { return texture_ ? texture_->name() : std::string(); }

}  // namespace engine

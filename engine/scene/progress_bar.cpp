/*
 * Draws a picture cropped to a percentage and provides an action that animates that percentage.
 * The inner sprite is not added as a child; it supplies the texture, rectangle, blend mode and
 * program for the quad that draw() issues itself. Quad and texture rectangle are cut by the same
 * fractions, so the picture is revealed rather than squeezed.
 */
#include "engine/scene/progress_bar.h"

#include <algorithm>

#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

Ref<ProgressBar> ProgressBar::create(Context& ctx, const std::string& file) {
    Ref<ProgressBar> bar(new ProgressBar());
    bar->setContext(ctx);
    bar->sprite_ = Sprite::create(ctx, file);
    bar->setSize(bar->sprite_->size());
    bar->setAnchor({0.5f, 0.5f});
    return bar;
}

void ProgressBar::setPercentage(float p) { percent_ = std::clamp(p, 0.0f, 100.0f); }

void ProgressBar::draw(DrawContext& ctx) {
    Texture* texture = sprite_ ? sprite_->texture() : nullptr;
    Size size = this->size();
    if (!texture || texture->width() == 0 || size.width <= 0 || size.height <= 0) return;
    // The shown part along each axis: all of it where the rate is 0, the
    // percentage where it is 1; the midpoint says where it grows from.
    float t = percent_ / 100.0f;
    // At 25 percent, a rate of 1 shows 0.25 of the axis, 0.5 shows 0.625 and 0 shows it whole.
    float fx = 1 - std::clamp(rate_.x, 0.0f, 1.0f) * (1 - t);
    float fy = 1 - std::clamp(rate_.y, 0.0f, 1.0f) * (1 - t);
    if (fx <= 0 || fy <= 0) return;
    // The midpoint splits the hidden part between both sides: with 0.4 shown and midpoint 0.5, the
    // visible span is 0.3 to 0.7.
    float x0 = std::clamp(midpoint_.x, 0.0f, 1.0f) * (1 - fx);
    float y0 = std::clamp(midpoint_.y, 0.0f, 1.0f) * (1 - fy);
    Rect local(x0 * size.width, y0 * size.height, fx * size.width, fy * size.height);
    Rect pic = sprite_->textureRect();
    float tw = float(texture->width()), th = float(texture->height());
    // Texture rows run top to bottom, node y bottom to top.
    Rect uv((pic.minX() + x0 * pic.size.width) / tw,
            (pic.minY() + (1 - y0 - fy) * pic.size.height) / th, fx * pic.size.width / tw,
            fy * pic.size.height / th);
    Color3 c = color();
    ctx.quad(texture, local, uv, Color4{c.r, c.g, c.b, 255}, sprite_->blend(), sprite_->program());
}

std::string ProgressBar::textureFile() const { return sprite_ ? sprite_->textureFile() : std::string(); }

namespace {

class ProgressTo : public TimedAction {
public:
    ProgressTo(double seconds, float to) : TimedAction(seconds), to_(to) {}
    void begin() override {
        // On a target that is not a progress bar this is null, and the action runs out its time
        // without effect. The start value is read here, not at construction, so the bar continues
        // from wherever it stands when the action begins.
        bar_ = dynamic_cast<ProgressBar*>(target_);
        from_ = bar_ ? bar_->percentage() : 0;
    }
    void update(float t) override {
        if (bar_) bar_->setPercentage(from_ + (to_ - from_) * t);
    }

private:
    ProgressBar* bar_ = nullptr;
    float from_ = 0, to_;
};

}  // namespace

namespace act {
Ref<Action> progressTo(double seconds, float percent) { return make<ProgressTo>(seconds, percent); }
}  // namespace act

}  // namespace engine

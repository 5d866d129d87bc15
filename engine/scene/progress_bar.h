// A progress bar: a picture revealed from one side by a percentage.
#pragma once

#include <string>

#include "engine/scene/sprite.h"

namespace engine {

class ProgressBar : public Node {
public:
    static Ref<ProgressBar> create(Context& ctx, const std::string& file);
    // Horizontal bar filled from the left: midpoint (0, 0.5), change rate (1, 0).
    void setMidpoint(Vec2 m) { midpoint_ = m; }
    void setChangeRate(Vec2 r) { rate_ = r; }
    Vec2 midpoint() const { return midpoint_; }
    Vec2 changeRate() const { return rate_; }
    float percentage() const { return percent_; }
    void setPercentage(float p);
    Sprite* picture() const { return sprite_; }
    void draw(DrawContext& ctx) override;
    const char* typeName() const override { return "progress_bar"; }
    std::string textureFile() const override;

private:
    Ref<Sprite> sprite_;
    Vec2 midpoint_{0, 0.5f};
    Vec2 rate_{1, 0};
    float percent_ = 0;
};

namespace act {
// Fills a progress bar from its current percentage to `percent` in `seconds`.
Ref<Action> progressTo(double seconds, float percent);
}  // namespace act

}  // namespace engine

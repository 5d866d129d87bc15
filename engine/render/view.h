// The view: the 960 x 640 design area stretched onto the screen (exact fit,
// x and y scaled independently). Screen pixels have their origin top left.
#pragma once

#include <string>

#include "engine/base/geometry.h"

namespace engine {

inline constexpr Size kDesignSize{960, 640};

class View {
public:
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& name() const { return name_; }
    void setScreenSize(Size pixels) { screen_ = pixels; }
    Size screenSize() const { return screen_; }
    void setDesignSize(Size s) { design_ = s; }
    Size designSize() const { return design_; }
    Size visibleSize() const { return design_; }
    // Screen pixels per design point.
    float scaleX() const { return design_.width > 0 ? screen_.width / design_.width : 1; }
    float scaleY() const { return design_.height > 0 ? screen_.height / design_.height : 1; }
    Vec2 screenToDesign(Vec2 px) const {
        return {px.x / scaleX(), design_.height - px.y / scaleY()};
    }
    Vec2 designToScreen(Vec2 p) const {
        return {p.x * scaleX(), (design_.height - p.y) * scaleY()};
    }
    void setFrameInterval(double s) { interval_ = s; }
    double frameInterval() const { return interval_; }
    void setStatsShown(bool on) { stats_ = on; }
    bool statsShown() const { return stats_; }

private:
    std::string name_;
    Size screen_{960, 640};
    Size design_ = kDesignSize;
    double interval_ = 1.0 / 30;
    bool stats_ = false;
};

}  // namespace engine

// Actions: timed changes run on a node (waits, calls, sequences, moves, fades ...).
//
// Time rules: an action's clock starts in the frame it is started; it ends in the
// first frame where its elapsed time reaches its duration (1e-6 s tolerance), and
// the time it overshot is handed to the next action of its sequence, so long
// chains of delays do not drift. A zero-length action ends in the frame it starts.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Node;

inline constexpr double kTimeTolerance = 1e-6;

class Action : public Object {
public:
    // Binds the action to its target and rewinds it; called again by repeats.
    virtual void start(Node* target);
    // Advances by dt seconds. Returns the unused part of dt once the action has
    // finished (>= 0), or a negative number while it is still running.
    virtual double step(double dt) = 0;
    // Total length in seconds (0 for instant actions, infinity for forever).
    virtual double duration() const { return 0; }
    // Marks the action (and any action inside it) as stopped, so a sequence
    // that is being stepped when its node stops it runs no further steps.
    virtual void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }

    bool finished() const { return finished_; }
    Node* target() const { return target_; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Node* target_ = nullptr;  // the node runs and owns its actions, so it outlives them
    bool finished_ = false;
    bool cancelled_ = false;
    int tag_ = -1;
};

// An action with a duration whose progress is eased through update(t), t in 0..1.
class TimedAction : public Action {
public:
    explicit TimedAction(double seconds) : duration_(seconds < 0 ? 0 : seconds) {}
    void start(Node* target) override;
    double step(double dt) override;
    double duration() const override { return duration_; }
    // Progress, 0 at start and 1 at the end; eases may overshoot.
    virtual void update(float t) = 0;

protected:
    // Called once at start with the target bound (read start values here).
    virtual void begin() {}
    double duration_;
    double elapsed_ = 0;
};

using ActionList = std::vector<Ref<Action>>;

// Builders. Each returns a fresh action; an action runs on one node at a time.
namespace act {

Ref<Action> wait(double seconds);
Ref<Action> call(std::function<void()> fn);
Ref<Action> sequence(ActionList steps);
Ref<Action> spawn(ActionList parts);
Ref<Action> repeat(Ref<Action> inner, int times);
Ref<Action> forever(Ref<Action> inner);

Ref<Action> moveTo(double seconds, Vec2 position);
Ref<Action> moveBy(double seconds, Vec2 delta);
Ref<Action> scaleTo(double seconds, float scale);
Ref<Action> scaleTo(double seconds, float sx, float sy);
Ref<Action> scaleBy(double seconds, float factor);
Ref<Action> rotateTo(double seconds, float degrees);
Ref<Action> rotateBy(double seconds, float degrees);
Ref<Action> tintTo(double seconds, Color3 color);
Ref<Action> fadeIn(double seconds);
Ref<Action> fadeOut(double seconds);
Ref<Action> fadeTo(double seconds, uint8_t opacity);
Ref<Action> show();
Ref<Action> hide();
Ref<Action> removeSelf();

// Eases wrap a timed action (anything else is returned unchanged).
Ref<Action> easeIn(Ref<Action> inner, float rate);
Ref<Action> easeOut(Ref<Action> inner, float rate);
Ref<Action> easeInOut(Ref<Action> inner, float rate);
Ref<Action> easeSineInOut(Ref<Action> inner);
Ref<Action> easeBounceIn(Ref<Action> inner);
Ref<Action> easeBounceOut(Ref<Action> inner);
Ref<Action> easeBounceInOut(Ref<Action> inner);
Ref<Action> easeBackOut(Ref<Action> inner);
Ref<Action> easeElasticOut(Ref<Action> inner);

}  // namespace act

// Pure easing curves, t in 0..1.
namespace ease {
float bounceIn(float t);
float bounceOut(float t);
float bounceInOut(float t);
float quadIn(float t);
float quadOut(float t);
float quadInOut(float t);
float sineIn(float t);
float sineOut(float t);
float sineInOut(float t);
float backOut(float t);
float elasticOut(float t);
}  // namespace ease

}  // namespace engine

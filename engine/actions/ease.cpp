// Easing curves and the actions that apply them to a timed action.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/action.h"

namespace engine {

namespace ease {

namespace {
// Every curve starts at exactly 0 and ends at exactly 1.
template <class F>
float clamped(float t, F f) {
    // The ends bypass the formula because it can miss them: the elastic formula gives about 1.0005
    // at t = 1.
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return f(t);
}
// Four parabolas of equal steepness that meet at height 1, since 7.5625 is 2.75 squared. The added
// constants are the low points of the hops: at t = 0.5 the second piece gives about 0.766, just
// above its low point of 0.75.
float bounceTime(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) {
        t -= 1.5f / 2.75f;
        return 7.5625f * t * t + 0.75f;
    }
    if (t < 2.5f / 2.75f) {
        t -= 2.25f / 2.75f;
        return 7.5625f * t * t + 0.9375f;
    }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}
}  // namespace

float bounceOut(float t) {
    return clamped(t, bounceTime);
}
float bounceIn(float t) {
    // The bounce turned around in time and height, so the small hops come first.
    return clamped(t, [](float x) { return 1 - bounceTime(1 - x); });
}
float bounceInOut(float t) {
    return clamped(t, [](float x) {
        // Each half is a full bounce at double speed and half height; they meet at 0.5.
        return x < 0.5f ? (1 - bounceTime(1 - 2 * x)) * 0.5f : bounceTime(2 * x - 1) * 0.5f + 0.5f;
    });
}
float quadIn(float t) {
    return clamped(t, [](float x) { return x * x; });
}
float quadOut(float t) {
    return clamped(t, [](float x) { return x * (2 - x); });
}
float quadInOut(float t) {
    return clamped(t, [](float x) { return x < 0.5f ? 2 * x * x : -1 + (4 - 2 * x) * x; });
}
float sineIn(float t) {
    return clamped(t, [](float x) { return 1 - std::cos(x * std::numbers::pi_v<float> / 2); });
}
float sineOut(float t) {
    return clamped(t, [](float x) { return std::sin(x * std::numbers::pi_v<float> / 2); });
}
float sineInOut(float t) {
    return clamped(t,
                   [](float x) { return -0.5f * (std::cos(std::numbers::pi_v<float> * x) - 1); });
}
float backOut(float t) {
    return clamped(t, [](float x) {
        // Rises past 1 and comes back: at t = 0.5 the result is about 1.088.
        const float s = 1.70158f;
        x -= 1;
        return x * x * ((s + 1) * x + s) + 1;
    });
}
float elasticOut(float t) {
    return clamped(t, [](float x) {
        const float period = 0.3f;
        // A sine swinging around 1 while its size shrinks, to 1/32 at x = 0.5. The quarter-period
        // shift makes it start at 0.
        return std::pow(2.0f, -10 * x) *
                   std::sin((x - period / 4) * std::numbers::pi_v<float> * 2 / period) +
               1;
    });
}

}  // namespace ease

namespace {

// Drives a timed inner action with an eased progress. The ease owns the clock;
// the inner action only maps progress onto its node.
class EaseAction : public TimedAction {
public:
    EaseAction(Ref<TimedAction> inner, std::function<float(float)> curve)
        : TimedAction(inner->duration()), inner_(std::move(inner)), curve_(std::move(curve)) {}
    // Starting the inner action binds its node and reads its start values. Its `step` is never
    // called from here, so its own clock stays at 0.
    void begin() override { inner_->start(target_); }
    // The end skips the curve so that the inner action gets exactly 1 and lands on its target.
    void update(float t) override { inner_->update(t >= 1 ? 1.0f : curve_(t)); }
    void cancel() override {
        TimedAction::cancel();
        inner_->cancel();
    }

private:
    Ref<TimedAction> inner_;
    std::function<float(float)> curve_;
};

// Eases a composite action (a sequence, a spawn) by remapping its time: the
// inner action is stepped to curve(progress) x duration. Time never runs
// backwards, so the backward swings of a bouncing curve hold still instead.
class EaseTimeAction : public Action {
public:
    // `duration_` is read from `inner_`, as the parameter has been moved from by then; `inner_`
    // must stay declared before `duration_`.
    EaseTimeAction(Ref<Action> inner, std::function<float(float)> curve)
        : inner_(std::move(inner)), curve_(std::move(curve)), duration_(inner_->duration()) {}
    double duration() const override { return duration_; }
    void start(Node* target) override {
        Action::start(target);
        elapsed_ = innerTime_ = 0;
        inner_->start(target);
    }
    void cancel() override {
        Action::cancel();
        inner_->cancel();
    }
    double step(double dt) override {
        if (finished_) return dt;
        elapsed_ += dt;
        if (elapsed_ >= duration_ - kTimeTolerance) {
            // Hand the inner action all it still needs, so it ends now.
            double need = duration_ - innerTime_ + kTimeTolerance;
            // With a duration of 2 and 1.5 already given, this hands over 0.5 plus the tolerance.
            // A curve that went above 1 can make the need negative, and then 0 is passed.
            double left = inner_->step(need > 0 ? need : 0);
            if (cancelled_) return -1;
            if (left < 0) inner_->step(duration_);  // guard against rounding
            finished_ = true;
            // The overshoot comes from this action's own clock, because `left` includes the added
            // tolerance.
            return std::max(0.0, elapsed_ - duration_);
        }
        double at = double(curve_(float(elapsed_ / duration_))) * duration_;
        // `innerTime_` is the furthest point reached so far. With a duration of 2, halfway through
        // an ease-in of rate 2 the curve gives 0.25, so the inner action is brought to 0.5. Its
        // return value is ignored: it may finish early under a curve that overshoots, while this
        // clock decides the end.
        if (at > innerTime_) {
            inner_->step(at - innerTime_);
            innerTime_ = at;
        }
        return -1;
    }

private:
    Ref<Action> inner_;
    std::function<float(float)> curve_;
    double duration_;
    double elapsed_ = 0, innerTime_ = 0;
};

Ref<Action> wrap(Ref<Action> inner, std::function<float(float)> curve) {
    if (!inner) return inner;
    // Eases are timed actions too, so nested eases take this path and their curves combine.
    if (auto* timed = dynamic_cast<TimedAction*>(inner.get()))
        return make<EaseAction>(Ref<TimedAction>(timed), std::move(curve));
    double d = inner->duration();
    // Instant and endless actions have no finite length to remap and are returned as they are; the
    // negated test also catches NaN.
    if (!(d > 0) || std::isinf(d)) return inner;
    return make<EaseTimeAction>(std::move(inner), std::move(curve));
}

}  // namespace

namespace act {

Ref<Action> easeIn(Ref<Action> inner, float rate) {
    return wrap(std::move(inner), [rate](float t) { return std::pow(t, rate); });
}
Ref<Action> easeOut(Ref<Action> inner, float rate) {
    // The inverse of the ease-in curve: rate 2 turns 0.5 into about 0.707. A rate of 0 makes the
    // exponent infinite, which holds progress at 0 until the end.
    return wrap(std::move(inner), [rate](float t) { return std::pow(t, 1 / rate); });
}
Ref<Action> easeInOut(Ref<Action> inner, float rate) {
    return wrap(std::move(inner), [rate](float t) {
        // Doubling t splits the curve into two mirrored halves: with rate 2, 0.25 gives 0.125 and
        // 0.75 gives 0.875.
        t *= 2;
        if (t < 1) return 0.5f * std::pow(t, rate);
        return 1 - 0.5f * std::pow(2 - t, rate);
    });
}
Ref<Action> easeSineInOut(Ref<Action> inner) {
    return wrap(std::move(inner), ease::sineInOut);
}
Ref<Action> easeBounceIn(Ref<Action> inner) {
    return wrap(std::move(inner), ease::bounceIn);
}
Ref<Action> easeBounceOut(Ref<Action> inner) {
    return wrap(std::move(inner), ease::bounceOut);
}
Ref<Action> easeBounceInOut(Ref<Action> inner) {
    return wrap(std::move(inner), ease::bounceInOut);
}
// A timed action swings past its target and returns; a composite finishes early instead and then
// holds.
Ref<Action> easeBackOut(Ref<Action> inner) {
    return wrap(std::move(inner), ease::backOut);
}
Ref<Action> easeElasticOut(Ref<Action> inner) {
    return wrap(std::move(inner), ease::elasticOut);
}

}  // namespace act

}  // namespace engine

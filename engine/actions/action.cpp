/*
 * Runs timed changes on a node through one protocol: `start` binds and rewinds an action, then
 * `step(dt)` is called once per frame and returns the time it did not use, or a negative number
 * while still running. Timed actions turn their elapsed time into a progress value for `update`,
 * and instant ones run once and hand back the whole `dt`. Composites drive their children through
 * the same two calls, passing leftover time along and checking `cancelled_` after a child's step,
 * because a callback can stop the action that is running it. `start` must come before `step`,
 * since start values are read there. The builders at the end are the way in to these classes.
 */
#include "engine/actions/action.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/node.h"

namespace engine {

// Clears both flags, so an action that has finished or been cancelled can run again from the
// beginning; the tag is kept.
void Action::start(Node* target) {
    target_ = target;
    finished_ = false;
    cancelled_ = false;
}

// The base call comes first because `begin()` reads `target_`. `begin()` runs again at each
// restart, so a relative move of 10 repeated 3 times ends 30 further on.
void TimedAction::start(Node* target) {
    Action::start(target);
    elapsed_ = 0;
    begin();
}

double TimedAction::step(double dt) {
    if (finished_) return dt;
    elapsed_ += dt;
    // Summed frame times can fall just short: ten steps of 0.1 add up to slightly less than 1, and
    // without the tolerance the action would need an extra frame. A zero duration also ends here
    // on the first step, so the division below never has a zero divisor.
    if (elapsed_ >= duration_ - kTimeTolerance) {
        update(1.0f);
        finished_ = true;
        // With a duration of 1 and 1.05 elapsed, 0.05 goes back. An end accepted within the
        // tolerance would give a tiny negative number, which callers read as still running, hence
        // the floor at 0.
        return std::max(0.0, elapsed_ - duration_);
    }
    update(float(elapsed_ / duration_));
    return -1;
}

namespace {

// Moves from a to b; exactly b at t == 1 so eased actions land on their target.
float lerp(float a, float b, float t) {
    return t == 1.0f ? b : a + (b - a) * t;
}

uint8_t lerpByte(uint8_t a, uint8_t b, float t) {
    float v = std::round(lerp(float(a), float(b), t));
    return uint8_t(std::clamp(v, 0.0f, 255.0f));
}

// --- instant actions ---------------------------------------------------------

class InstantAction : public Action {
public:
    // The flag is set before `run()`, so a nested `step` during the callback can't run it twice.
    // Instant actions use no time, so all of `dt` passes on to the next action.
    double step(double dt) override {
        if (!finished_) {
            finished_ = true;
            run();
        }
        return dt;
    }

protected:
    virtual void run() = 0;
};

class CallAction : public InstantAction {
public:
    explicit CallAction(std::function<void()> fn) : fn_(std::move(fn)) {}

protected:
    void run() override {
        // Calling an empty `std::function` would throw, so an empty callback counts as a step that
        // does nothing.
        if (!fn_) return;
        // The callee may stop this action or drop its node; a copy keeps the
        // callable alive while it runs.
        std::function<void()> fn = fn_;
        fn();
    }

private:
    std::function<void()> fn_;
};

class ShowAction : public InstantAction {
public:
    explicit ShowAction(bool visible) : visible_(visible) {}

protected:
    void run() override { target_->setVisible(visible_); }

private:
    bool visible_;
};

// Later steps of a sequence still run after the removal, unless it cancels that sequence.
class RemoveSelfAction : public InstantAction {
protected:
    void run() override { target_->removeFromParent(); }
};

// --- time only ---------------------------------------------------------------

class WaitAction : public TimedAction {
public:
    using TimedAction::TimedAction;
    // Nothing to change on the node; the clock in `TimedAction` is the whole effect.
    void update(float) override {}
};

// --- composites --------------------------------------------------------------

class SequenceAction : public Action {
public:
    // Null steps are dropped first, so the other methods can dereference every entry. The total is
    // summed once here, and one endless step makes it infinite.
    explicit SequenceAction(ActionList steps) : steps_(std::move(steps)) {
        std::erase_if(steps_, [](const Ref<Action>& a) { return !a; });
        for (auto& s : steps_) duration_ += s->duration();
    }
    double duration() const override { return duration_; }
    void start(Node* target) override {
        Action::start(target);
        index_ = 0;
        // Later steps are started when their turn comes, so they read the node's state as the
        // steps before them left it.
        if (!steps_.empty()) steps_[0]->start(target);
    }
    void cancel() override {
        Action::cancel();
        for (auto& s : steps_) s->cancel();
    }
    // Runs as many steps as this frame's time covers, handing each one what the
    // previous overshot.
    double step(double dt) override {
        if (finished_) return dt;
        // For wait 0.5, call, wait 0.5 and a `dt` of 0.6, the first wait returns 0.1, the call
        // runs and passes 0.1 on, and the second wait starts with 0.1 already elapsed. An empty
        // sequence finishes at once and returns all of `dt`.
        while (index_ < steps_.size()) {
            double left = steps_[index_]->step(dt);
            // The step may have cancelled this sequence from a callback; leaving here keeps the
            // next step from being started.
            if (cancelled_) return -1;
            if (left < 0) return -1;
            dt = left;
            if (++index_ < steps_.size()) steps_[index_]->start(target_);
        }
        finished_ = true;
        return dt;
    }

private:
    ActionList steps_;
    size_t index_ = 0;
    double duration_ = 0;
};

// Runs its parts side by side, giving each unfinished one the same `dt`, and lasts as long as the
// longest.
class SpawnAction : public Action {
public:
    explicit SpawnAction(ActionList parts) : parts_(std::move(parts)) {
        std::erase_if(parts_, [](const Ref<Action>& a) { return !a; });
        for (auto& p : parts_) duration_ = std::max(duration_, p->duration());
    }
    double duration() const override { return duration_; }
    void start(Node* target) override {
        Action::start(target);
        for (auto& p : parts_) p->start(target);
    }
    void cancel() override {
        Action::cancel();
        for (auto& p : parts_) p->cancel();
    }
    double step(double dt) override {
        if (finished_) return dt;
        bool all = true;
        double left = dt;
        for (auto& p : parts_) {
            if (p->finished()) continue;
            double r = p->step(dt);
            if (cancelled_) return -1;
            if (r < 0) {
                all = false;
            } else {
                // The part that ends last decides what is left: parts of 0.3 and 0.5 with a `dt`
                // of 0.6 leave 0.3 and 0.1, so 0.1 is returned.
                left = std::min(left, r);
            }
        }
        if (!all) return -1;
        finished_ = true;
        return left;
    }

private:
    ActionList parts_;
    double duration_ = 0;
};

// Repeats its inner action `times` times, or forever when times < 0.
class RepeatAction : public Action {
public:
    RepeatAction(Ref<Action> inner, int times) : inner_(std::move(inner)), times_(times) {}
    double duration() const override {
        if (times_ < 0) return std::numeric_limits<double>::infinity();
        return inner_ ? inner_->duration() * times_ : 0;
    }
    void start(Node* target) override {
        Action::start(target);
        count_ = 0;
        if (inner_ && times_ != 0) inner_->start(target);
    }
    void cancel() override {
        Action::cancel();
        if (inner_) inner_->cancel();
    }
    double step(double dt) override {
        if (finished_) return dt;
        if (!inner_ || times_ == 0) {
            finished_ = true;
            return dt;
        }
        // One frame may cover several rounds: an inner action of 0.1 repeated 3 times with a `dt`
        // of 0.25 completes two rounds and puts 0.05 into the third. A finite repeat of an instant
        // action runs all its rounds in one frame.
        for (;;) {
            double left = inner_->step(dt);
            if (cancelled_ || left < 0) return -1;
            ++count_;
            if (times_ > 0 && count_ >= times_) {
                finished_ = true;
                return left;
            }
            inner_->start(target_);
            // An inner action that takes no time runs once per frame when
            // repeated forever, so the loop always ends.
            if (times_ < 0 && inner_->duration() <= kTimeTolerance) return -1;
            dt = left;
        }
    }

private:
    Ref<Action> inner_;
    int times_;
    int count_ = 0;
};

// --- property actions --------------------------------------------------------

class MoveAction : public TimedAction {
public:
    MoveAction(double s, Vec2 v, bool relative) : TimedAction(s), value_(v), relative_(relative) {}
    void begin() override {
        // The end point is fixed at start and `update` writes absolute positions. Two relative
        // moves running together therefore don't add up; the one updated last wins.
        from_ = target_->position();
        to_ = relative_ ? from_ + value_ : value_;
    }
    void update(float t) override {
        target_->setPosition(lerp(from_.x, to_.x, t), lerp(from_.y, to_.y, t));
    }

private:
    Vec2 value_, from_, to_;
    bool relative_;
};

class ScaleAction : public TimedAction {
public:
    ScaleAction(double s, float sx, float sy, bool relative)
        : TimedAction(s), sx_(sx), sy_(sy), relative_(relative) {}
    void begin() override {
        fromX_ = target_->scaleX();
        fromY_ = target_->scaleY();
        // Relative scaling multiplies: a node at scale 2 scaled by 1.5 ends at 3.
        toX_ = relative_ ? fromX_ * sx_ : sx_;
        toY_ = relative_ ? fromY_ * sy_ : sy_;
    }
    void update(float t) override {
        target_->setScale(lerp(fromX_, toX_, t), lerp(fromY_, toY_, t));
    }

private:
    float sx_, sy_, fromX_ = 1, fromY_ = 1, toX_ = 1, toY_ = 1;
    bool relative_;
};

class RotateAction : public TimedAction {
public:
    RotateAction(double s, float deg, bool relative)
        : TimedAction(s), degrees_(deg), relative_(relative) {}
    void begin() override {
        from_ = target_->rotation();
        // Angles are plain numbers with no shortest way round: going from 350 to 10 turns back
        // through 180.
        to_ = relative_ ? from_ + degrees_ : degrees_;
    }
    void update(float t) override { target_->setRotation(lerp(from_, to_, t)); }

private:
    float degrees_, from_ = 0, to_ = 0;
    bool relative_;
};

class TintAction : public TimedAction {
public:
    TintAction(double s, Color3 c) : TimedAction(s), to_(c) {}
    void begin() override { from_ = target_->color(); }
    void update(float t) override {
        target_->setColor({lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t),
                           lerpByte(from_.b, to_.b, t)});
    }

private:
    Color3 to_, from_;
};

class FadeAction : public TimedAction {
public:
    FadeAction(double s, uint8_t o) : TimedAction(s), to_(o) {}
    // Fades begin at the node's present opacity, so a fade in on a node already at 255 changes
    // nothing.
    void begin() override { from_ = target_->opacity(); }
    void update(float t) override { target_->setOpacity(lerpByte(from_, to_, t)); }

private:
    uint8_t to_, from_ = 255;
};

}  // namespace

namespace act {

Ref<Action> wait(double seconds) {
    return make<WaitAction>(seconds);
}
Ref<Action> call(std::function<void()> fn) {
    return make<CallAction>(std::move(fn));
}
Ref<Action> sequence(ActionList steps) {
    return make<SequenceAction>(std::move(steps));
}
Ref<Action> spawn(ActionList parts) {
    return make<SpawnAction>(std::move(parts));
}
Ref<Action> repeat(Ref<Action> inner, int times) {
    // Inside `RepeatAction` a negative count means forever, so negative counts from callers become
    // 0, which finishes without running the inner action.
    return make<RepeatAction>(std::move(inner), times < 0 ? 0 : times);
}
Ref<Action> forever(Ref<Action> inner) {
    return make<RepeatAction>(std::move(inner), -1);
}

Ref<Action> moveTo(double s, Vec2 p) {
    return make<MoveAction>(s, p, false);
}
Ref<Action> moveBy(double s, Vec2 d) {
    return make<MoveAction>(s, d, true);
}
Ref<Action> scaleTo(double s, float scale) {
    return make<ScaleAction>(s, scale, scale, false);
}
Ref<Action> scaleTo(double s, float sx, float sy) {
    return make<ScaleAction>(s, sx, sy, false);
}
Ref<Action> scaleBy(double s, float f) {
    return make<ScaleAction>(s, f, f, true);
}
Ref<Action> rotateTo(double s, float deg) {
    return make<RotateAction>(s, deg, false);
}
Ref<Action> rotateBy(double s, float deg) {
    return make<RotateAction>(s, deg, true);
}
Ref<Action> tintTo(double s, Color3 c) {
    return make<TintAction>(s, c);
}
Ref<Action> fadeIn(double s) {
    return make<FadeAction>(s, uint8_t(255));
}
Ref<Action> fadeOut(double s) {
    return make<FadeAction>(s, uint8_t(0));
}
Ref<Action> fadeTo(double s, uint8_t o) {
    return make<FadeAction>(s, o);
}
Ref<Action> show() {
    return make<ShowAction>(true);
}
Ref<Action> hide() {
    return make<ShowAction>(false);
}
Ref<Action> removeSelf() {
    return make<RemoveSelfAction>();
}

}  // namespace act

}  // namespace engine

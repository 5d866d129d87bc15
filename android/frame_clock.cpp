#include "android/frame_clock.h"

int FrameClock::advance(int64_t nanos) {
    // A restart, or a time before the last step: one step now, counted from here.
    if (!running_ || nanos < stepTime(next_ - 1)) {
        running_ = true;
        origin_ = nanos;
        next_ = 1;
        return 1;
    }
    int steps = 0;
    while (steps < kMaxSteps && stepTime(next_) <= nanos) {
        ++next_;
        ++steps;
    }
    // Still behind (a long stall, a jump ahead): the clock restarts from now,
    // so the game does not race to catch up.
    if (stepTime(next_) <= nanos) {
        origin_ = nanos;
        next_ = 1;
    }
    return steps;
}

#include "android/frame_clock.h"

int FrameClock::advance(int64_t nanos) {
    // A restart, or a time before the last step: one step now, counted from here.
    // Times are compared as distances from the origin, which fit 64 bits
    // unsigned whatever the two times are.
    const uint64_t elapsed = uint64_t(nanos) - uint64_t(origin_);
    if (!running_ || nanos < origin_ || elapsed < stepOffset(next_ - 1)) {
        running_ = true;
        origin_ = nanos;
        next_ = 1;
        return 1;
    }
    int steps = 0;
    while (steps < kMaxSteps && stepOffset(next_) <= elapsed) {
        ++next_;
        ++steps;
    }
    // Still behind (a long stall, a jump ahead): the clock restarts from now,
    // so the game does not race to catch up.
    if (stepOffset(next_) <= elapsed) {
        origin_ = nanos;
        next_ = 1;
    }
    return steps;
}

// The fixed-step clock of the app's frame calls: the game advances in steps of
// 1/30 s counted from the time the clock (re)started, at most kMaxSteps per
// call; a call further behind than that restarts the clock from its own time,
// and so does a time earlier than the last step (a clock that went backwards).
#pragma once

#include <cstdint>

class FrameClock {
public:
    static constexpr int64_t kSecond = 1000000000;  // nanoseconds
    static constexpr int64_t kStepsPerSecond = 30;
    static constexpr int kMaxSteps = 3;

    // Steps to run for a call at `nanos`. The first call after a restart runs one.
    int advance(int64_t nanos);
    // The next call starts counting afresh from its own time.
    void restart() { running_ = false; }

private:
    // Nanoseconds from the origin to step `k` (k >= 0); exact for times of
    // n/30 s. Kept apart from the origin, so no sum passes the 64-bit range.
    static uint64_t stepOffset(int64_t k) {
        return uint64_t(k / kStepsPerSecond) * uint64_t(kSecond) +
               uint64_t(k % kStepsPerSecond) * uint64_t(kSecond) / uint64_t(kStepsPerSecond);
    }

    bool running_ = false;
    int64_t origin_ = 0;
    int64_t next_ = 0;  // index of the next step due
};

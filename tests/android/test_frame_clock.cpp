// The fixed-step clock of the app's frame calls: steps due per call for a
// sequence of call times.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "android/frame_clock.h"

namespace {

constexpr int64_t kSecond = FrameClock::kSecond;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Time of frame n in the app's nanoseconds (n/30 s, rounded down).
constexpr int64_t at(int64_t n) {
    return n * kSecond / 30;
}

TEST(FrameClock, StepsPerCall) {
    struct Case {
        const char* what;
        std::vector<int64_t> calls;
        std::vector<int> steps;
    } cases[] = {
        {"one step per frame time", {at(0), at(1), at(2), at(3)}, {1, 1, 1, 1}},
        {"60 Hz calls step every other time",
         {0, kSecond / 60, 2 * kSecond / 60, 3 * kSecond / 60, 4 * kSecond / 60},
         {1, 0, 1, 0, 1}},
        {"the same time again draws only", {at(5), at(5), at(6)}, {1, 0, 1}},
        {"two frames behind catch up", {at(0), at(2), at(3)}, {1, 2, 1}},
        {"at most three, then the clock restarts from there",
         {at(0), at(10), at(11), at(12)},
         {1, 3, 1, 1}},
        {"an hour ahead", {at(0), at(108000), at(108001)}, {1, 3, 1}},
        {"a time before the last step restarts with one",
         {at(100), at(101), at(40), at(41), at(42)},
         {1, 1, 1, 1, 1}},
        {"just before the next step: none", {at(0), at(1) - 1, at(1)}, {1, 0, 1}},
        {"negative times (the monotonic clock may be)", {-at(3), -at(2), -at(1), 0}, {1, 1, 1, 1}},
        // Times near the ends of the 64-bit range: no step time overflows, a
        // jump of any size runs three steps and restarts from its own time.
        {"near the top", {kMax - at(3), kMax - at(2), kMax - at(1), kMax, kMax}, {1, 1, 1, 1, 0}},
        {"the top, then a time before it", {kMax, kMax, kMax - 1}, {1, 0, 1}},
        {"from the bottom to the top", {kMin, kMax, kMax, kMax - at(1) + 1}, {1, 3, 0, 1}},
        {"from the top to the bottom", {kMax, kMin, kMin + at(1)}, {1, 1, 1}},
        {"the bottom", {kMin, kMin, kMin + at(1) - 1, kMin + at(1)}, {1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        FrameClock clock;
        std::vector<int> got;
        for (int64_t t : c.calls) got.push_back(clock.advance(t));
        EXPECT_EQ(got, c.steps) << c.what;
    }
}

TEST(FrameClock, RestartCountsFromTheNextCall) {
    FrameClock clock;
    EXPECT_EQ(clock.advance(at(0)), 1);
    EXPECT_EQ(clock.advance(at(1)), 1);
    clock.restart();  // resume after a long pause
    EXPECT_EQ(clock.advance(at(900)), 1);
    EXPECT_EQ(clock.advance(at(901)), 1);
    EXPECT_EQ(clock.advance(at(901)), 0);
}

}  // namespace

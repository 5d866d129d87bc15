/*
 * Advances a 64-bit state and scales its output; each draw moves the state one step, so results
 * depend on the order of calls.
 */
#include "engine/base/random.h"

namespace engine {

void Random::reseed(uint64_t seed) {
    // splitmix64 spreads small seeds over the whole state; xorshift needs a non-zero state.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    state_ = z ? z : 0x2545F4914F6CDD1Dull;
}

uint32_t Random::next() {
    uint64_t x = state_;
    x ^= x >> 12;
    x ^= x << 25;
    x ^= x >> 27;
    state_ = x;
    return uint32_t((x * 0x2545F4914F6CDD1Dull) >> 32);
}

int Random::range(int lo, int hi) {
    if (hi < lo) {
        int t = lo;
        lo = hi;
        hi = t;
    }
    uint64_t span = uint64_t(int64_t(hi) - int64_t(lo)) + 1;
    // Takes the high half of the product: range(1, 6) with next() at 0x80000000 gives 1 + 3 = 4.
    return int(int64_t(lo) + int64_t((uint64_t(next()) * span) >> 32));
}

float Random::unit() {
    // 24 bits fit a float exactly, so the result cannot round up to 1.
    return float(next() >> 8) * (1.0f / 16777216.0f);
}

float Random::between(float lo, float hi) {
    return lo + (hi - lo) * unit();
}

}  // namespace engine

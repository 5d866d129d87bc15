// Deterministic random numbers (xorshift-based), one stream per purpose, so a
// run with the same seed repeats exactly.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    explicit Random(uint64_t seed = 1) { reseed(seed); }
    void reseed(uint64_t seed);
    uint32_t next();                      // uniform 32-bit
    int range(int lo, int hi);            // uniform in [lo, hi]
    float unit();                         // uniform in [0, 1)
    float between(float lo, float hi);    // uniform in [lo, hi)

private:
    uint64_t state_ = 0;
};

}  // namespace engine

// The two rub rules of the levels that rub items over overlays: build an
// overlay up to full, or wipe a spot down to clean. Each call is one counted
// contact (one touch move while the boxes overlap).
#pragma once

#include "engine/scene/node.h"

class Music;

namespace rubbing {

// The rub sound plays on every this many counted contacts.
inline constexpr int kSoundEvery = 40;
// A build-up overlay is full above this opacity.
inline constexpr int kFullAbove = 239;
// A wiped spot is clean at this opacity or below.
inline constexpr int kCleanAtOrBelow = 20;

enum class Outcome { Counted, Finished };

// One contact of a build-up rub: when the overlay is already full the pass is
// finished (overlay set to 255, counter to 0); otherwise the counter goes up,
// the sound plays on every 40th count and the overlay gains `step`.
Outcome buildUp(engine::Node& overlay, int& counter, Music& music, const char* sound, int step = 1);
// One contact of a wipe rub: at 20 or less the spot is clean (opacity 0,
// counter 0); otherwise the counter goes up, the sound plays on every 40th
// count and the spot loses `step`.
Outcome wipe(engine::Node& overlay, int& counter, Music& music, const char* sound, int step = 1);

}  // namespace rubbing

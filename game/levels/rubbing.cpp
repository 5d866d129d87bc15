/*
 * Fades an overlay in or out by one step per rub contact and tells the caller when the limit is
 * reached. The limit is tested before the step, so with step 1 from opacity 0, contact 240 still
 * counts and contact 241 finishes.
 */
#include "game/levels/rubbing.h"

#include <algorithm>

#include "game/framework/music.h"

namespace rubbing {

namespace {
void count(int& counter, Music& music, const char* sound) {
    ++counter;
    if (counter % kSoundEvery == 0) music.playEffect(sound, false);
}
}  // namespace

Outcome buildUp(engine::Node& overlay, int& counter, Music& music, const char* sound, int step) {
    if (overlay.opacity() > kFullAbove) {
        overlay.setOpacity(255);
        counter = 0;
        return Outcome::Finished;
    }
    count(counter, music, sound);
    // The sum is clamped as an int before narrowing: 239 + 30 gives 255, where a bare uint8_t cast
    // would wrap to 13.
    overlay.setOpacity(uint8_t(std::min(255, overlay.opacity() + step)));
    return Outcome::Counted;
}

Outcome wipe(engine::Node& overlay, int& counter, Music& music, const char* sound, int step) {
    if (overlay.opacity() <= kCleanAtOrBelow) {
        overlay.setOpacity(0);
        counter = 0;
        return Outcome::Finished;
    }
    count(counter, music, sound);
    overlay.setOpacity(uint8_t(std::max(0, overlay.opacity() - step)));
    return Outcome::Counted;
}

}  // namespace rubbing

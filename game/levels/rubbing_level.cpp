/*
 * Shared moves for levels that drag and rub items. A release schedules a delayed hint that carries
 * the current pick serial, and each pick raises that serial, so an older hint finds a mismatch and
 * stays silent. The popup opening and the spot wiping stand apart from this and keep no state
 * here.
 */
#include "game/levels/rubbing_level.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "game/levels/rubbing.h"

namespace act = engine::act;

namespace {
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr engine::Vec2 kPopupShown{310, 34};
constexpr engine::Vec2 kPopupHidden{310, -409};
constexpr int kPopupStopFrame = 60;
}  // namespace

void RubbingLevel::pick(engine::Node* item) {
    item->stopAllActions();
    ++pickSerial_;
}

void RubbingLevel::flyHome(engine::Node* item, engine::Vec2 home,
                           engine::Ref<engine::Timeline> timeline, std::string hint, double delay,
                           const bool& armed) {
    item->runAction(act::moveTo(kFlyHomeSeconds, home));
    const int serial = pickSerial_;
    // The address is kept, not the value, so the step sees the flag as it is after the delay; the
    // flag must outlive the step.
    const bool* stillArmed = &armed;
    runSteps({act::wait(delay), step([this, timeline, hint, serial, stillArmed] {
                  if (serial == pickSerial_ && *stillArmed) timeline->play(hint, true);
              })});
}

void RubbingLevel::popupIntro(engine::Node* popUp, engine::Ref<engine::Timeline> popupTimeline,
                              const char* talk, double talkSeconds,
                              std::function<void()> offerFirst) {
    runSteps({act::wait(3), step([this, popUp] {
                  playEffect(kPopupCome, false);
                  popUp->runAction(act::moveTo(1, kPopupShown));
              }),
              act::wait(1), step([this, popupTimeline, talk] {
                  playEffect(talk, false);
                  popupTimeline->play("lipAni", true);
              }),
              act::wait(talkSeconds), step([popUp, popupTimeline] {
                  // The last wait starts together with this 1 s sink, so the first offer comes
                  // about 0.33 s after the popup is down.
                  popupTimeline->stopAt(kPopupStopFrame);
                  popUp->runAction(act::moveTo(1, kPopupHidden));
              }),
              act::wait(1.3333), step(std::move(offerFirst))});
}

bool RubbingLevel::wipeSpots(engine::Node* tool, std::span<engine::Node* const> zones,
                             std::span<engine::Node* const> spots, std::span<bool> clean,
                             int& counter, const char* sound, int step) {
    // One move can wipe several spots, and all of them advance the same counter. Both zones and
    // clean need an entry for each spot.
    for (size_t s = 0; s < spots.size(); ++s) {
        if (!boxesMeet(tool, zones[s])) continue;
        if (rubbing::wipe(*spots[s], counter, *this, sound, step) == rubbing::Outcome::Finished) {
            stopAllEffect();
            clean[s] = true;
        }
    }
    return std::all_of(clean.begin(), clean.end(), [](bool c) { return c; });
}

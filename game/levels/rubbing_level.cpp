#include "game/levels/rubbing_level.h"

#include "engine/actions/action.h"

namespace act = engine::act;

engine::Ref<engine::Action> RubbingLevel::step(std::function<void()> fn) {
    return act::call([this, fn = std::move(fn)] {
        if (!leaving()) fn();
    });
}

void RubbingLevel::pick(engine::Node* item) {
    item->stopAllActions();
    ++pickSerial_;
}

void RubbingLevel::flyHome(engine::Node* item, engine::Vec2 home,
                           engine::Ref<engine::Timeline> timeline, std::string hint, double delay,
                           const bool& armed) {
    item->runAction(act::moveTo(kFlyHomeSeconds, home));
    const int serial = pickSerial_;
    const bool* stillArmed = &armed;
    runSteps({act::wait(delay), step([this, timeline, hint, serial, stillArmed] {
                  if (serial == pickSerial_ && *stillArmed) timeline->play(hint, true);
              })});
}

// What the drag-and-rub levels share on top of the skeleton: timed-sequence
// calls that do nothing once the level is being left, and items that fly home
// when released and restart their hint unless picked again meanwhile.
#pragma once

#include <functional>
#include <string>

#include "game/levels/level_scene.h"

class RubbingLevel : public LevelScene {
public:
    using LevelScene::LevelScene;

protected:
    static constexpr double kFlyHomeSeconds = 0.3;

    // A call for a timed sequence; skipped once home or next has been accepted.
    engine::Ref<engine::Action> step(std::function<void()> fn);
    // A dragged item follows the finger (`point` in the layer's space).
    void dragTo(engine::Node* item, engine::Vec2 point) {
        item->setPosition(toParentSpace(item, point));
    }
    // An item is taken by the finger: a fly-home still running stops, and any
    // hint scheduled by an earlier release becomes stale.
    void pick(engine::Node* item);
    // Released item: flies home in 0.3 s; `delay` s after the release `hint`
    // loops on `timeline`, unless an item was picked since or `armed` is false
    // by then (`armed` is a member flag of the level, read when the step fires).
    void flyHome(engine::Node* item, engine::Vec2 home, engine::Ref<engine::Timeline> timeline,
                 std::string hint, double delay, const bool& armed);

private:
    int pickSerial_ = 0;
};

// What the levels that drag items (and rub some of them: levels 1-3) share on
// top of the skeleton: items that fly home when released and restart their
// hint unless picked again meanwhile, the speech-popup opening, and rubbing
// spots clean.
#pragma once

#include <functional>
#include <span>
#include <string>

#include "game/levels/level_scene.h"

class RubbingLevel : public LevelScene {
public:
    using LevelScene::LevelScene;

protected:
    static constexpr double kFlyHomeSeconds = 0.3;

    // An item is taken by the finger: a fly-home still running stops, and any
    // hint scheduled by an earlier release becomes stale.
    void pick(engine::Node* item);
    // Released item: flies home in 0.3 s; `delay` s after the release `hint`
    // loops on `timeline`, unless an item was picked since or `armed` is false
    // by then (`armed` is a member flag of the level, read when the step fires).
    void flyHome(engine::Node* item, engine::Vec2 home, engine::Ref<engine::Timeline> timeline,
                 std::string hint, double delay, const bool& armed);

    // The opening of levels 2 and 3: 3 s in, the speech popup rises (1 s) and
    // speaks `talk` with moving lips for `talkSeconds`, then sinks (1 s); 1.3333 s
    // after that `offerFirst` arms the first item.
    void popupIntro(engine::Node* popUp, engine::Ref<engine::Timeline> popupTimeline,
                    const char* talk, double talkSeconds, std::function<void()> offerFirst);

    // One contact of `tool` over a set of spots: each spot whose zone it meets
    // (`zones[s]`, or the spot itself) is wiped (rubbing::wipe); one wiped clean
    // stops the rub sound and is marked in `clean`. Answers whether all are clean.
    bool wipeSpots(engine::Node* tool, std::span<engine::Node* const> zones,
                   std::span<engine::Node* const> spots, std::span<bool> clean, int& counter,
                   const char* sound, int step = 1);
    bool wipeSpots(engine::Node* tool, std::span<engine::Node* const> spots, std::span<bool> clean,
                   int& counter, const char* sound, int step = 1) {
        return wipeSpots(tool, spots, spots, clean, counter, sound, step);
    }

private:
    int pickSerial_ = 0;
};

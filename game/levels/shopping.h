// Level 7: shopping. The sisters arrive by car and fill a trolley from a list
// of twelve entries, worked off in two halves of six: each item is dragged from
// the shelf into the trolley, and two arrows scroll the shelf between its two
// pages of three items per half. The twelfth item opens the level-up popup.
#pragma once

#include <array>

#include "game/levels/rubbing_level.h"

class GamePlaySceneShopping : public LevelOf<GamePlaySceneShopping, 7, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    bool init(engine::PhysicsWorld* world) override;

    static constexpr int kItems = 12;
    static constexpr int kHalfItems = 6;
    enum Half { First = 0, Second = 1 };

private:
    // Level state.
    bool carArmed = false;
    std::array<bool, kItems> itemArmed{};
    std::array<bool, kItems> dragging{};
    std::array<bool, kItems> bought{};
    std::array<bool, 2> arrowArmed{};  // gridbtn1 (next page), gridbtn2 (previous page)
    int half = First;
    int releasedItem = 0;
    int page = 0;  // the shelf page shown, or being moved to (0 first, 1 second)
    std::array<bool, 2> halfCompleted{};
    void reportState(PlayState& state) const override;

    void loadContent();
    void tapCar();
    void tapArrow(int arrow);
    void pickItem(int i);
    void dropItem(int i);
    void firstItemBought();
    void halfDone(int h);
    void releaseItem(int i);
    // Arms item `i` unless it is already in the trolley.
    void offer(int i, bool on);

    engine::Node* carBg_ = nullptr;
    engine::Node* car_ = nullptr;
    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    engine::Node* dummy_ = nullptr;
    engine::Node* grid_ = nullptr;
    std::array<engine::Node*, 2> arrows_{};
    std::array<engine::Node*, kItems> entries_{};
    std::array<engine::Node*, kItems> pickItems_{};
    std::array<engine::Node*, kItems> shelfItems_{};
    std::array<engine::Node*, kItems> trolleyItems_{};
    std::array<int, kItems> pickSerial_{};  // bumped on every pick: stale returns do nothing

    engine::Ref<engine::Timeline> arrivalTimeline_, pop1Timeline_, pop2Timeline_, girl1Timeline_,
        girl2Timeline_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};

// Level 1: making breakfast. The kitchen (oil, egg, oven, bread, two slices
// dragged into the toaster, toaster, toast), the juice bench (milk, sugar, five
// fruits dragged into the blender, blender, glass) and the eating table. One item
// is armed at a time; its tap plays an animation and a timed sequence arms the next.
#pragma once

#include <array>
#include <functional>

#include "game/levels/rubbing_level.h"

class GamePlaySceneBreakFastMaking : public LevelOf<GamePlaySceneBreakFastMaking, 1, RubbingLevel> {
public:
    using LevelOf::LevelOf;
    static constexpr int kMainItems = 8;
    static constexpr int kJuiceItems = 9;
    static constexpr int kEatingItems = 2;
    static constexpr int kSlices = 2;  // main items 5 and 6
    static constexpr int kFruits = 5;  // juice items 3 ... 7 (indexes 2 ... 6)
    static constexpr int kFirstSlice = 4;
    static constexpr int kFirstFruit = 2;

    bool init(engine::PhysicsWorld* world) override;

private:
    // Level state.
    std::array<bool, kMainItems> mainArmed{};
    std::array<bool, kSlices> sliceDragging{};
    std::array<bool, kJuiceItems> juiceArmed{};
    std::array<bool, kFruits> fruitDragging{};
    std::array<bool, kEatingItems> eatingArmed{};
    int lastReleasedFruit = kFirstFruit;
    void reportState(PlayState& state) const override;

    void loadContent();
    void clearState();

    // Main phase, one method per tap (index 0 ... 7 = "item1" ... "item8").
    void tapMain(int index);
    void tapOil();
    void tapEgg();
    void tapOven();
    void tapBread();
    void tapToaster();
    void tapToast();
    // Juice phase (index 0 ... 8 = juiceBg's "item1" ... "item9").
    void tapJuice(int index);
    void tapMilk();
    void tapSugar();
    void pour(int item, int frame, const char* animation, const char* sound,
              std::function<void()> next);
    void tapBlender();
    void tapGlass();
    // Eating phase.
    void tapEating(int index);

    // The two drag chains (slices, fruits): item `i` of chain `which`.
    static constexpr int kSliceChain = 0;
    static constexpr int kFruitChain = 1;
    struct DragChain;
    DragChain chain(int which);
    void pickDrag(int which, int i);
    void dropDrag(int which, int i);
    void releaseDrags();
    // The oven, toaster and blender: `workSeconds` after the machine starts its sound stops
    // and "Girl2" walks in, tastes (with `tasteSound` when given) and walks out
    // under stars 4 s later; `after` follows.
    engine::ActionList sisterVisit(double workSeconds, const char* tasteSound,
                                   engine::ActionList after);

    engine::Node* curtain_ = nullptr;
    engine::Node* girl1_ = nullptr;
    engine::Node* girl2_ = nullptr;
    std::array<engine::Node*, kMainItems> items_{};
    engine::Node* popUp_ = nullptr;
    engine::Node* juiceBg_ = nullptr;
    std::array<engine::Node*, kJuiceItems> juiceItems_{};
    engine::Node* eatingBg_ = nullptr;
    std::array<engine::Node*, kEatingItems> eatingItems_{};

    engine::Ref<engine::Timeline> curtainTimeline_, girl1Timeline_, girl2Timeline_, popupTimeline_,
        juiceTimeline_, eatingTimeline_;

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};

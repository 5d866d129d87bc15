// The level selection: ten level buttons on an animated map, a hand pointer at
// the hint position of the level last left, and home back to the main menu.
#pragma once

#include <array>

#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/scene/editor_button.h"
#include "engine/scene/menu.h"
#include "engine/scene/scene.h"
#include "game/framework/load_ad.h"

class exitMenu;

class GamePlaySceneSelection : public loadAd {
public:
    using loadAd::loadAd;
    static constexpr int kLevelCount = 10;

    static engine::Ref<engine::Scene> createScene(engine::Context& ctx);
    static engine::Ref<GamePlaySceneSelection> create(engine::Context& ctx);

    bool init();
    // The home item (and the hidden next item).
    void eventHandler(engine::MenuItem* sender);

    // The hint entry for a stored "HandPointerPosition" (clamped into 0 ... 9).
    static int handIndex(int stored);

    engine::MenuItem* homeItem = nullptr;
    engine::MenuItem* nextItem = nullptr;
    engine::Menu* buttonMenu = nullptr;
    exitMenu* exitDialog = nullptr;  // the exit dialog on the back key
    engine::Node* selectionRoot = nullptr;
    engine::Ref<engine::Timeline> selectionTimeline;
    engine::Node* balloonNode = nullptr;
    engine::Ref<engine::Timeline> balloonTimeline;
    engine::Node* handPointer = nullptr;
    engine::Ref<engine::Timeline> handTimeline;
    std::array<engine::Node*, 5> mapAnimations{};
    std::array<engine::Ref<engine::Timeline>, 5> mapTimelines;
    std::array<engine::Vec2, kLevelCount> handPositions{};
    int chosenLevel = 0;
    bool leaving = false;

private:
    void levelButtonTouched(int index, engine::Node* sender, engine::TouchKind kind);
    bool touchBegan(engine::Touch& touch);

    engine::Ref<engine::TouchListener> touchListener_;
    engine::Ref<engine::AccelerationListener> accelListener_;
};

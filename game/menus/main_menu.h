// The title screen: title, the two sisters idling, the car, the more-fun store
// link, the sound button and play, which leads to the level selection.
#pragma once

#include <array>

#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "game/framework/load_ad.h"

class mainAd;

class MainMenu : public loadAd {
public:
    using loadAd::loadAd;
    // A scene with a physics world holding a new main menu.
    static engine::Ref<engine::Scene> createScene(engine::Context& ctx);
    static engine::Ref<MainMenu> create(engine::Context& ctx,
                                        engine::PhysicsWorld* world = nullptr);

    bool init(engine::PhysicsWorld* world = nullptr);
    void onEnter() override;
    void onReady() override;

    // Nodes of "MainMenu.csb" (owned by this layer's tree) and their timelines.
    engine::Node* menuRoot = nullptr;
    engine::Ref<engine::Timeline> menuTimeline;
    engine::Node* moreFunNode = nullptr;
    engine::Ref<engine::Timeline> moreFunTimeline;
    engine::Node* titleNode = nullptr;
    engine::Ref<engine::Timeline> titleTimeline;
    engine::Node* playNode = nullptr;
    engine::Ref<engine::Timeline> playTimeline;
    engine::Node* carNode = nullptr;
    engine::Ref<engine::Timeline> carTimeline;
    std::array<engine::Node*, 2> girlNodes{};
    std::array<engine::Ref<engine::Timeline>, 2> girlTimelines;
    engine::Ref<engine::PhysicsBody> edgeBody;
    mainAd* promotionPanel = nullptr;  // the promotion panel, added when entered

private:
    bool touchBegan(engine::Touch& touch);
    void startPlay();
    void playGirls(const char* animation);
    void playExpression();

    engine::Ref<engine::TouchListener> touchListener_;
    engine::Ref<engine::AccelerationListener> accelListener_;
};

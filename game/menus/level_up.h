// The level-up popup: shown over a finished level with the level's number, one
// or two stars, and home / replay / next. A layer added to the level's layer,
// not a scene of its own.
#pragma once

#include <array>

#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_emitter.h"
#include "game/framework/animations.h"
#include "game/framework/music.h"

class LevelUp : public Animations, public Music {
public:
    // A popup for the finished level `level` over `layer`; null only when the
    // layer cannot be set up. `menu`, when given, is disabled and hidden.
    // Keep the returned reference until the popup has been added to the layer:
    //   auto popup = LevelUp::createLevelUp(ctx(), nullptr, this, 2);
    //   addChild(popup, 20);
    //   popup->showLevel();
    static engine::Ref<LevelUp> createLevelUp(engine::Context& ctx, engine::Menu* menu,
                                              engine::Layer* layer, int level);
    static engine::Ref<LevelUp> create(engine::Context& ctx, engine::Menu* menu,
                                       engine::Layer* layer, int level);

    explicit LevelUp(engine::Context& ctx) : Animations(ctx), Music(ctx) {}
    ~LevelUp() override;

    virtual bool init(engine::Menu* menu, engine::Layer* layer, int level);
    // Plays "enter" and the stars, and makes the buttons live.
    void showLevel();
    // Level change by number: 1 ... 10 builds that level and fades to it; any
    // other number, or a level not built yet, does nothing.
    void runSceneNumber(int n);

    int levelNumber = 0;
    bool touchEnabled = false;

    // Nodes of "levelUpMenu.csb" (owned by this layer's tree).
    engine::Node* popupRoot = nullptr;
    engine::Ref<engine::Timeline> popupTimeline;
    engine::Node* background = nullptr;
    engine::Node* homeNode = nullptr;
    engine::Node* nextNode = nullptr;
    engine::Node* refreshNode = nullptr;
    std::array<engine::ParticleEmitter*, 3> particleStars{};
    engine::Weak<engine::Layer> hostLayer;  // the level below; kept only

private:
    bool touchBegan(engine::Touch& touch);
    // Whether runSceneNumber(n) would change the scene (logs why not).
    bool canStartLevel(int n) const;

    engine::Ref<engine::TouchListener> touchListener_;
};

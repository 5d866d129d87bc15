// The photo screen: the picture last captured, full screen, with home (back to
// the main menu) and replay (a click only).
#pragma once

#include "engine/scene/menu.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/framework/load_ad.h"

class exitMenu;

class GamePlaySceneSnapShot : public loadAd {
public:
    using loadAd::loadAd;
    static engine::Ref<engine::Scene> createScene(engine::Context& ctx);
    static engine::Ref<GamePlaySceneSnapShot> create(engine::Context& ctx);

    bool init();
    void eventHandler(engine::MenuItem* sender);

    // Owned by this layer's tree.
    engine::MenuItem* homeItem = nullptr;
    engine::MenuItem* replayItem = nullptr;
    engine::MenuItem* saveItem = nullptr;  // never shown
    engine::Menu* photoMenu = nullptr;
    engine::Sprite* photoSprite = nullptr;
    exitMenu* exitDialog = nullptr;  // the exit dialog on the back key
    bool leaving = false;
};

// Third class of the base chain: the interstitial loading screen that every
// level opens while it is built.
#pragma once

#include "game/framework/animations.h"
#include "game/framework/music.h"

namespace engine {
class Menu;
class Sprite;
class ProgressBar;
class ParticleEmitter;
class ValueDictionary;
}  // namespace engine

class loadAd : public Animations, public Music {
public:
    loadAd();
    ~loadAd() override;

    void loadInterAd(engine::Layer* hostLayer, engine::Menu* menu);
    void showImage();
    void returnFromAD(engine::Node* node, engine::ValueDictionary* params);
    void onCloseReturn(engine::Node* node, engine::ValueDictionary* params);

protected:
    engine::Weak<engine::Layer> adHostLayer;
    engine::Weak<engine::Menu> adMenu;
    engine::Weak<engine::Sprite> adScreenRoot;
    engine::Weak<engine::ProgressBar> adProgressBar;
    bool adClosed = false;
};

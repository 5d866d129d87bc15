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
    explicit loadAd(engine::Context& ctx);
    ~loadAd() override;

    void loadInterAd(engine::Layer* hostLayer, engine::Menu* menu);
    void showImage();
    void returnFromAD(engine::Node* node, engine::ValueDictionary* params);
    void onCloseReturn(engine::Node* node, engine::ValueDictionary* params);

protected:
    // The steps of the loading screen's timed sequences.
    void askForInterstitial();
    void closePartA();       // "isOnLoading" false, banner shown
    void closePartB();       // banner layout back (timed variant)
    void closePartBQuick();  // banner layout back (quick variant)
    void closePartC();       // screen removed, menu enabled
    void removeScreen();
    loadAd* selectorTarget();

    engine::Weak<engine::Layer> adHostLayer;
    engine::Weak<engine::Menu> adMenu;
    engine::Weak<engine::Sprite> adScreenRoot;
    engine::Weak<engine::ProgressBar> adProgressBar;
    bool adClosed = false;  // the loading screen has been closed (by the timer or the Java part)
};

// The first-start scene: writes the launch values of the settings store and
// hands over to the splash 0.4 s after it has appeared.
#pragma once

#include "engine/input/dispatcher.h"
#include "engine/scene/scene.h"
#include "game/framework/load_ad.h"

class Policy : public loadAd {
public:
    static engine::Ref<engine::Scene> createScene();
    static engine::Ref<Policy> create();

    bool init();
    void onReady() override;

private:
    engine::Ref<engine::TouchListener> touchListener_;
};

// The first-start scene: writes the launch values of the settings store and
// hands over to the splash 0.4 s after it has appeared.
#pragma once

#include "engine/input/dispatcher.h"
#include "engine/scene/scene.h"
#include "game/framework/load_ad.h"

class Policy : public loadAd {
public:
    using loadAd::loadAd;
    static engine::Ref<engine::Scene> createScene(engine::Context& ctx);
    static engine::Ref<Policy> create(engine::Context& ctx);

    bool init();
    void onReady() override;

private:
    engine::Ref<engine::TouchListener> touchListener_;
};

// The splash scene: the publisher's logo and jingle, the reset of the
// promotion keys, and the change to the main menu about six seconds later.
#pragma once

#include "engine/content/timeline.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/scene.h"
#include "game/framework/load_ad.h"

class Splash : public loadAd {
public:
    using loadAd::loadAd;
    static engine::Ref<engine::Scene> createScene(engine::Context& ctx);
    static engine::Ref<Splash> create(engine::Context& ctx);

    bool init();
    void onReady() override;
    // Schedules the change to the main menu, once.
    void loadNextScene();

    bool nextSceneScheduled = false;

private:
    engine::Node* logoRoot_ = nullptr;
    engine::Ref<engine::Timeline> logoTimeline_;
    engine::ParticleEmitter* burst_ = nullptr;
};

/*
 * Resets the promotion state, asks for the promotion links and shows the logo while a timer leads
 * on to the main menu. init prepares the logo, its timeline and a silent particle burst, which
 * onReady then sets going, so init must have succeeded first. The timer started in init ends in
 * loadNextScene, and nextSceneScheduled keeps the change from being scheduled twice.
 */
#include "game/menus/splash.h"

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/menus/main_menu.h"
#include "game/promotion/promotion.h"

namespace {
constexpr const char* kLogoFile = "splashLandQV.csb";
constexpr const char* kLogoAnimation = "timeLineSN";
constexpr const char* kBurstFile = "particles/onPodium.plist";
constexpr const char* kJingle = "allPubSounds/zumkit.mp3";
constexpr const char* kNextSceneLog = "load next scene crash";
constexpr engine::Vec2 kBurstPosition{480, 270};
constexpr int kBurstZ = 6;
constexpr double kNextSceneTimer = 5.0;  // after building, whatever the network does
constexpr double kNextSceneDelay = 1.0;
constexpr double kJingleDelay = 1.0;
constexpr double kRestAfterJingle = 1.66;
}  // namespace

engine::Ref<engine::Scene> Splash::createScene(engine::Context& ctx) {
    return createPlainScene<Splash>(ctx);
}

engine::Ref<Splash> Splash::create(engine::Context& ctx) {
    return createScreen<Splash>(ctx);
}

bool Splash::init() {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    rt.textures.removeAll();

    // The promotion state starts over at every launch.
    engine::Settings& s = rt.settings;
    // kNull stands for "nothing stored": exitMenu compares the exit picture path with it and falls
    // back to its default form on a match.
    s.setString(keys::kRulesMetaResponce, keys::kNull);
    s.setString(keys::kRulesExitMetaResponce, keys::kNull);
    s.setString(keys::kExitImagePath, keys::kNull);
    s.setString(keys::kAdImagePath, keys::kNull);
    s.setString(keys::kNewImagePath, keys::kNull);
    s.setBool(keys::kLaodingImages, true);
    s.setBool(keys::kDownloadAdImageComplete, false);
    // While this is false, exitMenu builds its default form without asking the server.
    s.setBool(keys::kDownloadExitImageComplete, false);
    s.setBool(keys::kDownloadThumbImageComplete, false);

    engine::Ref<engine::ParticleEmitter> burst = engine::ParticleEmitter::create(ctx(), kBurstFile);
    burst->setPosition(kBurstPosition);
    addChild(burst, kBurstZ);
    // The burst is kept still until onReady restarts it together with the jingle.
    burst->stop();
    burst_ = burst.get();

    logoRoot_ = addCentredSceneFile(this, kLogoFile, 0);
    logoTimeline_ = attachTimeline(logoRoot_, kLogoFile);  // until "timeLineSN" plays

    // This has to follow the resets above, or they could wipe what the request stores.
    Promotion::instance(ctx())->callForLinks();

    using namespace engine::act;
    logoRoot_->runAction(
        sequence({wait(kNextSceneTimer), call([this] {
                      // If loadNextScene was already called from elsewhere, the timer leaves both
                      // the network and the scene alone.
                      if (nextSceneScheduled) return;
                      ctx().http().shutdown();  // pending requests are abandoned
                      loadNextScene();
                  })}));
    return true;
}

void Splash::onReady() {
    logoTimeline_->play(kLogoAnimation, false);
    using namespace engine::act;
    runAction(sequence({wait(kJingleDelay), call([this] {
                            burst_->restart();
                            playEffect(kJingle);
                        }),
                        wait(kRestAfterJingle)}));
}

void Splash::loadNextScene() {
    if (nextSceneScheduled) return;
    engine::logLine("%s", kNextSceneLog);
    // Set before the wait, so a second call during that second returns at once. Reached through
    // the timer, the change comes at 5.0 + 1.0 = 6.0 s after building.
    nextSceneScheduled = true;
    using namespace engine::act;
    runAction(sequence({wait(kNextSceneDelay), call([this] {
                            if (!canChangeScene()) return;
                            // Listeners are cleared before the main menu is requested, so its own
                            // are not lost.
                            ctx().dispatcher.removeAll();
                            runNewScene(&MainMenu::createScene);
                        })}));
}

/*
 * Writes a fixed set of launch values into the settings store, then hands over to the splash. init
 * does the writing while the layer is still being built, so the values stand before Splash::init
 * runs and before the main menu after it. The scene change is left to onReady, which starts the
 * short wait.
 */
#include "game/menus/policy.h"

#include "engine/actions/action.h"
#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/menus/splash.h"

namespace {
constexpr double kDelayToSplash = 0.4;
}  // namespace

engine::Ref<engine::Scene> Policy::createScene(engine::Context& ctx) {
    return createPlainScene<Policy>(ctx);
}

engine::Ref<Policy> Policy::create(engine::Context& ctx) {
    return createScreen<Policy>(ctx);
}

bool Policy::init() {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    rt.textures.removeAll();

    // The launch values, written at every start whatever an earlier run left.
    engine::Settings& s = rt.settings;
    s.setBool(keys::kScaleY, false);
    s.setInt(keys::kAdData, 0);
    s.setBool(keys::kSoundState, true);
    s.setBool(keys::kEffectState, true);
    s.setBool(keys::kFirstStart, true);
    s.setBool(keys::kTouchState, true);
    s.setBool(keys::kBannerAllowed, false);
    s.setInt(keys::kUseCase, 2);
    s.setInt(keys::kLoad, 5);
    s.setInt(keys::kShow, 1);

    // Touches are refused: nothing on this screen reacts to them.
    touchListener_ = engine::make<engine::TouchListener>();
    touchListener_->onBegan = [this](engine::Touch& touch) {
        (void)toNodeSpace(touch.location);
        return false;
    };
    rt.dispatcher.add(touchListener_, this);
    return true;
}

void Policy::onReady() {
    using namespace engine::act;
    // The wait counts from onReady and not from init, so time spent building the layer does not
    // shorten it.
    runAction(
        sequence({wait(kDelayToSplash), call([this] { runNewScene(&Splash::createScene); })}));
}

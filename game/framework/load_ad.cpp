#include "game/framework/load_ad.h"

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/base/value.h"
#include "engine/context_services.h"
#include "engine/scene/menu.h"
#include "engine/scene/progress_bar.h"
#include "game/bridge/ndk_helper.h"
#include "game/bridge/send_message.h"
#include "game/framework/ad_loading_screen.h"
#include "game/framework/settings_keys.h"

namespace {
constexpr const char* kAdGroup = "AdSelectors";
constexpr const char* kReturnFromAd = "returnFromAD";
constexpr const char* kOnCloseReturn = "onCloseReturn";
constexpr const char* kRequestInterstitial = "requestAdMobInterstitial";
constexpr const char* kLoadInterstitial = "loadAdMobInterstitial";
constexpr const char* kShowAd = "showAd";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kBundleIdKey = "bundleid";
constexpr const char* kBundleIdValue = "loadADMob";

constexpr const char* kLogReturnFromAd = "i am called returnFromAD";
constexpr const char* kLogOnCloseReturn = "i am called onCloseReturn";
constexpr const char* kLogBackTimed = "i am back form hell";
constexpr const char* kLogBackQuick = "i am back form another hell";

constexpr int kScreenZ = 9;
constexpr double kBarStartDelay = 1.0;  // the bar starts filling after this
constexpr double kCloseDelay = 0.2;     // between showing the banner and removing the screen
constexpr double kQuickStep = 0.2;      // the quick variant's steps
constexpr int kQuickUseCase = 3;
constexpr int kHostStepsTag = 0x4ad5;  // the loading screen's timers on the host layer

engine::Ref<engine::ValueDictionary> bundleParams() {
    auto params = engine::make<engine::ValueDictionary>();
    params->set(kBundleIdKey, engine::make<engine::ValueString>(kBundleIdValue));
    return params;
}
}  // namespace

loadAd::loadAd(engine::Context& ctx) : Animations(ctx), Music(ctx) {}

loadAd::~loadAd() = default;

void loadAd::loadInterAd(engine::Layer* hostLayer, engine::Menu* menu) {
    adHostLayer = hostLayer;
    adMenu = menu;
    showImage();
}

// The selectors are members of loadAd, so they are registered on the host
// layer when it is a screen of the chain (as every caller passes), else here.
loadAd* loadAd::selectorTarget() {
    auto* host = dynamic_cast<loadAd*>(adHostLayer.get());
    return host ? host : this;
}

void loadAd::showImage() {
    using namespace engine;
    engine::Context& rt = ctx();
    Layer* host = adHostLayer.get();
    if (!host) return;

    // A second opening replaces a screen that is still up, with its timers:
    // the bar's go with the old root, the ones on the host are stopped here.
    if (Sprite* old = adScreenRoot.get()) old->removeFromParent();
    host->stopActionsByTag(kHostStepsTag);

    AdLoadingScreen screen = AdLoadingScreen::createRoot(ctx());
    host->addChild(screen.root, kScreenZ);
    if (Menu* menu = adMenu.get()) menu->setEnabled(false);
    adScreenRoot = screen.root.get();
    adClosed = false;

    rt.settings.setBool(keys::kIsOnLoading, true);
    SendMessageWithParams(kHideAd);
    stretchBack(host);

    screen.build(rt.view.visibleSize());
    adProgressBar = screen.progressBar;

    NDKHelper::RemoveSelectorsInGroup(kAdGroup);
    NDKHelper::AddSelector(kAdGroup, kReturnFromAd, &loadAd::returnFromAD, selectorTarget());
    SendMessageWithParams(kRequestInterstitial, bundleParams());

    const int useCase = keys::read(rt.settings, keys::kUseCase);
    const int load = keys::read(rt.settings, keys::kLoad);
    const int show = keys::read(rt.settings, keys::kShow);

    // Each step captures this screen through a weak handle; the actions are
    // owned by nodes of this screen, so they end with it anyway.
    Weak<Node> self(this);
    auto step = [self](void (loadAd::*fn)()) {
        return act::call([self, fn] {
            if (auto* me = dynamic_cast<loadAd*>(self.get())) (me->*fn)();
        });
    };
    auto runOnHost = [host](Ref<Action> steps) {
        steps->setTag(kHostStepsTag);
        host->runAction(steps);
    };

    if (useCase == kQuickUseCase) {
        runOnHost(act::sequence({act::wait(kQuickStep), step(&loadAd::askForInterstitial),
                                 act::wait(kQuickStep), step(&loadAd::closePartA),
                                 step(&loadAd::closePartBQuick), step(&loadAd::closePartC)}));
        return;
    }
    // "useCase" 1 and 2 are the timed bar; any other value closes the same way
    // so the screen never stays up.
    screen.progressBar->runAction(act::sequence(
        {act::wait(kBarStartDelay), act::progressTo(load, 100), step(&loadAd::closePartA),
         step(&loadAd::closePartB), act::wait(kCloseDelay), step(&loadAd::closePartC)}));
    runOnHost(act::sequence({act::wait(show + 1.0), step(&loadAd::askForInterstitial)}));
}

void loadAd::askForInterstitial() {
    NDKHelper::RemoveSelectorsInGroup(kAdGroup);
    NDKHelper::AddSelector(kAdGroup, kOnCloseReturn, &loadAd::onCloseReturn, selectorTarget());
    SendMessageWithParams(kLoadInterstitial, bundleParams());
}

void loadAd::closePartA() {
    if (adClosed) return;
    ctx().settings.setBool(keys::kIsOnLoading, false);
    SendMessageWithParams(kShowAd);
}

void loadAd::closePartB() {
    if (adClosed) return;
    setSceneScale(adHostLayer.get());
    engine::logLine(kLogBackTimed);
}

void loadAd::closePartBQuick() {
    if (adClosed) return;
    setSceneScale(adHostLayer.get());
    engine::logLine(kLogBackQuick);
}

void loadAd::closePartC() {
    if (adClosed) return;
    removeScreen();
}

void loadAd::removeScreen() {
    adClosed = true;
    if (engine::Sprite* root = adScreenRoot.get()) root->removeFromParent();
    adScreenRoot.reset();
    adProgressBar.reset();
    if (engine::Menu* menu = adMenu.get()) menu->setEnabled(true);
}

void loadAd::returnFromAD(engine::Node*, engine::ValueDictionary*) {
    engine::logLine(kLogReturnFromAd);
}

void loadAd::onCloseReturn(engine::Node*, engine::ValueDictionary*) {
    engine::logLine(kLogOnCloseReturn);
    // The screen closes once: a late or repeated answer finds it gone.
    if (adClosed || !adScreenRoot.alive()) return;
    if (engine::ProgressBar* bar = adProgressBar.get()) bar->stopAllActions();
    setSceneScale(adHostLayer.get());
    ctx().settings.setBool(keys::kIsOnLoading, false);
    removeScreen();
}

/*
 * Asks the Java part for a banner and shrinks a layer vertically to leave room for it. Two stored
 * values steer the flow: the banner height and the "scaleY" flag, which says that a height has
 * been reported. While the flag is unset, loadBannerAd and setSceneScale can only send a request
 * through setScale. storeBannerHeight later fills in both values, and the next setSceneScale call
 * does the squeeze. stretchBack undoes it.
 */
#include "game/framework/load_banner.h"

#include "engine/base/log.h"
#include "engine/base/value.h"
#include "engine/context_services.h"
#include "game/bridge/ndk_helper.h"
#include "game/bridge/send_message.h"
#include "game/framework/settings_keys.h"

namespace {
constexpr const char* kLoadAdMobBanner = "loadAdMobBanner";
constexpr const char* kShowAd = "showAd";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kBannerGroup = "bannerSel";
constexpr const char* kReturnFromBanner = "returnFromBanner";
constexpr const char* kBundleIdKey = "bundleid";
constexpr const char* kBundleIdValue = "loadADMob";

constexpr const char* kLogAdSize = "ad size form java %f";
constexpr const char* kLogSceneHeight = "device scene height %d";
constexpr const char* kLogSceneScale = "scale of scene %f";
constexpr const char* kLogBreaked = "breaked here";
constexpr const char* kLogBannerTooTall = "banner height %d not below scene height %d: no squeeze";
}  // namespace

loadBanner::loadBanner(engine::Context& ctx) : ctx_(ctx) {
    setContext(ctx);
    // The handler is static and gets its context as an argument, so it stays valid after this
    // screen is destroyed, and setting it again from the next screen changes nothing.
    NDKHelper::setBannerHeightHandler(&loadBanner::storeBannerHeight);
}

loadBanner::~loadBanner() {
    bannerLayer.reset();
}

void loadBanner::loadBannerAd(engine::Layer* layer) {
    if (!keys::read(ctx().settings, keys::kScaleY)) {
        bannerLayer = layer;
        setScale();
    } else {
        setSceneScale(layer);
    }
}

void loadBanner::setSceneScale(engine::Layer* layer) {
    engine::Context& rt = ctx();
    bool scaleKnown = keys::read(rt.settings, keys::kScaleY);
    bool allowed = keys::read(rt.settings, keys::kBannerAllowed);
    // Without a reported height there is nothing to compute, so the layer keeps its scale. The
    // answer to the request does not squeeze it either; that takes another call once the flag is
    // set.
    if (!scaleKnown) {
        if (allowed) {
            bannerLayer = layer;
            setScale();
        }
        return;
    }

    // Sent ahead of the height checks, so the banner is shown even when no squeeze follows or
    // `layer` is null.
    SendMessageWithParams(kShowAd);
    int sceneHeight = static_cast<int>(rt.view.scaleY() * rt.view.designSize().height);
    int banner = keys::read(rt.settings, keys::kAdData);
    float bannerHeight = static_cast<float>(banner);
    engine::logLine(kLogAdSize, static_cast<double>(bannerHeight));
    engine::logLine(kLogSceneHeight, sceneHeight);

    // No usable height on either side means no squeeze; a banner as tall as
    // the scene would give a zero or negative scale and turn it inside out.
    float scale = 1.0f;
    if (sceneHeight > 0 && banner > 0) {
        if (banner >= sceneHeight) {
            engine::logLine(kLogBannerTooTall, banner, sceneHeight);
            return;
        }
        // A banner of 96 on a scene height of 960 gives 1 - 0.1 = 0.9.
        scale = 1.0f - bannerHeight / static_cast<float>(sceneHeight);
    }
    engine::logLine(kLogSceneScale, static_cast<double>(scale));
    if (!layer) return;
    layer->setAnchor({0, 0});
    // The scale is set, not multiplied, so repeated calls with the same banner do not add up.
    layer->setScaleY(scale);
}

// Changes no scale itself: it sends the request and registers the selector for the answer. It
// reads bannerLayer, so callers set that first.
void loadBanner::setScale() {
    auto params = engine::make<engine::ValueDictionary>();
    params->set(kBundleIdKey, engine::make<engine::ValueString>(kBundleIdValue));
    SendMessageWithParams(kLoadAdMobBanner, params);

    // Emptying the group first leaves a single banner selector, aimed at the latest target.
    NDKHelper::RemoveSelectorsInGroup(kBannerGroup);
    // The selector is ours; its target is the layer of the latest request when
    // that layer is a screen of the chain, else this screen.
    auto* target = dynamic_cast<loadBanner*>(bannerLayer.get());
    NDKHelper::AddSelector(kBannerGroup, kReturnFromBanner, &loadBanner::returnFromBanner,
                           target ? target : this);
}

void loadBanner::stretchBack(engine::Layer* layer) {
    if (layer) layer->setScaleY(1.0f);
}

// Nothing to do on this answer: the height comes in through storeBannerHeight.
void loadBanner::returnFromBanner(engine::Node*, engine::ValueDictionary*) {}

void loadBanner::storeBannerHeight(engine::Context& ctx, int height) {
    ctx.settings.setInt(keys::kAdData, height);
    // Set together with the height, because setSceneScale takes this flag as the sign that kAdData
    // can be used.
    ctx.settings.setBool(keys::kScaleY, true);

    int sceneHeight = static_cast<int>(ctx.view.scaleY() * ctx.view.designSize().height);
    // A zero scene height would divide by zero; report it as no squeeze.
    float scale = sceneHeight > 0
                      ? 1.0f - static_cast<float>(height) / static_cast<float>(sceneHeight)
                      : 1.0f;
    engine::logLine(kLogAdSize, static_cast<double>(height));
    engine::logLine(kLogSceneHeight, sceneHeight);
    engine::logLine(kLogSceneScale, static_cast<double>(scale));
    // The banner stays hidden until a setSceneScale call shows it along with the squeeze.
    SendMessageWithParams(kHideAd);
    engine::logLine(kLogBreaked);
}

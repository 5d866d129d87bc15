/*
 * Assembles the ad loading picture in two steps: createRoot makes the bare root sprite, and build
 * hangs the other pieces on it and starts their motion. build takes the context from the root, so
 * createRoot must come first. The badge and title are children of the text panel and move with it,
 * while the strip, bar and sparkle sit on the root. The raw pointers kept for the caller are valid
 * only as long as the root's tree holds those nodes.
 */
#include "game/framework/ad_loading_screen.h"

#include "engine/actions/action.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/progress_bar.h"

namespace {
constexpr const char* kBackground = "Adloading/bg.png";
constexpr const char* kTextPanel = "Adloading/textBg.png";
constexpr const char* kBadge = "Adloading/pub.png";
constexpr const char* kTitle = "Adloading/title.png";
constexpr const char* kStrip = "Adloading/strip.png";
constexpr const char* kBar = "Adloading/bar.png";
constexpr const char* kSparkle = "Adloading/title.plist";

// Node names, so scripts and dumps can find the pieces.
constexpr const char* kRootName = "adLoadingScreen";
constexpr const char* kInnerName = "adLoadingBg";
constexpr const char* kTextPanelName = "adTextPanel";
constexpr const char* kBadgeName = "adBadge";
constexpr const char* kTitleName = "adTitle";
constexpr const char* kStripName = "adStrip";
constexpr const char* kBarName = "adProgressBar";
constexpr const char* kSparkleName = "adTitleSparkle";

constexpr engine::Vec2 kCentre{0.5f, 0.5f};
}  // namespace

AdLoadingScreen AdLoadingScreen::createRoot(engine::Context& ctx) {
    AdLoadingScreen screen;
    screen.root = engine::Sprite::create(ctx, kBackground);
    screen.root->setName(kRootName);
    screen.root->setPosition(0, 0);
    screen.root->setAnchor({0, 0});
    return screen;
}

void AdLoadingScreen::build(engine::Size visible) {
    using namespace engine;
    Context& ctx = *root->context();
    const float w = visible.width, h = visible.height;
    // Offsets are shares of the visible height from the centre. For 960 x 640 the strip lands at
    // (480, 320 - 217.6 = 102.4) and the panel at (480, 320 + 83.2 = 403.2).
    const Vec2 stripPoint{0.5f * w, 0.5f * h - h * 34 / 100};
    const Vec2 panelPoint{0.5f * w, 0.5f * h + h * 13 / 100};

    Ref<Sprite> inner = Sprite::create(ctx, kBackground);
    inner->setAnchor(kCentre);
    inner->setPosition(0.5f * w, 0.5f * h);
    // A portrait area turns the background by a quarter so that its long side follows the height.
    if (w < h) inner->setRotation(90);
    root->addChild(inner, 1, kInnerName);

    Ref<Sprite> panel = Sprite::create(ctx, kTextPanel);
    panel->setAnchor(kCentre);
    panel->setPosition(panelPoint);
    root->addChild(panel, 2, kTextPanelName);
    textPanel = panel;
    const Size ps = panel->size();

    Ref<Sprite> badge = Sprite::create(ctx, kBadge);
    badge->setAnchor(kCentre);
    // Measured in the panel's own space: a panel 200 high puts the badge at 100 + 51.4 = 151.4 and
    // the title at 100 - 7.4 = 92.6.
    badge->setPosition(0.5f * ps.width, 0.5f * ps.height + ps.height * 25.7f / 100);
    panel->addChild(badge, 2, kBadgeName);

    Ref<Sprite> titleSprite = Sprite::create(ctx, kTitle);
    titleSprite->setAnchor(kCentre);
    titleSprite->setPosition(0.5f * ps.width, 0.5f * ps.height - ps.height * 3.7f / 100);
    panel->addChild(titleSprite, 2, kTitleName);
    title = titleSprite;

    Ref<Sprite> strip = Sprite::create(ctx, kStrip);
    strip->setAnchor(kCentre);
    strip->setPosition(stripPoint);
    root->addChild(strip, 3, kStripName);

    Ref<ProgressBar> bar = ProgressBar::create(ctx, kBar);
    bar->setAnchor(kCentre);
    // Shares the strip's point but has the lower z-order, 2 against 3, so the strip is drawn over
    // the bar.
    bar->setPosition(stripPoint);
    // The fill starts at the left edge and changes in width only, from 0 percent.
    bar->setMidpoint({0, 0.5f});
    bar->setChangeRate({1, 0});
    bar->setPercentage(0);
    root->addChild(bar, 2, kBarName);
    progressBar = bar;

    Ref<ParticleEmitter> emitter = ParticleEmitter::create(ctx, kSparkle);
    // The emitter is the panel's sibling under the root, so the panel's position can be used
    // unconverted.
    emitter->setPosition(panel->position());
    root->addChild(emitter, 2, kSparkleName);
    emitter->restart();
    sparkle = emitter;

    // The title bobs up and down and sways sideways, forever.
    title->runAction(
        act::forever(act::sequence({act::moveBy(1, {0, 10}), act::moveBy(1, {0, -10})})));
    // Runs beside the bobbing, with a cycle of 4.2 s against 2 s. Both use relative moves that
    // cancel out, so the title does not drift.
    title->runAction(
        act::forever(act::sequence({act::moveBy(2.1, {5, 0}), act::moveBy(2.1, {-5, 0})})));
}

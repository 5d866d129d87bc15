/*
 * Stands between a link and the system: openGuarded either opens the address at once or puts a
 * modal layer on the host's scene that keeps the address until a digit is chosen. Touches and the
 * back key all end in finish, which acts once, removes the layer and opens the address only for
 * the right digit. The scene owns the layer, while a weak global lets other code find it. Since a
 * new request first gives up the old one, a single check is up at a time.
 */
#include "game/promotion/parental_gate.h"

#include <string>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context_services.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/framework/settings_keys.h"
#include "game/promotion/promo_links.h"

namespace {
constexpr const char* kShadePicture = "promotion/gate/shade.png";
constexpr const char* kPanelPicture = "promotion/gate/panel.png";
constexpr const char* kTitlePicture = "promotion/gate/title.png";
constexpr const char* kClosePicture = "promotion/gate/close.png";
constexpr const char* kQuestionPrefix = "promotion/gate/ask";  // + digit + ".png"
constexpr const char* kDigitPrefix = "promotion/gate/digit";   // + digit + ".png"
constexpr const char* kLogNoScreen = "link not opened: no screen for the grown-ups' check";

constexpr int kGateZ = 1000;
constexpr float kGateGlobalZ = 50;  // its listener comes before every screen's and dialog's
constexpr uint8_t kShadeOpacity = 170;
constexpr engine::Vec2 kPanelAt{480, 320};
constexpr engine::Vec2 kTitleAt{480, 490};
constexpr engine::Vec2 kQuestionAt{480, 410};
constexpr engine::Vec2 kCloseAt{760, 500};
constexpr float kDigitsY = 260;
constexpr float kDigitSpacing = 140;

// Weak, so it never keeps a check alive after its scene drops it.
engine::Weak<ParentalGate> gCurrent;

const char* purposeName(ParentalGate::Purpose purpose) {
    return purpose == ParentalGate::Purpose::Privacy ? "privacy" : "store";
}

void reportGate(const char* state, ParentalGate::Purpose purpose) {
    engine::trace::report("gate", {{"state", state}, {"for", purposeName(purpose)}});
}

engine::Scene* sceneOf(engine::Context& ctx, engine::Node* node) {
    while (node && node->parent()) node = node->parent();
    // A host outside any scene climbs to a root that is not a Scene, and a null node fails the
    // cast as well; both fall back to the running scene.
    if (auto* scene = dynamic_cast<engine::Scene*>(node)) return scene;
    return ctx.stage.running();
}

engine::Sprite* addSprite(engine::Node* parent, const std::string& picture, const char* name,
                          engine::Vec2 at) {
    engine::Ref<engine::Sprite> sprite = engine::Sprite::create(*parent->context(), picture);
    sprite->setPosition(at);
    parent->addChild(sprite, 0, name);
    // The raw pointer stays valid while the parent holds the sprite as its child.
    return sprite.get();
}
}  // namespace

bool ParentalGate::enabled(engine::Context& ctx) {
    return keys::read(ctx.settings, keys::kParentalGate);
}

ParentalGate* ParentalGate::current() {
    ParentalGate* gate = gCurrent.get();
    // A check that is finished or no longer running counts as none, even if the object still
    // exists.
    return gate && gate->running() && !gate->finished_ ? gate : nullptr;
}

void ParentalGate::openGuarded(engine::Node* host, Purpose purpose, const std::string& url) {
    engine::Context* engine = host ? host->context() : nullptr;
    // Without a context there are neither settings to consult nor a way to open the address, so
    // the link is dropped with a log line.
    if (!engine) {
        engine::logLine(kLogNoScreen);
        return;
    }
    engine::Context& ctx = *engine;
    if (!enabled(ctx)) {
        ctx.openUrl(url);
        return;
    }
    if (ParentalGate* old = current()) old->finish(false);
    engine::Scene* scene = sceneOf(ctx, host);
    engine::Ref<ParentalGate> gate = engine::make<ParentalGate>();
    // init draws digits and registers listeners through the context before the layer joins a
    // scene, so it has to be set by hand first.
    gate->setContext(ctx);
    // When the check cannot be shown the link stays closed instead of opening unchecked.
    if (!scene || !gate->init(purpose, url)) {
        engine::logLine(kLogNoScreen);
        return;
    }
    scene->addChild(gate, kGateZ, "parentalGate");
    gCurrent = gate.get();
    reportGate("shown", purpose);
}

bool ParentalGate::init(Purpose purpose, std::string url) {
    if (!initLayer()) return false;
    purpose_ = purpose;
    url_ = std::move(url);
    setGlobalZ(kGateGlobalZ);

    // One asked digit and three others, all different, in a shuffled order.
    engine::Random& random = context()->random;
    asked_ = random.range(0, 9);
    digits_[0] = asked_;
    for (size_t i = 1; i < digits_.size(); ++i) {
        int d;
        bool taken;
        // Draws again until the digit is new: after 4, a second 4 is thrown away and a 7 is kept.
        // At most three digits are taken, so the loop soon finds a free one.
        do {
            d = random.range(0, 9);
            taken = false;
            for (size_t k = 0; k < i; ++k) taken = taken || digits_[k] == d;
        } while (taken);
        digits_[i] = d;
    }
    // Swaps each place, from the last down, with a random one at or before it. Without this the
    // asked digit would always stand leftmost.
    for (size_t i = digits_.size() - 1; i > 0; --i)
        std::swap(digits_[i], digits_[size_t(random.range(0, int(i)))]);

    engine::Sprite* shade = addSprite(this, kShadePicture, "gateShade", kPanelAt);
    shade->setOpacity(kShadeOpacity);
    addSprite(this, kPanelPicture, "gatePanel", kPanelAt);
    addSprite(this, kTitlePicture, "gateTitle", kTitleAt);
    addSprite(this, kQuestionPrefix + std::to_string(asked_) + ".png", "gateQuestion", kQuestionAt);
    close_ = addSprite(this, kClosePicture, "gateClose", kCloseAt);
    for (size_t i = 0; i < digits_.size(); ++i) {
        // Centres four digits on the panel: with 480 and a spacing of 140 they stand at x 270,
        // 410, 550 and 690.
        const float x = kPanelAt.x + (float(i) - 1.5f) * kDigitSpacing;
        const std::string name = "gateDigit_" + std::to_string(digits_[i]);
        // Sprite i must show digits_[i], because touchBegan judges a tap by that shared index; the
        // shuffle therefore has to be done by now.
        digitSprites_[i] = addSprite(this, kDigitPrefix + std::to_string(digits_[i]) + ".png",
                                     name.c_str(), {x, kDigitsY});
    }

    // Every touch is the check's while it is up.
    touchListener_ = engine::make<engine::TouchListener>();
    touchListener_->swallow = true;
    touchListener_->onBegan = [this](engine::Touch& t) { return touchBegan(t); };
    context()->dispatcher.add(touchListener_, this);
    keyListener_ = engine::make<engine::KeyListener>();
    keyListener_->onReleased = [this](engine::KeyCode key) { keyReleased(key); };
    context()->dispatcher.add(keyListener_, this);
    return true;
}

bool ParentalGate::touchBegan(engine::Touch& touch) {
    if (finished_) return false;
    // The sprites are direct children, so their boxes are in this layer's coordinates.
    const engine::Vec2 point = toNodeSpace(touch.location);
    if (close_->boundingBox().contains(point)) {
        finish(false);
        return true;
    }
    for (size_t i = 0; i < digitSprites_.size(); ++i) {
        if (digitSprites_[i]->boundingBox().contains(point)) {
            // Any digit ends the check; a wrong one gives up and offers no second try.
            finish(digits_[i] == asked_);
            return true;
        }
    }
    // Claims taps that hit nothing, so with swallow set they do not reach the screen below.
    return true;
}

void ParentalGate::keyReleased(engine::KeyCode key) {
    if (!finished_ && promo::isBackKey(key)) finish(false);
}

void ParentalGate::finish(bool passed) {
    if (finished_) return;
    // Set before anything else, so a tap and a back key that both arrive cannot open the link
    // twice.
    finished_ = true;
    reportGate(passed ? "passed" : "cancelled", purpose_);
    const std::string url = url_;
    // Leaving the parent may drop the last reference; this one keeps the object alive for the line
    // that opens the address.
    engine::Ref<ParentalGate> keep(this);
    context()->dispatcher.remove(touchListener_);
    removeFromParent();
    if (passed) context()->openUrl(url);
}

/*
 * Shows the popup over a finished level and turns its three buttons into scene changes. init()
 * builds the popup with its buttons dead, showLevel() plays the entrance and makes them live
 * through `touchEnabled`, and touchBegan() tests home, replay and next in that order. Replay and
 * next go through canStartLevel() first, which runSceneNumber() asks again before it changes the
 * scene.
 */
#include "game/menus/level_up.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"
#include "engine/context_services.h"
#include "engine/scene/sprite.h"
#include "game/framework/level_registry.h"
#include "game/framework/screen.h"
#include "game/menus/level_selection.h"

namespace {
constexpr const char* kPopupFile = "levelUpMenu.csb";
constexpr const char* kNumberPictureFolder = "levelupNumebrs/";
constexpr const char* kCongratulationSound = "congratulation.mp3";
constexpr const char* kClickSound = "sounds/selection.mp3";
constexpr engine::Vec2 kPopupPosition{480, 320};
constexpr int kPopupZ = 15;
constexpr float kPopupGlobalZ = 10;  // drawn above everything of the level
constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 10;
}  // namespace

engine::Ref<LevelUp> LevelUp::createLevelUp(engine::Context& ctx, engine::Menu* menu,
                                            engine::Layer* layer, int level) {
    return create(ctx, menu, layer, level);
}

engine::Ref<LevelUp> LevelUp::create(engine::Context& ctx, engine::Menu* menu, engine::Layer* layer,
                                     int level) {
    return createScreen<LevelUp>(ctx, menu, layer, level);
}

LevelUp::~LevelUp() = default;

bool LevelUp::init(engine::Menu* menu, engine::Layer* layer, int level) {
    if (!initLayer()) return false;
    // Kept as a weak reference, so the popup does not hold the level under it alive.
    hostLayer = layer;
    levelNumber = level;

    touchListener_ = engine::make<engine::TouchListener>();
    touchListener_->swallow = true;
    touchListener_->onBegan = [this](engine::Touch& t) { return touchBegan(t); };
    ctx().dispatcher.add(touchListener_, this);
    // touchBegan() ignores every touch until showLevel() sets this, so the popup must be shown,
    // not just added, before its buttons respond.
    touchEnabled = false;

    engine::Ref<engine::Node> root = engine::loadSceneFile(ctx(), kPopupFile);
    // A null menu is allowed and simply leaves nothing to hide.
    if (menu) {
        menu->setEnabled(false);
        menu->setVisible(false);
    }
    root->setPosition(kPopupPosition);
    root->setAnchor({0.5f, 0.5f});
    root->setScale(1.0f);
    addChild(root, kPopupZ);
    root->setGlobalZ(kPopupGlobalZ);
    popupRoot = root.get();
    popupTimeline = attachTimeline(popupRoot, kPopupFile);

    background = popupRoot->child("bg");
    homeNode = background->child("home");
    nextNode = background->child("next");
    refreshNode = background->child("refresh");
    // The picture is chosen by number: level 7 loads 7.png from the number folder. Without a
    // "levelNo" sprite this is skipped.
    if (auto* number = background->childAs<engine::Sprite>("levelNo"))
        number->setTexture(kNumberPictureFolder + std::to_string(level) + ".png");

    // The emitters are named from 1 but stored from 0. They are stopped here so that no stars
    // appear before showLevel() restarts them; a missing one stays null, which is why each use
    // tests the pointer.
    for (int i = 0; i < 3; ++i) {
        particleStars[i] =
            background->childAs<engine::ParticleEmitter>("particleStar" + std::to_string(i + 1));
        if (particleStars[i]) particleStars[i]->stop();
    }
    return true;
}

void LevelUp::showLevel() {
    using namespace engine::act;
    runAction(sequence({
        call([this] {
            playEffect(kCongratulationSound);
            popupTimeline->play("enter", false);
        }),
        wait(0),
        call([this] {
            touchEnabled = true;
            // Gives 1 or 2: a random 8 makes n = 1, a random 7 makes n = 2. The same n picks
            // "star1" or "star2" and decides whether the second emitter fires.
            const int n = 1 + int(ctx().random.next() % 2);
            popupTimeline->play("star" + std::to_string(n), false);
            runAction(sequence({
                wait(0),
                call([this] {
                    if (particleStars[0]) particleStars[0]->restart();
                }),
                wait(0),
                call([this, n] {
                    // `n` is captured by value because this step runs after the enclosing
                    // function, and its local, are gone.
                    if (n == 2 && particleStars[1]) particleStars[1]->restart();
                }),
            }));
        }),
    }));
}

// The range is tested first, so a number outside 1 to 10 never reaches the registry. On level 10
// the next button asks for 11 and gets false.
bool LevelUp::canStartLevel(int n) const {
    if (n < kFirstLevel || n > kLastLevel) return false;
    return canChangeScene() && levels::checkBuilt(n);
}

void LevelUp::runSceneNumber(int n) {
    // Checked again here because this method is public and can be called without going through
    // touchBegan().
    if (!canStartLevel(n)) return;
    runScene(levels::createScene(ctx(), n));
}

bool LevelUp::touchBegan(engine::Touch& touch) {
    if (!touchEnabled) return false;
    // The buttons are children of `background`, and a bounding box is given in the parent's space,
    // so the touch is converted to that space once for all three.
    const engine::Vec2 point = background->toNodeSpace(touch.location);
    playEffect(kClickSound);
    // A null or placeholder node never counts as hit, whatever box it would report, so a button
    // absent from the scene file is simply dead.
    auto hit = [point](const engine::Node* node) {
        return node && !node->isPlaceholder() && node->boundingBox().contains(point);
    };
    // Each button is checked before anything is torn down, so a refused change
    // (a level not built, no level after 10) leaves the popup working.
    if (hit(homeNode)) {
        if (!canChangeScene()) return false;
        // The dispatcher belongs to the context, not to this popup, so this also drops listeners
        // that other layers added to it.
        ctx().dispatcher.removeAll();
        runNewScene(&GamePlaySceneSelection::createScene);
    } else if (hit(refreshNode)) {
        if (!canStartLevel(levelNumber)) return false;
        ctx().dispatcher.removeAll();
        runSceneNumber(levelNumber);
    } else if (hit(nextNode)) {
        if (!canStartLevel(levelNumber + 1)) return false;
        ctx().dispatcher.removeAll();
        runSceneNumber(levelNumber + 1);
    }
    return false;  // never claimed: a miss reaches the level below
}

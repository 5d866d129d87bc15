/*
 * Runs the parts that levels have in common from one table row, picked by level number. init() has
 * to succeed first: it rejects a number without a row and loads the scene file in which
 * LoadButton() later finds the hand pointers. Touches then go through touchBegan(), which tries
 * the bar buttons before the level's own hook. The flag leaving_ ties the rest together: goHome()
 * and goNext() set it once a change is accepted, and from then on touches, guarded steps, the
 * intro and the level-up popup do nothing.
 */
#include "game/levels/level_scene.h"

#include <string>

#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "game/app/screen_registry.h"
#include "game/framework/level_registry.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/menus/level_up.h"
#include "game/promotion/exit_menu.h"

using engine::Vec2;

namespace {

constexpr const char* kSelectionScreen = "GamePlaySceneSelection";
constexpr const char* kSelectionSound = "sounds/selection.mp3";
constexpr const char* kHomePicture = "home.png";
constexpr const char* kNextPicture = "next.png";
constexpr const char* kCameraPicture = "camera.png";
constexpr const char* kFramePicture = "frame.png";
constexpr const char* kTouchTrailFile = "particles/tinyExp.plist";
constexpr const char* kDressFile = "particles/dressExp.plist";
constexpr const char* kCompletionFile = "CompletionEffect.csb";
constexpr const char* kHandPointerNode = "HandPointer";
constexpr const char* kHandPointer2Node = "HandPointer2";
constexpr const char* kHandAnimation = "HandAni";
constexpr const char* kStarPrefix = "Star";
constexpr const char* kNoSelectionLog = "level selection not built";

constexpr Vec2 kCentre{480, 320};
constexpr Vec2 kDressParticlePosition{510, 50};
// Draw order in the layer: scene file 0, buttons 1, explosion and completion effect 5, touch trail
// and dress emitter 6, photo frame and level-up popup 20.
constexpr int kZButton = 1;
constexpr int kZParticle = 5;
constexpr int kZTouchParticle = 6;
constexpr int kZTop = 20;
// Going home from level 10 stores 0 as the hand pointer position; the other levels store their own
// number.
constexpr int kLevelTenHandPosition = 0;
constexpr double kStarInterval = 1.0;

using End = LevelLayout::End;
constexpr const char* kExplosion = "particles/explosion.plist";
constexpr const char* kEndScene = "particles/endScene.plist";
constexpr const char* kHand1 = "HandAni1.csb";
constexpr const char* kHand2 = "HandAni2.csb";
// In a row's next or camera place this means the level has no such button. Rows 4 and 5 must give
// both positions, because LoadButton() reads them there without a test.
constexpr std::optional<Vec2> kNone = std::nullopt;

// The skeleton's values for the ten levels (level 8 builds its own content,
// so it has no scene file here).
// clang-format off
const LevelLayout kLayouts[] = {
    {1, "GamePlaySceneBreakFastMaking", "BreakFastMaking.csb", "sounds/Breakfaststart.mp3",
     Vec2{210, 40}, kNone, {60, 40}, {130, 40}, kHand1, nullptr, kExplosion, true, true,
     End::LevelUp},
    {2, "GamePlaySceneKitchenCleaning", "KitchenCleaning.csb", "sounds/kitchcleaningstart.mp3",
     Vec2{920, 410}, kNone, {920, 550}, {920, 480}, kHand1, nullptr, kExplosion, true, true,
     End::LevelUp},
    {3, "GamePlaySceneTwinSpa", "TwinSpa.csb", "sounds/spastart.mp3", Vec2{900, 400}, kNone,
     {900, 550}, {900, 470}, kHand1, nullptr, kExplosion, true, true, End::LevelUp},
    {4, "GamePlayScenceDressUp", "DressUp.csb", "sounds/DressUpstart.mp3", Vec2{920, 50},
     Vec2{840, 50}, {680, 50}, {760, 50}, nullptr, nullptr, kExplosion, true, false, End::None},
    {5, "GamePlaySceneMakeUp", "MakeUp.csb", "sounds/MakeUpstart.mp3", Vec2{920, 310},
     Vec2{920, 390}, {920, 550}, {920, 470}, nullptr, nullptr, kExplosion, true, false, End::None},
    {6, "GamePlaySceneCarInside", "Carinside.csb", "sounds/Carinsidestart.mp3", Vec2{50, 30},
     kNone, {50, 230}, {50, 140}, kHand1, nullptr, kExplosion, true, true, End::LevelUp},
    {7, "GamePlaySceneShopping", "ShoppingScne.csb", "sounds/Shoppingstart.mp3", Vec2{910, 550},
     kNone, {730, 550}, {820, 550}, kHand1, kHand2, kExplosion, true, true, End::LevelUp},
    {8, "GamePlayScenePicnic", nullptr, "sounds/picnic-fun/speaking/start.mp3", Vec2{40, 410},
     kNone, {40, 550}, {40, 480}, nullptr, nullptr, kExplosion, false, false, End::LevelUp},
    {9, "GamePlayScenePainting", "PaintingScene.csb", "sounds/Picnicstart.mp3", Vec2{210, 40},
     kNone, {30, 40}, {120, 40}, kHand2, nullptr, kExplosion, true, true, End::LevelUp},
    {10, "GamePlaySceneBeachParty", "BeachScene.csb", "sounds/beachstart.mp3", kNone,
     Vec2{200, 40}, {30, 40}, {110, 40}, kHand2, nullptr, kEndScene, true, true, End::EndMenu},
};
// clang-format on

engine::Sprite* addButton(engine::Layer* layer, const char* picture, const char* name, Vec2 at) {
    engine::Ref<engine::Sprite> button = engine::Sprite::create(*layer->context(), picture);
    button->setPosition(at);
    layer->addChild(button, kZButton, name);
    // The plain pointer outlives the local reference because the layer now holds the child; it is
    // good only while the button stays in the tree.
    return button.get();
}

engine::ParticleEmitter* addEmitter(engine::Layer* layer, const char* file, const char* name,
                                    Vec2 at, int z) {
    engine::Ref<engine::ParticleEmitter> emitter =
        engine::ParticleEmitter::create(*layer->context(), file);
    emitter->setPosition(at);
    layer->addChild(emitter, z, name);
    // Stopped at once so that nothing shows until someone calls restart().
    emitter->stop();
    return emitter.get();
}

}  // namespace

// Searches by the number field, so the order of the rows does not matter. The result points into
// the static table and is not to be freed; null makes init() fail.
const LevelLayout* levelLayout(int number) {
    for (const LevelLayout& row : kLayouts)
        if (row.number == number) return &row;
    return nullptr;
}

// Names keep the flag's own index, so unset flags leave gaps: group "plate", first 1 and flags
// {true, false, true} add "plate1" and "plate3".
void PlayState::add(std::vector<std::string>& to, const char* group, std::span<const bool> flags,
                    int first) {
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i]) to.push_back(group + std::to_string(first + int(i)));
}

void PlayState::add(std::vector<std::string>& to, const char* group, bool flag) {
    if (flag) to.push_back(group);
}

// layout_ is null for a number without a row. layout() and LoadButton() dereference it unchecked,
// so use them only after init() has returned true.
LevelScene::LevelScene(engine::Context& ctx, int number)
    : loadAd(ctx), number_(number), layout_(levelLayout(number)) {}

LevelScene::~LevelScene() = default;

bool LevelScene::init(engine::PhysicsWorld* world) {
    if (!layout_ || !initLayer()) return false;
    // Must come before the scene file is loaded, or it would throw out textures this level has
    // just cached.
    ctx().textures.removeAll();
    leaving_ = false;
    levelUpOpened_ = false;
    setPhyWorld(world);

    engine::Ref<engine::ContactListener> contact = engine::make<engine::ContactListener>();
    // Begin and pre-solve answer false and post-solve does nothing, so the skeleton itself reacts
    // to no contact.
    contact->onBegin = [](engine::PhysicsContact&) { return false; };
    contact->onPreSolve = [](engine::PhysicsContact&) { return false; };
    contact->onPostSolve = [](engine::PhysicsContact&) {};
    ctx().dispatcher.add(contact, this);

    addIdleAccelerationListener(this);
    engine::Ref<engine::TouchListener> touch =
        addSwallowingTouchListener(this, [this](engine::Touch& t) { return touchBegan(t); });
    touch->onMoved = [this](engine::Touch& t) { touchMoved(t); };
    touch->onEnded = [this](engine::Touch& t) { touchEnded(t); };
    // A cancelled touch takes the path of a lifted finger, so a level needs only one place to let
    // go of what it holds.
    touch->onCancelled = [this](engine::Touch& t) { touchEnded(t); };

    // Without a scene file (level 8) sceneRoot stays null, which is why the hand pointer blocks in
    // LoadButton() test it.
    if (layout_->sceneFile) {
        sceneRoot = addCentredSceneFile(this, layout_->sceneFile, 0);
        sceneTimeline = attachTimeline(sceneRoot, layout_->sceneFile);
    }
    return true;
}

void LevelScene::setPhyWorld(engine::PhysicsWorld* world) {
    physicsWorld = world;
    addEdgeBox(this, world, ctx().view.visibleSize());
}

// Call it once per level: each call adds new buttons, emitters and a frame and overwrites the
// pointers to the earlier ones.
void LevelScene::LoadButton() {
    const LevelLayout& row = *layout_;
    // Levels 4 and 5: camera, next, home; the others: next (camera in level 10), home.
    if (row.number == 4 || row.number == 5) {
        cameraButton = addButton(this, kCameraPicture, "cameraButton", *row.camera);
        nextButton = addButton(this, kNextPicture, "nextButton", *row.next);
    } else if (row.next) {
        nextButton = addButton(this, kNextPicture, "nextButton", *row.next);
    } else if (row.camera) {
        cameraButton = addButton(this, kCameraPicture, "cameraButton", *row.camera);
    }
    homeButton = addButton(this, kHomePicture, "homeButton", row.home);
    addSoundButton(row.sound, this);

    // A level that made its own pointer in init (level 9) keeps it.
    if (row.handFile && !handPointer && sceneRoot) {
        handPointer = sceneRoot->child(kHandPointerNode);
        handTimeline = attachTimeline(handPointer, row.handFile);
        handPointer->setVisible(false);
        // The animation loops even while the pointer is hidden, so showHand() only has to switch
        // visibility.
        handTimeline->play(kHandAnimation, true);
    }
    // showHand(), hideHand() and moveHand() act on the first pointer only; the second is left to
    // the level.
    if (row.hand2File && !handPointer2 && sceneRoot) {
        handPointer2 = sceneRoot->child(kHandPointer2Node);
        handTimeline2 = attachTimeline(handPointer2, row.hand2File);
        handPointer2->setVisible(false);
        handTimeline2->play(kHandAnimation, true);
    }

    explosionParticle =
        addEmitter(this, row.explosionFile, "explosionParticle", kCentre, kZParticle);
    touchParticle = addEmitter(this, kTouchTrailFile, "touchParticle", kCentre, kZTouchParticle);
    if (row.dressParticle)
        dressParticle =
            addEmitter(this, kDressFile, "dressParticle", kDressParticlePosition, kZTouchParticle);

    engine::Ref<engine::Sprite> frame = engine::Sprite::create(ctx(), kFramePicture);
    // With the anchor in the lower left corner, position (0, 0) lines the picture up with the
    // layer's origin.
    frame->setAnchor({0, 0});
    frame->setPosition(0, 0);
    frame->setVisible(false);
    addChild(frame, kZTop, "photoFrame");
    photoFrame = frame.get();

    if (row.completionEffect) {
        completionEffect =
            addCentredSceneFile(this, kCompletionFile, kZParticle, "completionEffect");
        for (size_t i = 0; i < completionStars.size(); ++i) {
            std::string name = kStarPrefix + std::to_string(i + 1);
            // Index 0 looks up "Star1" and index 4 "Star5". A star the file lacks stays null and
            // is skipped here and in ExplosionParticalPlay().
            completionStars[i] = completionEffect->childAs<engine::ParticleEmitter>(name);
            if (completionStars[i]) completionStars[i]->stop();
        }
    }

    loadInterAd(this, nullptr);
}

// Star 1 starts at once and each later one a second after the one before, so star 5 starts after 4
// seconds. A missing star keeps its wait, so the others hold their times.
void LevelScene::ExplosionParticalPlay() {
    engine::ActionList steps;
    for (size_t i = 0; i < completionStars.size(); ++i) {
        if (i > 0) steps.push_back(engine::act::wait(kStarInterval));
        // The call runs seconds later, when the star may be gone; the weak handle then gives null
        // and the step does nothing.
        engine::Weak<engine::ParticleEmitter> star(completionStars[i]);
        steps.push_back(engine::act::call([star] {
            if (auto* s = star.get()) s->restart();
        }));
    }
    runSteps(std::move(steps));
}

PlayState LevelScene::playState() const {
    PlayState state;
    // The same test as in touchBegan(), so the button is listed exactly when a tap on it would be
    // answered.
    PlayState::add(state.armed, "cameraButton", cameraButton && cameraAllowed());
    reportState(state);
    return state;
}

void LevelScene::onEnter() {
    addBlackEntry(this);
    // The exit dialog on the back key (dress-up keeps it low, at z-order 1).
    if (engine::Ref<exitMenu> dialog = exitMenu::createExitMenu(ctx(), nullptr, this)) {
        addChild(dialog, number_ == 4 ? 1 : 100, "exitDialog");
        exitDialog = dialog.get();
    }
    loadAd::onEnter();
}

void LevelScene::onReady() {
    loadAd::onReady();
    // A level already on its way out plays neither start sound nor intro.
    if (leaving_) return;
    playEffect(layout_->startSound);
    levelIntro();
}

bool LevelScene::touchBegan(engine::Touch& touch) {
    if (!isSceneTouchEnable() || leaving_) return false;
    Vec2 point = toNodeSpace(touch.location);
    levelTouchStarted(point);
    if (homeButton && homeButton->boundingBox().contains(point)) {
        goHome();
        // Claimed even if goHome() refused to leave, so a tap on the button never falls through to
        // the level. The next button works the same way.
        return true;
    }
    if (nextButton && nextButton->boundingBox().contains(point)) {
        goNext();
        return true;
    }
    // While the level does not allow the camera, a tap on its button goes on to the trail and the
    // level like any other touch.
    if (cameraButton && cameraAllowed() && cameraButton->boundingBox().contains(point)) {
        forwardButtonTapped();
        return true;
    }
    if (touchTrailOn && touchParticle) {
        touchParticle->setPosition(point);
        touchParticle->restart();
    }
    return levelTouchBegan(point);
}

void LevelScene::touchMoved(engine::Touch& touch) {
    if (leaving_) return;
    levelTouchMoved(toNodeSpace(touch.location));
}

void LevelScene::touchEnded(engine::Touch& touch) {
    if (leaving_) return;
    levelTouchEnded(toNodeSpace(touch.location));
}

// Leaving is decided before any leaving step: a refused change (fade running)
// or a missing target screen leaves the level exactly as it was.
void LevelScene::goHome() {
    if (!canChangeScene()) return;
    if (!screens::exists(kSelectionScreen)) {
        engine::logLine("%s", kNoSelectionLog);
        return;
    }
    // Set first, so that steps made with step() are already inert while the rest is torn down.
    leaving_ = true;
    disableSceneTouch();
    stopAllActions();
    stopAllEffect();
    // Comes after stopAllEffect(), which would otherwise cut this sound off as well.
    playEffect(kSelectionSound);
    ctx().settings.setInt(keys::kHandPointerPosition,
                          number_ == 10 ? kLevelTenHandPosition : number_);
    ctx().dispatcher.removeAll();
    runWithInterScene(screens::createScene(ctx(), kSelectionScreen));
}

void LevelScene::goNext() {
    // Level 3 asks for level 4 here. Row 10 has no next position, so LoadButton() makes no button
    // that would ask for 11.
    if (!canChangeScene() || !levels::checkBuilt(number_ + 1)) return;
    leaving_ = true;
    playEffect(kSelectionSound);
    stopAllEffect();
    disableSceneTouch();
    // Pending steps of this level must not run (nor open a popup) during the fade.
    stopAllActions();
    // Has to come before the next level is created: that level's init() adds its listeners to the
    // same dispatcher, and clearing it afterwards would leave the new level deaf to touches.
    ctx().dispatcher.removeAll();
    runWithInterScene(levels::createScene(ctx(), number_ + 1));
}

engine::Action* LevelScene::runSteps(engine::ActionList steps) {
    return runAction(engine::act::sequence(std::move(steps)));
}

// The flag is tested when the call fires, not when the sequence is built. The call holds a bare
// pointer to this layer, so run it only in actions that end with the layer.
engine::Ref<engine::Action> LevelScene::step(std::function<void()> fn) {
    return engine::act::call([this, fn = std::move(fn)] {
        if (!leaving()) fn();
    });
}

void LevelScene::openLevelUp() {
    if (leaving_ || levelUpOpened_) return;
    // Set before the popup is created, so a failed creation is not tried again.
    levelUpOpened_ = true;
    engine::Ref<LevelUp> popup = LevelUp::createLevelUp(ctx(), nullptr, this, number_);
    if (!popup) return;
    addChild(popup, kZTop, "levelUp");
    popup->showLevel();
}

void LevelScene::showHand() {
    if (handPointer) handPointer->setVisible(true);
}

void LevelScene::hideHand() {
    if (handPointer) handPointer->setVisible(false);
}

// The point is used unconverted, so it must be in the space of the pointer's parent, not the
// layer's.
void LevelScene::moveHand(Vec2 p) {
    if (handPointer) handPointer->setPosition(p);
}

// Goes through world space: the node's world box is mapped back into the layer, so nesting depth
// does not matter. A null node gives an empty box.
engine::Rect LevelScene::layerBox(const engine::Node* node) const {
    if (!node) return {};
    return fromWorld().apply(node->worldBox());
}

// Compares with the bounding rectangle only. Visibility is not tested here, so a level that hides
// an item must keep its own flag.
bool LevelScene::hits(const engine::Node* node, Vec2 point) const {
    return node && layerBox(node).contains(point);
}

bool LevelScene::boxesMeet(const engine::Node* a, const engine::Node* b) const {
    return a && b && layerBox(a).intersects(layerBox(b));
}

// Goes from layer to world to the parent's space. With the layer at the origin and an unscaled
// parent at (100, 50), the point (130, 90) becomes (30, 40). Without a node or parent the point
// comes back unchanged.
Vec2 LevelScene::toParentSpace(const engine::Node* node, Vec2 point) const {
    if (!node || !node->parent()) return point;
    return node->parent()->toNodeSpace(toWorldSpace(point));
}

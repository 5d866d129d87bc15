/*
 * Runs the main menu: an animated scene with two girls on an idle cycle, a play button leading to
 * the level selection and a more-fun button leading to the store link. init() builds nodes and
 * listeners, onEnter() starts the music and sets up the promotion panel and ad flags, and
 * onReady() starts the timed animations. touchBegan() finds the button under the finger, and
 * startPlay() shuts input off, waits a second and changes the scene.
 */
#include "game/menus/main_menu.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "engine/scene/particle_emitter.h"
#include "game/bridge/send_message.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/menus/level_selection.h"
#include "game/promotion/main_ad.h"
#include "game/promotion/parental_gate.h"

namespace {
constexpr const char* kMenuFile = "MainMenu.csb";
constexpr const char* kMoreFunFile = "MoreFun.csb";
constexpr const char* kTitleFile = "MainTitle.csb";
constexpr const char* kPlayFile = "MainPlay.csb";
constexpr const char* kCarFile = "Maincar.csb";
// Read in step with kGirlNodes: the same index must name the same girl in both arrays.
constexpr const char* kGirlFiles[] = {"MainGirl1.csb", "MainGirl2.csb"};
constexpr const char* kGirlNodes[] = {"girl1", "girl2"};
constexpr const char* kTinyExplosionFile = "particles/tinyExp.plist";
constexpr const char* kStarsExplosionFile = "particles/starsExplosion.plist";
constexpr const char* kMusic = "sounds/bg.mp3";
constexpr const char* kWelcomeSound = "sounds/welcome.mp3";
constexpr const char* kClickSound = "sounds/selection.mp3";
constexpr const char* kExpressionSounds[] = {"sounds/expressions/0.mp3", "sounds/expressions/1.mp3",
                                             "sounds/expressions/2.mp3"};
constexpr const char* kStoreLink = "market://search?q=pub:zumkits+Studio";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kShowAd = "showAd";

constexpr engine::Vec2 kCentre{480, 320};
constexpr engine::Vec2 kStarsExplosionPosition{182, 526};
constexpr int kParticleZ = 6;
constexpr engine::Vec2 kSoundButton{480, 30};
constexpr float kEdgeExtraHeight = 200;
constexpr int kPanelZ = 30;

constexpr double kButtonsDelay = 1.0;
// The idle cycle of the two girls (23.67 s in all).
constexpr double kBreathDelay = 0.5;
// Each delay counts from the step before it, not from the start of the cycle: "Breath" starts at
// 0.5 s, "PaintinAni" at 2.5 s, "waterThorw" at 17.1666 s and the expression sound at 18.6666 s.
constexpr double kPaintDelay = 2.0;
constexpr double kWaterDelay = 14.6666;
constexpr double kExpressionDelay = 1.5;  // after "waterThorw"
constexpr double kCycleRest = 6.5;
constexpr double kPlayDelay = 1.0;

// Whether a design-space point lies in `node`'s box (taken in its parent's space).
bool hits(const engine::Node* node, engine::Vec2 location) {
    if (!node || node->isPlaceholder()) return false;
    // A bounding box is given in the parent's space, so the point is converted there first; a node
    // without a parent is tested against the point as it is.
    const engine::Vec2 p = node->parent() ? node->parent()->toNodeSpace(location) : location;
    return node->boundingBox().contains(p);
}
}  // namespace

engine::Ref<engine::Scene> MainMenu::createScene(engine::Context& ctx) {
    // The physics world has to exist before the layer, whose init() attaches the edge box to it.
    // If the layer cannot be made, the scene is still returned, just empty.
    engine::Ref<engine::Scene> scene = engine::Scene::createWithPhysics(ctx);
    if (auto layer = create(ctx, scene->physicsWorld())) scene->addChild(layer);
    return scene;
}

engine::Ref<MainMenu> MainMenu::create(engine::Context& ctx, engine::PhysicsWorld* world) {
    return createScreen<MainMenu>(ctx, world);
}

bool MainMenu::init(engine::PhysicsWorld* world) {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    rt.textures.removeAll();

    // The screen's edge box, reaching 200 points above the visible area.
    const engine::Size visible = rt.view.visibleSize();
    // A visible height of 640, for example, gives a box 840 high.
    edgeBody = addEdgeBox(this, world, {visible.width, visible.height + kEdgeExtraHeight});

    accelListener_ = addIdleAccelerationListener(this);
    touchListener_ =
        addSwallowingTouchListener(this, [this](engine::Touch& t) { return touchBegan(t); });

    // GamePlaySceneSelection::init() reads this back, so after each visit to the main menu the
    // hand starts at the first entry of its table.
    rt.settings.setInt(keys::kHandPointerPosition, 0);

    menuRoot = addCentredSceneFile(this, kMenuFile, 0);
    menuTimeline = attachTimeline(menuRoot, kMenuFile);

    moreFunNode = menuRoot->child("moreFun");
    moreFunTimeline = attachTimeline(moreFunNode, kMoreFunFile);
    titleNode = menuRoot->child("Title");
    titleTimeline = attachTimeline(titleNode, kTitleFile);
    playNode = menuRoot->child("Play");
    playTimeline = attachTimeline(playNode, kPlayFile);
    carNode = menuRoot->child("CarBg");
    carTimeline = attachTimeline(carNode, kCarFile);
    // Only the car moves from the start; the play, more-fun and title timelines are attached above
    // but wait for onReady().
    carTimeline->play("CarANi", true);

    for (int i = 0; i < 2; ++i) {
        girlNodes[i] = menuRoot->child(kGirlNodes[i]);
        girlTimelines[i] = attachTimeline(girlNodes[i], kGirlFiles[i]);
    }

    // Both emitters stay stopped on this screen.
    for (auto [file, position] : {std::pair{kTinyExplosionFile, kCentre},
                                  std::pair{kStarsExplosionFile, kStarsExplosionPosition}}) {
        engine::Ref<engine::ParticleEmitter> emitter = engine::ParticleEmitter::create(ctx(), file);
        emitter->setPosition(position);
        addChild(emitter, kParticleZ);
        emitter->stop();
    }
    return true;
}

void MainMenu::onEnter() {
    engine::Context& rt = ctx();
    playbackGroundMusic(kMusic);
    addSoundButton(kSoundButton, this);

    addBlackEntry(this);

    rt.settings.setBool(keys::kBannerAllowed, true);
    engine::Ref<mainAd> panel = mainAd::createmainAd(ctx(), nullptr, this);
    // Cleared after the panel has been created, so the flag is false at this point whatever
    // creating the panel did to it.
    rt.settings.setBool(keys::kIsAdShowing, false);
    rt.settings.setBool(keys::kIsOnMain, true);
    // The counterpart of kShowAd, which startPlay() sends on the way out.
    SendMessageWithParams(kHideAd);
    setScaleY(1.0f);  // no banner squeeze on the main menu
    if (panel) addChild(panel, kPanelZ, "promotionPanel");
    promotionPanel = panel.get();
}

void MainMenu::onReady() {
    playEffect(kWelcomeSound);
    using namespace engine::act;
    // Runs as its own action beside the idle cycle below, so neither delays the other.
    runAction(sequence({wait(kButtonsDelay), call([this] {
                            playTimeline->play("playAni", true);
                            moreFunTimeline->play("moreAni", true);
                            titleTimeline->play("TitleAni", true);
                        })}));
    // playGirls() plays each animation once without looping, so this endless sequence is what
    // keeps the girls moving. It runs on the layer itself until startPlay() stops the layer's
    // actions.
    runAction(forever(sequence({
        wait(kBreathDelay),
        call([this] { playGirls("Breath"); }),
        wait(kPaintDelay),
        call([this] { playGirls("PaintinAni"); }),
        wait(kWaterDelay),
        call([this] { playGirls("waterThorw"); }),
        wait(kExpressionDelay),
        call([this] { playExpression(); }),
        wait(kCycleRest - kExpressionDelay),
    })));
}

// Both girls get the same animation name in the same call, which keeps them in step; each girl's
// file therefore needs every name used in the cycle.
void MainMenu::playGirls(const char* animation) {
    for (auto& timeline : girlTimelines) timeline->play(animation, false);
}

void MainMenu::playExpression() {
    // The bounds are the first and last index of kExpressionSounds; adding or removing a sound
    // means changing the upper one too.
    const int pick = ctx().random.range(0, 2);
    playEffect(kExpressionSounds[pick]);
}

bool MainMenu::touchBegan(engine::Touch& touch) {
    if (!isSceneTouchEnable()) return false;
    if (hits(moreFunNode, touch.location)) {
        stopAllEffect();
        playEffect(kClickSound);
        // The link is handed to the parental gate and not opened here. The method then goes on to
        // the play test, so a touch on this button alone is still claimed.
        ParentalGate::openGuarded(this, ParentalGate::Purpose::Store, kStoreLink);
    }
    if (!hits(playNode, touch.location)) return true;
    startPlay();
    return false;
}

void MainMenu::startPlay() {
    // Asked before anything is stopped or disabled, so a refused press leaves the menu working.
    if (!canChangeScene()) return;
    // Must precede the click sound, which it would otherwise silence.
    stopAllEffect();
    playEffect(kClickSound);
    disableSceneTouch();
    ctx().dispatcher.removeAll();
    using namespace engine::act;
    // Runs on the play node and not on the layer, because its last step stops all the layer's
    // actions and would otherwise stop the very sequence it belongs to.
    playNode->runAction(sequence({
        wait(kPlayDelay),
        call([this] {
            loadBannerAd(this);
            ctx().settings.setBool(keys::kIsOnMain, false);
        }),
        call([] { SendMessageWithParams(kShowAd); }),
        call([this] {
            // Ends the endless idle cycle begun in onReady(), so it starts no further animation or
            // expression sound while the scene changes.
            stopAllActions();
            runNewScene(&GamePlaySceneSelection::createScene);
        }),
    }));
}

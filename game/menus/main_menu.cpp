#include "game/menus/main_menu.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"
#include "engine/render/texture.h"
#include "engine/runtime.h"
#include "engine/scene/particle_emitter.h"
#include "engine/scene/sprite.h"
#include "game/app/settings_keys.h"
#include "game/bridge/send_message.h"
#include "game/framework/screen.h"
#include "game/menus/level_selection.h"

namespace {
constexpr const char* kMenuFile = "MainMenu.csb";
constexpr const char* kMoreFunFile = "MoreFun.csb";
constexpr const char* kTitleFile = "MainTitle.csb";
constexpr const char* kPlayFile = "MainPlay.csb";
constexpr const char* kCarFile = "Maincar.csb";
constexpr const char* kGirlFiles[] = {"MainGirl1.csb", "MainGirl2.csb"};
constexpr const char* kGirlNodes[] = {"girl1", "girl2"};
constexpr const char* kTinyExplosionFile = "particles/tinyExp.plist";
constexpr const char* kStarsExplosionFile = "particles/starsExplosion.plist";
constexpr const char* kMusic = "sounds/bg.mp3";
constexpr const char* kWelcomeSound = "sounds/welcome.mp3";
constexpr const char* kClickSound = "sounds/selection.mp3";
constexpr const char* kExpressionSounds[] = {"sounds/expressions/0.mp3", "sounds/expressions/1.mp3",
                                             "sounds/expressions/2.mp3"};
constexpr const char* kBlackPicture = "black.png";
constexpr const char* kStoreLink = "market://search?q=pub:zumkits+Studio";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kShowAd = "showAd";

constexpr engine::Vec2 kCentre{480, 320};
constexpr engine::Vec2 kStarsExplosionPosition{182, 526};
constexpr int kParticleZ = 6;
constexpr engine::Vec2 kSoundButton{480, 30};
constexpr engine::Vec2 kBlackPosition{0, 640};
constexpr float kBlackScaleX = 9.8f, kBlackScaleY = 10.0f;
constexpr int kBlackZ = 20;
constexpr float kEdgeExtraHeight = 200;
constexpr float kEdgeBorder = 3;

constexpr double kButtonsDelay = 1.0;
// The idle cycle of the two girls (23.67 s in all).
constexpr double kBreathDelay = 0.5;
constexpr double kPaintDelay = 2.0;
constexpr double kWaterDelay = 14.6666;
constexpr double kExpressionDelay = 1.5;  // after "waterThorw"
constexpr double kCycleRest = 6.5;
constexpr double kPlayDelay = 1.0;

// Loads `file`'s timeline and runs it on `node`, paused at frame 0.
engine::Ref<engine::Timeline> attach(engine::Node* node, const char* file) {
    engine::Ref<engine::Timeline> timeline = engine::loadTimeline(file);
    timeline->runOn(node);
    return timeline;
}

// Whether a design-space point lies in `node`'s box (taken in its parent's space).
bool hits(const engine::Node* node, engine::Vec2 location) {
    if (!node || node->isPlaceholder()) return false;
    const engine::Vec2 p = node->parent() ? node->parent()->toNodeSpace(location) : location;
    return node->boundingBox().contains(p);
}
}  // namespace

engine::Ref<engine::Scene> MainMenu::createScene() {
    engine::Ref<engine::Scene> scene = engine::Scene::createWithPhysics();
    if (auto layer = create(scene->physicsWorld())) scene->addChild(layer);
    return scene;
}

engine::Ref<MainMenu> MainMenu::create(engine::PhysicsWorld* world) {
    return createScreen<MainMenu>(world);
}

bool MainMenu::init(engine::PhysicsWorld* world) {
    if (!initLayer()) return false;
    engine::Runtime& rt = engine::runtime();
    rt.textures().removeAll();

    // The screen's edge box, reaching 200 points above the visible area.
    const engine::Size visible = rt.view.visibleSize();
    const engine::Size box{visible.width, visible.height + kEdgeExtraHeight};
    edgeBody = engine::PhysicsBody::createEdgeBox(box, engine::PhysicsMaterial{}, kEdgeBorder);
    engine::Ref<engine::Node> edgeNode = engine::Node::create();
    edgeNode->setName("edgeBox");
    edgeNode->setPosition(box.width / 2, box.height / 2);
    if (world) world->attach(edgeNode, edgeBody);
    addChild(edgeNode);

    rt.dispatcher.setAccelerometerEnabled(true);
    accelListener_ = engine::make<engine::AccelerationListener>();
    accelListener_->onAcceleration = [](const engine::Acceleration&) {};
    rt.dispatcher.addAccelerationListener(accelListener_, this);
    touchListener_ = engine::make<engine::TouchListener>();
    touchListener_->swallow = true;
    touchListener_->onBegan = [this](engine::Touch& t) { return touchBegan(t); };
    touchListener_->onMoved = [](engine::Touch&) {};
    touchListener_->onEnded = [](engine::Touch&) {};
    rt.dispatcher.addTouchListener(touchListener_, this);

    rt.settings.setInt(keys::kHandPointerPosition, 0);

    engine::Ref<engine::Node> root = engine::loadSceneFile(kMenuFile);
    root->setPosition(kCentre);
    root->setAnchor({0.5f, 0.5f});
    addChild(root, 0);
    menuRoot = root.get();
    menuTimeline = attach(menuRoot, kMenuFile);

    moreFunNode = menuRoot->child("moreFun");
    moreFunTimeline = attach(moreFunNode, kMoreFunFile);
    titleNode = menuRoot->child("Title");
    titleTimeline = attach(titleNode, kTitleFile);
    playNode = menuRoot->child("Play");
    playTimeline = attach(playNode, kPlayFile);
    carNode = menuRoot->child("CarBg");
    carTimeline = attach(carNode, kCarFile);
    carTimeline->play("CarANi", true);

    for (int i = 0; i < 2; ++i) {
        girlNodes[i] = menuRoot->child(kGirlNodes[i]);
        girlTimelines[i] = attach(girlNodes[i], kGirlFiles[i]);
    }

    // Both emitters stay stopped on this screen.
    for (auto [file, position] : {std::pair{kTinyExplosionFile, kCentre},
                                  std::pair{kStarsExplosionFile, kStarsExplosionPosition}}) {
        engine::Ref<engine::ParticleEmitter> emitter = engine::ParticleEmitter::create(file);
        emitter->setPosition(position);
        addChild(emitter, kParticleZ);
        emitter->stop();
    }
    return true;
}

void MainMenu::onEnter() {
    engine::Runtime& rt = engine::runtime();
    playbackGroundMusic(kMusic);
    addSoundButton(kSoundButton, this);

    engine::Ref<engine::Sprite> black = engine::Sprite::create(kBlackPicture);
    black->setName("blackEntry");
    black->setAnchor({0, 0});
    black->setScale(kBlackScaleX, kBlackScaleY);
    black->setPosition(kBlackPosition);
    addChild(black, kBlackZ);

    rt.settings.setBool(keys::kBannerAllowed, true);
    rt.settings.setBool(keys::kIsAdShowing, false);
    rt.settings.setBool(keys::kIsOnMain, true);
    SendMessageWithParams(kHideAd);
    setScaleY(1.0f);  // no banner squeeze on the main menu
}

void MainMenu::onReady() {
    playEffect(kWelcomeSound);
    using namespace engine::act;
    runAction(sequence({wait(kButtonsDelay), call([this] {
                            playTimeline->play("playAni", true);
                            moreFunTimeline->play("moreAni", true);
                            titleTimeline->play("TitleAni", true);
                        })}));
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

void MainMenu::playGirls(const char* animation) {
    for (auto& timeline : girlTimelines) timeline->play(animation, false);
}

void MainMenu::playExpression() {
    const int pick = engine::runtime().random.range(0, 2);
    playEffect(kExpressionSounds[pick]);
}

bool MainMenu::touchBegan(engine::Touch& touch) {
    if (!isSceneTouchEnable()) return false;
    if (hits(moreFunNode, touch.location)) {
        stopAllEffect();
        playEffect(kClickSound);
        engine::runtime().openUrl(kStoreLink);
    }
    if (!hits(playNode, touch.location)) return true;
    startPlay();
    return false;
}

void MainMenu::startPlay() {
    if (!canChangeScene()) return;
    stopAllEffect();
    playEffect(kClickSound);
    disableSceneTouch();
    engine::runtime().dispatcher.removeAll();
    using namespace engine::act;
    playNode->runAction(sequence({
        wait(kPlayDelay),
        call([this] {
            loadBannerAd(this);
            engine::runtime().settings.setBool(keys::kIsOnMain, false);
        }),
        call([] { SendMessageWithParams(kShowAd); }),
        call([this] {
            stopAllActions();
            runNewScene(&GamePlaySceneSelection::createScene);
        }),
    }));
}

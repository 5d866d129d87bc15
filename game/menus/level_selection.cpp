/*
 * Builds the level map and turns a press on one of its buttons into a change of scene. init()
 * loads the map with its looping animations, places the hand from a stored setting and gives each
 * button it finds a callback carrying a zero-based index. Both ways out, a level button and the
 * home item, first ask whether the scene may change, then set `leaving`, clear the dispatcher and
 * start the next scene. `leaving` is shared with the background touch handler, so once one exit is
 * accepted the others are refused.
 */
#include "game/menus/level_selection.h"

#include <algorithm>
#include <string>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/content/scene_file.h"
#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "game/framework/level_registry.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/menus/main_menu.h"
#include "game/promotion/exit_menu.h"

namespace {
constexpr const char* kSelectionFile = "SelectionScene.csb";
constexpr const char* kBalloonFile = "SelectionBollonAni.csb";
constexpr const char* kHandFile = "HandAni1.csb";
constexpr const char* kHomePicture = "home.png";
constexpr const char* kNextPicture = "next.png";
constexpr const char* kClickSound = "sounds/selection.mp3";
constexpr const char* kTouchLog = "touch is working";
constexpr const char* kPositionLog = "position x = %f, y = %f";
constexpr const char* kHandClampLog = "HandPointerPosition %d out of range, using %d";

constexpr engine::Vec2 kHomePosition{510, 60};
constexpr engine::Vec2 kNextPosition{410, 270};
constexpr engine::Vec2 kSoundButton{410, 60};
constexpr int kButtonMenuZ = 100;
constexpr int kSelectionZ = 1;
constexpr int kExitDialogZ = 100;

// Where the hand stands for each stored "HandPointerPosition" (the level last
// left with its home button; 0 after the main menu and after level 10).
constexpr engine::Vec2 kHandPositions[GamePlaySceneSelection::kLevelCount] = {
    {68.27f, 235.67f},  {354.26f, 467.16f}, {28.25f, 494.76f},  {219.72f, 629.3f},
    {452.59f, 643.1f},  {683.73f, 631.03f}, {821.72f, 543.06f}, {619.9f, 463.71f},
    {845.87f, 358.49f}, {561.26f, 318.82f}};
}  // namespace

engine::Ref<engine::Scene> GamePlaySceneSelection::createScene(engine::Context& ctx) {
    return createPlainScene<GamePlaySceneSelection>(ctx);
}

engine::Ref<GamePlaySceneSelection> GamePlaySceneSelection::create(engine::Context& ctx) {
    return createScreen<GamePlaySceneSelection>(ctx);
}

// Out-of-range values go to the nearest end: a stored 12 gives 9 and a stored -3 gives 0.
int GamePlaySceneSelection::handIndex(int stored) {
    // A damaged store or an older version may hold anything: stay inside the table.
    return std::clamp(stored, 0, kLevelCount - 1);
}

bool GamePlaySceneSelection::init() {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    // Has to come before the pictures and scene files below are loaded, so that it empties the
    // cache of earlier screens' textures and not of this screen's own.
    rt.textures.removeAll();
    accelListener_ = addIdleAccelerationListener(this);
    touchListener_ =
        addSwallowingTouchListener(this, [this](engine::Touch& t) { return touchBegan(t); });

    std::copy(std::begin(kHandPositions), std::end(kHandPositions), handPositions.begin());
    chosenLevel = 0;
    leaving = false;

    // Both items share this handler; eventHandler() tells them apart by comparing the sender with
    // `homeItem`.
    auto onItem = [this](engine::MenuItem* sender) { eventHandler(sender); };
    engine::Ref<engine::MenuItem> home =
        engine::MenuItem::create(ctx(), kHomePicture, kHomePicture, onItem);
    home->setName("homeButton");
    home->setPosition(kHomePosition);
    engine::Ref<engine::MenuItem> next =
        engine::MenuItem::create(ctx(), kNextPicture, kNextPicture, onItem);
    next->setName("nextButton");
    next->setPosition(kNextPosition);
    next->setVisible(false);
    // The locals `home` and `next` hold the items only until init() returns; after that these
    // plain pointers rely on the menu keeping them alive.
    homeItem = home.get();
    nextItem = next.get();
    addSoundButton(kSoundButton, this);
    engine::Ref<engine::Menu> menu = engine::Menu::create(ctx(), {homeItem, nextItem});
    menu->setName("buttonMenu");
    menu->setPosition(0, 0);
    addChild(menu, kButtonMenuZ);
    buttonMenu = menu.get();

    engine::Ref<engine::Node> root = engine::loadSceneFile(ctx(), kSelectionFile);
    addChild(root, kSelectionZ);
    selectionRoot = root.get();
    selectionTimeline = attachTimeline(selectionRoot, kSelectionFile);
    engine::Node* map = selectionRoot->child("bg1");
    map->setVisible(true);
    selectionTimeline->play("Ani", true);

    balloonNode = selectionRoot->child("BallonBg");
    balloonTimeline = attachTimeline(balloonNode, kBalloonFile);
    balloonTimeline->play("BallonAni", true);

    handPointer = selectionRoot->child("HandPointer");
    handTimeline = attachTimeline(handPointer, kHandFile);
    handTimeline->play("HandAni", true);
    // A stored 3, for example, puts the hand at {219.72, 629.3}. An out-of-range value is logged
    // together with its replacement, but the setting itself is not rewritten here.
    const int stored = keys::read(rt.settings, keys::kHandPointerPosition);
    const int index = handIndex(stored);
    if (index != stored) engine::logLine(kHandClampLog, stored, index);
    handPointer->setPosition(handPositions[index]);
    handPointer->setVisible(true);

    // Node names and file names count from 1 while the arrays count from 0: i = 0 pairs "Ani1"
    // with "SelectionAni1.csb".
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i + 1);
        mapAnimations[i] = map->child("Ani" + n);
        mapTimelines[i] = attachTimeline(mapAnimations[i], ("SelectionAni" + n + ".csb").c_str());
        mapTimelines[i]->play("Ani", true);
    }

    // A scene file without some "btnN" simply has no button for that level.
    for (int i = 0; i < kLevelCount; ++i) {
        const std::string name = "btn" + std::to_string(i + 1);
        if (!selectionRoot->findChild(name)) {
            selectionRoot->reportMissingChild(name);
            continue;
        }
        auto* button = selectionRoot->childAs<engine::EditorButton>(name);
        // A null result skips this one level only; the loop goes on to the remaining buttons.
        if (!button) continue;
        // `i` is captured by value, so each callback keeps its own index after the loop ends:
        // "btn1" reports 0 and "btn10" reports 9.
        button->setTouchCallback([this, i](engine::Node* sender, engine::TouchKind kind) {
            levelButtonTouched(i, sender, kind);
        });
    }

    // The dialog is handed `buttonMenu`, so the menu must exist by now. If no dialog comes back,
    // `exitDialog` stays null and the screen still opens.
    if (engine::Ref<exitMenu> dialog = exitMenu::createExitMenu(ctx(), buttonMenu, this)) {
        addChild(dialog, kExitDialogZ, "exitDialog");
        exitDialog = dialog.get();
    }
    return true;
}

void GamePlaySceneSelection::levelButtonTouched(int index, engine::Node* sender,
                                                engine::TouchKind kind) {
    // Written for every kind of touch and before the checks below, so it names the button last
    // touched, even when the level was refused. It is zero-based: "btn4" stores 3 and asks for
    // level 4.
    chosenLevel = index;
    // The press decides; the rest of the same touch finds the screen leaving or refused.
    if (kind != engine::TouchKind::Began) return;
    if (leaving || !isSceneTouchEnable()) return;
    const int level = index + 1;
    // Refused before any leaving step, so the map stays fully usable.
    if (!canChangeScene() || !levels::checkBuilt(level)) return;

    engine::logLine("%s", kTouchLog);
    // Set only after all the checks have passed; an earlier return leaves it false, and the player
    // can press again.
    leaving = true;
    buttonMenu->setEnabled(false);
    playEffect(kClickSound);
    const engine::Vec2 at = sender ? sender->position() : engine::Vec2{};
    engine::logLine(kPositionLog, at.x, at.y);
    // Clears the shared dispatcher before the new scene is built, so that further touches do not
    // reach this screen during the change.
    ctx().dispatcher.removeAll();
    handPointer->setVisible(false);
    runScene(levels::createScene(ctx(), level));
}

void GamePlaySceneSelection::eventHandler(engine::MenuItem* sender) {
    if (!sender) return;
    if (sender == homeItem) {
        // Returns before anything is stopped or disabled, so a refused press leaves the home item
        // usable.
        if (leaving || !canChangeScene()) return;
        leaving = true;
        stopAllActions();
        // Must come before the click sound below, which would otherwise be cut off with the other
        // effects.
        stopAllEffect();
        homeItem->setEnabled(false);
        playEffect(kClickSound);
        ctx().dispatcher.removeAll();
        runNewScene(&MainMenu::createScene);
        return;
    }
    // The next item is never shown: it only squashes and stretches.
    sender->setEnabled(false);
    playEffect(kClickSound);
    ctx().dispatcher.removeAll();
    using namespace engine::act;
    // Narrow and tall for 0.2 s, wide and flat for 0.15 s, then back to normal size in 0.1 s: 0.45
    // s in all.
    sender->runAction(
        sequence({scaleTo(0.2, 0.9f, 1.1f), scaleTo(0.15, 1.1f, 0.9f), scaleTo(0.1, 1.0f, 1.0f)}));
}

// Claims touches while the screen is in use. The listener swallows what it claims, so those
// touches go no further; once touch is disabled or the screen is leaving, they are let through.
bool GamePlaySceneSelection::touchBegan(engine::Touch& touch) {
    (void)touch;
    if (!isSceneTouchEnable()) return false;
    return !leaving;
}

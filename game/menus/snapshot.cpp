/*
 * Shows the last captured picture stretched over the design area, with two pulsing buttons above
 * it and a hidden exit dialog on top. init builds everything in one pass. After that eventHandler
 * takes every button press, and the leaving flag makes sure the change to the main menu starts
 * once.
 */
#include "game/menus/snapshot.h"

#include "engine/context_services.h"
#include "engine/render/texture.h"
#include "game/framework/screen.h"
#include "game/levels/photo.h"
#include "game/menus/main_menu.h"
#include "game/promotion/exit_menu.h"

namespace {
constexpr const char* kHomePicture = "home.png";
constexpr const char* kReplayPicture = "replay.png";
constexpr const char* kSavePicture = "save.png";
constexpr const char* kClickSound = "sounds/selection.mp3";

constexpr engine::Vec2 kHomePosition{84, 220};
constexpr engine::Vec2 kLowerButtonPosition{84, 80};  // replay, and the unused save
constexpr float kPulseTime = 0.3f;
constexpr float kPulseUp = 1.1f;
constexpr float kPulseRest = 1.0f;
constexpr int kMenuZ = 5;
constexpr int kPhotoZ = 0;
constexpr int kExitDialogZ = 30;
constexpr float kExitDialogGlobalZ = 10;
}  // namespace

engine::Ref<engine::Scene> GamePlaySceneSnapShot::createScene(engine::Context& ctx) {
    return createPlainScene<GamePlaySceneSnapShot>(ctx);
}

engine::Ref<GamePlaySceneSnapShot> GamePlaySceneSnapShot::create(engine::Context& ctx) {
    return createScreen<GamePlaySceneSnapShot>(ctx);
}

bool GamePlaySceneSnapShot::init() {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();

    auto onItem = [this](engine::MenuItem* sender) { eventHandler(sender); };
    // One picture serves both item states, so the pulse is what marks a button as live. All items
    // share onItem, and eventHandler tells them apart by pointer.
    auto makeItem = [&](const char* picture, const char* name, engine::Vec2 at) {
        engine::Ref<engine::MenuItem> item =
            engine::MenuItem::create(ctx(), picture, picture, onItem);
        item->setName(name);
        item->setPosition(at);
        scaleUpDown(item, kPulseTime, kPulseUp, kPulseRest);
        return item;
    };
    engine::Ref<engine::MenuItem> home = makeItem(kHomePicture, "homeItem", kHomePosition);
    engine::Ref<engine::MenuItem> save = makeItem(kSavePicture, "saveItem", kLowerButtonPosition);
    // Save sits on the same spot as replay, so it is both hidden and disabled to keep it from
    // covering replay or taking its presses.
    save->setVisible(false);
    save->setEnabled(false);
    engine::Ref<engine::MenuItem> replay =
        makeItem(kReplayPicture, "replayItem", kLowerButtonPosition);
    homeItem = home.get();
    saveItem = save.get();
    replayItem = replay.get();

    engine::Ref<engine::Menu> menu = engine::Menu::create(ctx(), {homeItem, replayItem, saveItem});
    menu->setName("photoMenu");
    menu->setPosition(0, 0);
    addChild(menu, kMenuZ);
    photoMenu = menu.get();

    // The file is overwritten by every capture: read it anew, never from the cache.
    rt.textures.removeAll();
    engine::Ref<engine::Sprite> photo =
        engine::Sprite::create(ctx(), rt.files.writableFolder() + kPhotoFile);
    photo->setName("photoSprite");
    photo->setPosition(0, 0);
    photo->setAnchor({0, 0});
    // Fill the design area whatever screen size the picture was taken at.
    const engine::Size area = rt.view.visibleSize();
    const engine::Size box = photo->size();
    // The two axes scale separately, so a picture of another shape is stretched, not cropped. With
    // an area of 960 x 540, a 1920 x 1080 picture gets 0.5 on both axes. An empty picture keeps
    // its scale, which avoids a division by zero.
    if (box.width > 0 && box.height > 0)
        photo->setScale(area.width / box.width, area.height / box.height);
    addChild(photo, kPhotoZ);
    photoSprite = photo.get();

    rt.textures.removeAll();  // drops what no node uses any more

    // No menu is handed over, so exitMenu::open has none to disable here. If creation fails,
    // exitDialog stays null and the screen works without it.
    if (engine::Ref<exitMenu> dialog = exitMenu::createExitMenu(ctx(), nullptr, this)) {
        dialog->setGlobalZ(kExitDialogGlobalZ);
        addChild(dialog, kExitDialogZ, "exitDialog");
        exitDialog = dialog.get();
    }
    return true;
}

void GamePlaySceneSnapShot::eventHandler(engine::MenuItem* sender) {
    if (!sender || leaving) return;
    stopAllEffect();
    playEffect(kClickSound);
    if (sender != homeItem) return;  // replay only clicks
    // A refusal here comes before leaving is set, so a later press on home can try again.
    if (!canChangeScene()) return;
    leaving = true;
    homeItem->setEnabled(false);
    // Old listeners go before the new scene is requested; clearing them afterwards could also
    // remove those the main menu registers.
    ctx().dispatcher.removeAll();
    runNewScene(&MainMenu::createScene);
}

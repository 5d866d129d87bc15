/*
 * Runs a dressing scene for two girls on top of the grid base class. After a timed intro arms the
 * first girl's buttons, each touch is checked against the girl buttons and then handed to
 * gridTouch, which opens categories, turns pages and calls chooseItem. That starts a flight in
 * updateTexture, whose landing swaps the sprite's texture and calls itemLanded. Categories 0-3
 * belong to the first girl and 4-7 to the second, and this split drives the sprite lookup, the
 * visible buttons and the lower dress. Taking a photo hides the controls until onScreenShot
 * reports success.
 */
#include "game/levels/dress_up.h"

#include "game/bridge/send_message.h"
#include "game/levels/photo.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kPopUpFile = "DressUpPopUp1.csb";
constexpr const char* kGirlBgFile = "DressUpGirl.csb";
constexpr const char* kGirlFiles[] = {"DressUpGirl1.csb", "DressUpGirl2.csb"};
constexpr const char* kLowerDressFolders[] = {"DressUp/Gril1DownDress/", "DressUp/Gril2DownDress/"};
constexpr const char* kItemFolderPrefix = "DressUp/AppledItem";
// Wearable sprites under each girl, for categories 0-3 (girl 1) and 4-7 (girl 2).
constexpr const char* kTargetPaths[] = {
    "MainBone/BodyBone/DressBone1/dress1",
    "MainBone/BodyBone/RightHandBone1/RightHandBone2/barselt",
    "MainBone/BodyBone/faceBone/HairBone/earring",
    "MainBone/BodyBone/DressBone1/neckle",
};
constexpr const char* kLowerDressPath = "MainBone/BodyBone/DressBone2/dress2";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopUpCome = "sounds/popup-come.mp3";
constexpr const char* kPopUpTalk = "sounds/Dresspopup.mp3";
constexpr const char* kCategoryOpened = "sounds/DressUpselection.mp3";
constexpr const char* kChoicePrefix = "sounds/DressUp/";
constexpr const char* kItemLanded = "Dressselection.mp3";
constexpr const char* kSavePhoto = "savePhoto";

// Intro: delays between its steps, the pop-up's places and its lips' rest frame.
constexpr double kPopUpDelay = 3;
constexpr double kTalkDelay = 1;
constexpr double kTalkSeconds = 3;
constexpr double kButtonsDelay = 1.5;
constexpr double kGirlComeDelay = 1.5;
constexpr double kArmDelay = 2;
constexpr double kPopUpMoveSeconds = 1;
constexpr Vec2 kPopUpShown{310, 34};
constexpr Vec2 kPopUpGone{310, -409};
constexpr int kLipRestFrame = 60;

// Girl switch: the frame each switch starts from, and the wait before the
// other girl button answers.
constexpr int kToFirstGirlFrame = 90;
constexpr int kToSecondGirlFrame = 40;
constexpr double kGirlButtonDelay = 1.2;

// Grid: icon places by slot, in the grid's space (both pages share them).
constexpr Vec2 kSlotPositions[] = {{78, 83}, {78, 202}, {78, 333}};

// Flight of a chosen item onto the girl: from off the right edge, at half size.
constexpr Vec2 kFlightStart{1060, 320};
constexpr float kFlightScale = 0.5f;

// The first category of each block of four targets dress1, and that garment has a second sprite,
// dress2, which chooseItem must change along with it.
constexpr int kGirlOneLowerDressCategory = 0;
constexpr int kGirlTwoLowerDressCategory = 4;

// Builds the full-size image name: folder "DressUp/AppledItem1/" and n = 3 give
// "DressUp/AppledItem1/3.png". The grid icons use the same number under the "Small/" subfolder, so
// both sets must be numbered alike.
std::string itemNumberFile(const std::string& folder, int n) {
    return folder + std::to_string(n) + ".png";
}

}  // namespace

GamePlayScenceDressUp::GamePlayScenceDressUp(engine::Context& ctx)
    : LevelOf(ctx, Shape{kCategories, kPages, kSlots}, kCategoryOpened, Flight{kFlightScale}) {}

bool GamePlayScenceDressUp::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    girlButtonEnabled.fill(false);
    cameraReady = true;
    // cameraAllowed needs this as well as cameraReady, so the camera stays refused until a first
    // item is chosen.
    itemApplied = false;
    loadContent();
    LoadButton();
    return true;
}

void GamePlayScenceDressUp::reportState(PlayState& state) const {
    reportCategories(state);
    PlayState::add(state.armed, "girlButton", girlButtonEnabled);
}

void GamePlayScenceDressUp::loadContent() {
    engine::Node* root = sceneRoot;
    popUp = root->child("PopUp");
    popUpTimeline = attachTimeline(popUp, kPopUpFile);
    girlBg = root->child("GirlBg");
    girlBgTimeline = attachTimeline(girlBg, kGirlBgFile);

    for (int g = 0; g < 2; ++g) {
        girls[g] = girlBg->child(numbered("girl", g + 1));
        girlTimelines[g] = attachTimeline(girls[g], kGirlFiles[g]);
        girlTimelines[g]->play("Breath", true);
        girlButtons[g] = root->child(numbered("girlBtn", g + 1));
    }

    for (int c = 0; c < kCategories; ++c) {
        engine::Node* girl = girls[c / 4];
        // Category 6, for example, gives girls[1] and path 2, the second girl's earring. The cast
        // yields null when the node is not a sprite, and updateTexture then returns without
        // starting a flight.
        targetSprites[c] = dynamic_cast<engine::Sprite*>(girl->childPath(kTargetPaths[c % 4]));
    }
    for (int g = 0; g < 2; ++g)
        lowerDressSprites[g] = dynamic_cast<engine::Sprite*>(girls[g]->childPath(kLowerDressPath));

    std::vector<std::string> folders;
    // Folder names count from 1 while categories count from 0, so category 0 reads
    // "DressUp/AppledItem1/".
    for (int c = 0; c < kCategories; ++c)
        folders.push_back(kItemFolderPrefix + std::to_string(c + 1) + "/");
    // buildGrid looks up icon places by slot, so kSlotPositions needs an entry for each of the
    // kSlots slots.
    buildGrid(girlBg, root, std::move(folders), kSlotPositions);
}

// --- intro -------------------------------------------------------------------

void GamePlayScenceDressUp::levelIntro() {
    // With these delays the pop-up enters at 3 s and talks from 4 s, just as its one-second move
    // ends. It leaves at 7 s, the buttons come at 8.5 s, the girl at 10 s, and input is armed at
    // 12 s.
    runSteps({
        act::wait(kPopUpDelay),
        step([this] {
            playEffect(kPopUpCome);
            popUp->runAction(act::moveTo(kPopUpMoveSeconds, kPopUpShown));
        }),
        act::wait(kTalkDelay),
        step([this] {
            playEffect(kPopUpTalk);
            popUpTimeline->play("lipAni", true);
        }),
        act::wait(kTalkSeconds),
        step([this] {
            popUpTimeline->stopAt(kLipRestFrame);
            popUp->runAction(act::moveTo(kPopUpMoveSeconds, kPopUpGone));
        }),
        act::wait(kButtonsDelay),
        step([this] { sceneTimeline->play("FirstButtonComing", false); }),
        act::wait(kGirlComeDelay),
        step([this] { girlBgTimeline->play("firstGirlCome", false); }),
        act::wait(kArmDelay),
        step([this] {
            sceneTimeline->play("AniButton", true);
            for (int c = 0; c < 4; ++c) setCategoryEnabled(c, true);
            // The first girl is already in front, so only the second girl's button is armed.
            girlButtonEnabled[1] = true;
        }),
    });
}

// --- touches -------------------------------------------------------------------

bool GamePlayScenceDressUp::levelTouchBegan(Vec2 point) {
    // "girlBtn1" brings girl 1 forward, "girlBtn2" girl 2; the checks go on.
    for (int g = 0; g < 2; ++g)
        if (girlButtonEnabled[g] && hits(girlButtons[g], point)) switchToGirl(g);
    // After a switch the grid is hidden and the category buttons are already swapped, so the same
    // point is tested against the new girl's buttons.
    return gridTouch(point);
}

// Plays the change of girl, closes the grid and hands the category buttons over. At most one girl
// button is enabled at any time, and during the wait neither is, so a second switch can't start
// while the first is getting under way.
void GamePlayScenceDressUp::switchToGirl(int girl) {
    playEffect(kSelection);
    if (girl == 0) {
        girlBgTimeline->stopAt(kToFirstGirlFrame);
        girlBgTimeline->play("ScondGirlCome", false);
    } else {
        girlBgTimeline->stopAt(kToSecondGirlFrame);
        girlBgTimeline->play("firstGirlOut", false);
    }
    gridFunOut();
    for (int c = 0; c < kCategories; ++c) {
        // Switching to girl 1 shows and enables categories 4-7, and hides and disables 0-3.
        const bool front = (c / 4) == girl;
        categoryButton(c)->setVisible(front);
        setCategoryEnabled(c, front);
    }
    const int other = girl == 0 ? 1 : 0;
    girlButtonEnabled[girl] = false;
    runSteps(
        {act::wait(kGirlButtonDelay), step([this, other] { girlButtonEnabled[other] = true; })});
}

// --- choosing and flying an item on ---------------------------------------------

void GamePlayScenceDressUp::chooseItem(int category, int page, int slot) {
    const int n = itemNumber(page, slot);
    closeGrid();
    // Set at the choice, not at the landing.
    itemApplied = true;
    // Sound files use the category number from 0, unlike the item folders: category 5 plays
    // "sounds/DressUp/5.mp3" but takes its image from "DressUp/AppledItem6/".
    playEffect((kChoicePrefix + std::to_string(category) + ".mp3").c_str());
    // The target keeps its old texture until the flight lands. The icon can be null because
    // flightStart ignores it and returns a fixed place.
    updateTexture(category, itemNumberFile(folder(category), n), nullptr, targetSprites[category]);
    gridFunOut();
    // The lower part does not fly: its texture changes at once, from a separate folder for each
    // girl but with the same item number n, so the two halves match.
    if (category == kGirlOneLowerDressCategory && lowerDressSprites[0])
        lowerDressSprites[0]->setTexture(itemNumberFile(kLowerDressFolders[0], n));
    if (category == kGirlTwoLowerDressCategory && lowerDressSprites[1])
        lowerDressSprites[1]->setTexture(itemNumberFile(kLowerDressFolders[1], n));
}

Vec2 GamePlayScenceDressUp::flightStart(const engine::Node*) const {
    return kFlightStart;
}

// Called by updateTexture once the new texture is on, and not at all when the level is being left,
// so only the sound remains to be played here.
void GamePlayScenceDressUp::itemLanded(int, engine::Node*) {
    playEffect(kItemLanded);
}

// --- photo ---------------------------------------------------------------------

void GamePlayScenceDressUp::showControls(bool shown) {
    for (engine::Node* button :
         {static_cast<engine::Node*>(nextButton), static_cast<engine::Node*>(homeButton),
          static_cast<engine::Node*>(cameraButton)})
        if (button) button->setVisible(shown);
    for (engine::Node* button : girlButtons) button->setVisible(shown);
    for (engine::Node* button : categoryButtons()) button->setVisible(shown);
}

void GamePlayScenceDressUp::forwardButtonTapped() {
    // Makes cameraAllowed false until the capture has succeeded.
    cameraReady = false;
    showControls(false);
    grid()->setVisible(false);
    photoFrame->setVisible(true);
    // The capture reports back through a callback that may outlive this scene, so it holds a weak
    // handle and does nothing when the level is gone.
    engine::Weak<GamePlayScenceDressUp> self(this);
    takePhoto(this, [self](bool success, const std::string& path) {
        if (auto* level = self.get()) level->onScreenShot(success, path);
    });
}

void GamePlayScenceDressUp::onScreenShot(bool success, const std::string& path) {
    (void)path;
    if (!success || leaving()) return;  // a failed capture leaves the controls hidden
    showControls(true);
    photoFrame->setVisible(false);
    cameraReady = true;
    // The grid stays hidden after the photo, and the player opens it again with a category button.
    grid()->setVisible(false);
    SendMessageWithParams(kSavePhoto);
}

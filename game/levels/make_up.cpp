#include "game/levels/make_up.h"

#include <vector>

#include "engine/actions/action.h"
#include "engine/scene/sprite.h"
#include "game/bridge/send_message.h"
#include "game/levels/photo.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kGirlNode = "Makegirl";
constexpr const char* kGirlFile = "MakeUpGirl.csb";
constexpr const char* kFacePath = "MainBone/BodyBone/faceBone/";

// Animations.
constexpr const char* kBreath = "Breath";
constexpr const char* kItemComing = "ItemComing";
constexpr const char* kButtonAni = "ButtonAni";

// Sounds.
constexpr const char* kCategorySound = "sounds/Makeselection.mp3";
constexpr const char* kChoiceSoundPrefix = "sounds/MakeUp/";
constexpr const char* kSavePhoto = "savePhoto";

struct Category {
    const char* folder;
    const char* target;  // path under kFacePath in the girl
    const char* landingSound;
    float landingScale;  // 0: the target keeps its scale
};
constexpr std::array<Category, GamePlaySceneMakeUp::kCategories> kCategoryTable = {{
    {"MakeUp/AppledItem1/", "lip1", "sounds/MakeUp/1.mp3", 1.32f},
    {"MakeUp/AppledItem2/", "Mak2", "sounds/MakeUp/2.mp3", 0},
    {"MakeUp/AppledItem3/", "lenBone/len", "sounds/MakeUp/3.mp3", 1.35f},
    {"MakeUp/AppledItem4/", "eyeBrowBone/eyebrow", "sounds/MakeUp/4.mp3", 1.21f},
}};
constexpr int kLensCategory = 2;

// Grid slots in the grid node's space, top to bottom.
constexpr std::array<Vec2, GamePlaySceneMakeUp::kSlots> kSlotPlaces = {Vec2{58, 289}, Vec2{58, 188},
                                                                       Vec2{58, 101}};

// Timing and motion.
constexpr double kItemsComeAfter = 5;
constexpr double kButtonsAnswerAfter = 2;
constexpr float kFlightScale = 1.0f;
constexpr float kEyeFactor = 3;

}  // namespace

GamePlaySceneMakeUp::GamePlaySceneMakeUp(engine::Context& ctx)
    : LevelOf(ctx, Shape{kCategories, kPages, kSlots}, kCategorySound, Flight{kFlightScale}) {}

bool GamePlaySceneMakeUp::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    cameraEnabled = false;
    loadContent();
    LoadButton();
    return true;
}

void GamePlaySceneMakeUp::reportState(PlayState& state) const {
    reportCategories(state);
}

void GamePlaySceneMakeUp::loadContent() {
    engine::Node* root = sceneRoot;
    girl_ = root->child(kGirlNode);
    girlTimeline_ = attachTimeline(girl_, kGirlFile);
    std::vector<std::string> folders;
    for (const Category& row : kCategoryTable) folders.push_back(row.folder);
    buildGrid(root, root, std::move(folders), kSlotPlaces);
    for (int c = 0; c < kCategories; ++c)
        targetSprites[c] = girl_->childPath(std::string(kFacePath) + kCategoryTable[c].target);
    lens_ = targetSprites[kLensCategory];
    lensRestPosition = lens_->position();
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneMakeUp::levelIntro() {
    girlTimeline_->play(kBreath, true);
    // The steps run on the layer: home and next stop them with its actions.
    runSteps({act::wait(kItemsComeAfter), step([this] { sceneTimeline->play(kItemComing, false); }),
              act::wait(kButtonsAnswerAfter), step([this] {
                  sceneTimeline->play(kButtonAni, true);
                  for (int c = 0; c < kCategories; ++c) setCategoryEnabled(c, true);
                  cameraEnabled = true;
              })});
}

// --- touches -------------------------------------------------------------------

void GamePlaySceneMakeUp::followFinger(Vec2 point) {
    iMover(kEyeFactor, lens_, lensRestPosition, point);
}

// The eyes turn towards every touch, also one on home, next or the camera,
// so a photo shows them looking at the camera.
void GamePlaySceneMakeUp::levelTouchStarted(Vec2 point) {
    followFinger(point);
}

bool GamePlaySceneMakeUp::levelTouchBegan(Vec2 point) {
    return gridTouch(point);
}

// A refused touch gets no lift: the lens goes back to rest at once.
bool GamePlaySceneMakeUp::refuseTouch() {
    lens_->setPosition(lensRestPosition);
    return false;
}

void GamePlaySceneMakeUp::levelTouchMoved(Vec2 point) {
    followFinger(point);
    ItemGridLevel::levelTouchMoved(point);
}

void GamePlaySceneMakeUp::levelTouchEnded(Vec2 point) {
    ItemGridLevel::levelTouchEnded(point);
    lens_->setPosition(lensRestPosition);
}

// --- choosing and flying an item on ---------------------------------------------

void GamePlaySceneMakeUp::chooseItem(int category, int page, int slot) {
    const int n = itemNumber(page, slot);
    closeGrid();
    if (explosionParticle) explosionParticle->restart();
    playEffect((kChoiceSoundPrefix + std::to_string(n - 2) + ".mp3").c_str());
    updateTexture(category, folder(category) + std::to_string(n) + ".png",
                  icon(category, page, slot), targetSprites[category]);
    gridFunOut();
}

// The flight starts at the chosen icon (the grid itself without one), taken
// into the layer's space.
Vec2 GamePlaySceneMakeUp::flightStart(const engine::Node* icon) const {
    const engine::Node* from = icon ? icon : grid();
    return from->parent() ? toNodeSpace(from->parent()->toWorldSpace(from->position()))
                          : from->position();
}

void GamePlaySceneMakeUp::itemLanded(int category, engine::Node* target) {
    const Category& row = kCategoryTable[category];
    playEffect(row.landingSound);
    if (row.landingScale > 0 && target) target->setScale(row.landingScale);
}

// --- photo -----------------------------------------------------------------------

void GamePlaySceneMakeUp::setPhotoButtonsVisible(bool visible) {
    for (engine::Node* button :
         {static_cast<engine::Node*>(nextButton), static_cast<engine::Node*>(homeButton),
          static_cast<engine::Node*>(cameraButton)})
        if (button) button->setVisible(visible);
    for (engine::Node* button : categoryButtons()) button->setVisible(visible);
}

void GamePlaySceneMakeUp::forwardButtonTapped() {
    setPhotoButtonsVisible(false);
    grid()->setVisible(false);
    if (photoFrame) photoFrame->setVisible(true);
    takePhoto(this, [this](bool success, const std::string&) { onScreenShot(success); });
}

// A failed capture restores nothing: home and next still answer by position.
void GamePlaySceneMakeUp::onScreenShot(bool success) {
    if (!success || leaving()) return;
    setPhotoButtonsVisible(true);
    if (photoFrame) photoFrame->setVisible(false);
    grid()->setVisible(false);
    SendMessageWithParams(kSavePhoto);
}

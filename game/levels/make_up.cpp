#include "game/levels/make_up.h"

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
constexpr const char* kGridNode = "grid";
constexpr const char* kNextPageNode = "girdbtn1";
constexpr const char* kPreviousPageNode = "girdbtn2";
constexpr const char* kCategoryButtonPrefix = "btn";
constexpr const char* kLensNode = "len";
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

// Grid slots in the grid node's space, top to bottom.
constexpr std::array<Vec2, GamePlaySceneMakeUp::kSlots> kSlotPlaces = {Vec2{58, 289}, Vec2{58, 188},
                                                                       Vec2{58, 101}};
constexpr int kZIcon = 2;
constexpr int kZFlight = 5;

// Timing.
constexpr double kItemsComeAfter = 5;
constexpr double kButtonsAnswerAfter = 2;
constexpr double kFlightSeconds = 0.7;
constexpr float kFlightEaseRate = 3;  // cubic
constexpr float kFlightScale = 1.0f;
constexpr float kEyeFactor = 3;

int itemNumber(int page, int slot) {
    return page * GamePlaySceneMakeUp::kSlots + slot + 1;
}

}  // namespace

bool GamePlaySceneMakeUp::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    categoryEnabled.fill(false);
    selectedCategory = 0;
    gridPage = 0;
    gridOpen = false;
    cameraEnabled = false;
    loadContent();
    LoadButton();
    return true;
}

void GamePlaySceneMakeUp::reportState(PlayState& state) const {
    PlayState::add(state.armed, "category", categoryEnabled);
}

void GamePlaySceneMakeUp::loadContent() {
    engine::Node* root = sceneRoot;
    girl_ = root->child(kGirlNode);
    girlTimeline_ = attachTimeline(girl_, kGirlFile);
    grid_ = root->child(kGridNode);
    grid_->setVisible(false);
    nextPageButton_ = grid_->child(kNextPageNode);
    previousPageButton_ = grid_->child(kPreviousPageNode);
    for (int c = 0; c < kCategories; ++c)
        categoryButtons_[c] = root->child(numbered(kCategoryButtonPrefix, c + 1));
    for (int c = 0; c < kCategories; ++c)
        targetSprites[c] = girl_->childPath(std::string(kFacePath) + kCategoryTable[c].target);
    lens_ = targetSprites[2];
    lensRestPosition = lens_->position();
    buildGrid();
}

void GamePlaySceneMakeUp::buildGrid() {
    for (int c = 0; c < kCategories; ++c)
        for (int p = 0; p < kPages; ++p)
            for (int s = 0; s < kSlots; ++s) {
                const int n = itemNumber(p, s);
                const std::string icon =
                    std::string(kCategoryTable[c].folder) + "Small/" + std::to_string(n) + ".png";
                engine::Ref<engine::Sprite> item = engine::Sprite::create(icon);
                item->setPosition(kSlotPlaces[s]);
                item->setTag(n - 1);
                item->setVisible(false);
                const std::string name = "gridItem_" + std::to_string(c) + "_" + std::to_string(p) +
                                         "_" + std::to_string(s);
                grid_->addChild(item, kZIcon, name);
                gridItems[c][p][s] = item.get();
            }
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneMakeUp::levelIntro() {
    girlTimeline_->play(kBreath, true);
    // The steps run on the layer: home and next stop them with its actions.
    runSteps({act::wait(kItemsComeAfter), act::call([this] {
                  if (!leaving()) sceneTimeline->play(kItemComing, false);
              }),
              act::wait(kButtonsAnswerAfter), act::call([this] {
                  if (leaving()) return;
                  sceneTimeline->play(kButtonAni, true);
                  categoryEnabled.fill(true);
                  cameraEnabled = true;
              })});
}

// --- grid ----------------------------------------------------------------------

void GamePlaySceneMakeUp::gridFun() {
    for (auto& category : gridItems)
        for (auto& page : category)
            for (engine::Node* icon : page) icon->setVisible(false);
    for (engine::Node* icon : gridItems[selectedCategory][gridPage]) {
        stopAllEffect();
        icon->setVisible(true);
    }
}

void GamePlaySceneMakeUp::gridFunOut() {
    for (auto& category : gridItems)
        for (auto& page : category)
            for (engine::Node* icon : page) icon->setVisible(false);
    grid_->setVisible(false);
}

// The grid and its arrows and icons answer only while the grid is on screen:
// the photo hides the grid without closing it.
bool GamePlaySceneMakeUp::gridShown() const {
    return grid_->visible();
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
    for (int c = 0; c < kCategories; ++c) {
        engine::Node* button = categoryButtons_[c];
        if (!categoryEnabled[c] || !button->visible() || !hits(button, point)) continue;
        selectedCategory = c;
        grid_->setVisible(true);
        gridFun();
        playEffect(kCategorySound);
        gridOpen = true;
        return refuseTouch();
    }

    if (gridShown()) {
        auto arrowHit = [&](engine::Node* arrow) {
            return arrow->visible() && getChildRect(grid_, arrow).contains(point);
        };
        if (arrowHit(nextPageButton_)) {
            gridPage = (gridPage + 1) % kPages;
            gridFun();
            return refuseTouch();
        }
        if (arrowHit(previousPageButton_)) {
            gridPage = (gridPage + kPages - 1) % kPages;
            gridFun();
            return refuseTouch();
        }
    }

    if (gridOpen && gridShown()) {
        for (int p = 0; p < kPages; ++p)
            for (int s = 0; s < kSlots; ++s) {
                engine::Node* icon = gridItems[selectedCategory][p][s];
                if (!icon->visible() || !getChildRect(grid_, icon).contains(point)) continue;
                chooseItem(selectedCategory, p, s);
                return true;
            }
    }
    return true;
}

// A refused touch gets no lift: the lens goes back to rest at once.
bool GamePlaySceneMakeUp::refuseTouch() {
    lens_->setPosition(lensRestPosition);
    return false;
}

void GamePlaySceneMakeUp::levelTouchMoved(Vec2 point) {
    followFinger(point);
    if (touchParticle) touchParticle->setPosition(point);
}

void GamePlaySceneMakeUp::levelTouchEnded(Vec2) {
    if (touchParticle) touchParticle->stop();
    lens_->setPosition(lensRestPosition);
}

// --- choosing and flying an item on ---------------------------------------------

void GamePlaySceneMakeUp::chooseItem(int category, int page, int slot) {
    const int n = itemNumber(page, slot);
    gridOpen = false;
    if (explosionParticle) explosionParticle->restart();
    playEffect((kChoiceSoundPrefix + std::to_string(n - 2) + ".mp3").c_str());
    updateTexture(category, kCategoryTable[category].folder + std::to_string(n) + ".png",
                  gridItems[category][page][slot], targetSprites[category]);
    gridFunOut();
}

void GamePlaySceneMakeUp::updateTexture(int category, const std::string& image, engine::Node* icon,
                                        engine::Node* target) {
    if (!target || category < 0 || category >= kCategories) return;
    // A node's position in the layer's space, so the flight also lands right
    // on a squeezed layer.
    auto placeOf = [this](const engine::Node* node) {
        return node->parent() ? toNodeSpace(node->parent()->toWorldSpace(node->position()))
                              : node->position();
    };
    const Vec2 from = placeOf(icon ? icon : grid_);
    const Vec2 to = placeOf(target);
    engine::Ref<engine::Sprite> flying = engine::Sprite::create(image);
    flying->setPosition(from);
    flying->setScale(kFlightScale);
    addChild(flying, kZFlight);

    // The flight runs on its own sprite, so it is not stopped with the layer's
    // actions; its landing checks that the level is not being left.
    engine::Weak<engine::Node> targetHandle(target);
    engine::Weak<engine::Sprite> flyingHandle(flying.get());
    flying->runAction(
        act::sequence({act::easeInOut(act::spawn({act::moveTo(kFlightSeconds, to),
                                                  act::scaleTo(kFlightSeconds, kFlightScale)}),
                                      kFlightEaseRate),
                       act::call([this, category, image, targetHandle, flyingHandle] {
                           if (leaving()) return;
                           if (auto* sprite = dynamic_cast<engine::Sprite*>(targetHandle.get())) {
                               sprite->setTexture(image);
                               sprite->setVisible(true);
                           }
                           if (auto* f = flyingHandle.get()) f->removeFromParent();
                           const Category& row = kCategoryTable[category];
                           playEffect(row.landingSound);
                           if (row.landingScale > 0)
                               if (auto* t = targetHandle.get()) t->setScale(row.landingScale);
                       })}));
}

// --- photo -----------------------------------------------------------------------

void GamePlaySceneMakeUp::setPhotoButtonsVisible(bool visible) {
    for (engine::Node* button :
         {static_cast<engine::Node*>(nextButton), static_cast<engine::Node*>(homeButton),
          static_cast<engine::Node*>(cameraButton)})
        if (button) button->setVisible(visible);
    for (engine::Node* button : categoryButtons_) button->setVisible(visible);
}

void GamePlaySceneMakeUp::forwardButtonTapped() {
    setPhotoButtonsVisible(false);
    grid_->setVisible(false);
    if (photoFrame) photoFrame->setVisible(true);
    takePhoto(this, [this](bool success, const std::string&) { onScreenShot(success); });
}

// A failed capture restores nothing: home and next still answer by position.
void GamePlaySceneMakeUp::onScreenShot(bool success) {
    if (!success || leaving()) return;
    setPhotoButtonsVisible(true);
    if (photoFrame) photoFrame->setVisible(false);
    grid_->setVisible(false);
    SendMessageWithParams(kSavePhoto);
}

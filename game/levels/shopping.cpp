/*
 * Plays a shopping trip: two popups speak, a car arrives and is tapped, then items are dragged
 * from the shelf into a trolley. Per-item flags for armed, dragging and bought decide what a touch
 * may do, while delayed steps arm whatever comes next. Item 0 is a guided first purchase that
 * unlocks the rest of its page and the next arrow. The items form two halves of two pages each;
 * buying the whole first half opens the second, and completing the second ends the level.
 */
#include "game/levels/shopping.h"

#include <algorithm>
#include <string>

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kArrivalFile = "ShoppinGirlCome.csb";
constexpr const char* kPop1File = "ShoppingPopUp1.csb";
constexpr const char* kPop2File = "ShoppingPopUp2.csb";
constexpr const char* kGirl1File = "ShoppingGirl1.csb";
constexpr const char* kGirl2File = "ShoppingGirl2.csb";
constexpr const char* kTrolleyBone = "traliFrontBone";
constexpr const char* kPickPrefix = "PickItem";
constexpr const char* kItemPrefix = "item";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr const char* kPopup1Talk = "sounds/shoppingScene/popup1.mp3";
constexpr const char* kPopup2Talk = "sounds/shoppingScene/popup2.mp3";
constexpr const char* kItemMove = "sounds/shoppingitemMove.mp3";
constexpr const char* kExpression1 = "sounds/expressions/1.mp3";
constexpr const char* kExpression2 = "sounds/expressions/2.mp3";
constexpr const char* kExpression5 = "sounds/expressions/5.mp3";
constexpr const char* kExpression6 = "sounds/expressions/6.mp3";
constexpr const char* kExpression11 = "sounds/expressions/11.mp3";
constexpr const char* kExpression14 = "sounds/expressions/14.mp3";

// Where a released item flies back to (scene coordinates), by item index.
constexpr std::array<Vec2, GamePlaySceneShopping::kItems> kItemHome = {
    Vec2{653.29f, 251.58f}, Vec2{853.65f, 389.68f}, Vec2{670.26f, 461.5f},  Vec2{737.48f, 332.35f},
    Vec2{645.9f, 337.69f},  Vec2{644.3f, 404.87f},  Vec2{792.46f, 324.42f}, Vec2{840.6f, 242.37f},
    Vec2{737.46f, 245.22f}, Vec2{869.64f, 472.77f}, Vec2{614.82f, 260.18f}, Vec2{893.66f, 245.7f}};

constexpr Vec2 kInTrolley{179.7f, -141.93f};  // trolley items land here (bone space)
constexpr double kIntoTrolleySeconds = 1;
constexpr double kReturnSeconds = 0.5;
constexpr Vec2 kHandAtFirstItem{620, 398};
// Rest position of the next arrow, restored after its shake is stopped.
constexpr Vec2 kNextArrowHome{392.68f, 119.89f};
constexpr Vec2 kShake{10, 0};
constexpr float kShakeSeconds = 0.5f;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseUp = 1.1f;
constexpr float kPulseDown = 1.0f;
constexpr int kPopStopFrame = 60;
constexpr int kItemsPerPage = 3;

// The two values must stay 0 and 1: they index the arrow arrays, and tapArrow finds the opposite
// arrow as 1 - arrow.
constexpr int kNextArrow = 0;      // "gridbtn1"
constexpr int kPreviousArrow = 1;  // "gridbtn2"

}  // namespace

// The base init has to succeed first, because loadContent dereferences sceneRoot straight away.
bool GamePlaySceneShopping::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    return true;
}

void GamePlaySceneShopping::reportState(PlayState& state) const {
    PlayState::add(state.armed, "car", carArmed);
    PlayState::add(state.armed, "item", itemArmed);
    PlayState::add(state.armed, "arrow", arrowArmed);
    PlayState::add(state.dragged, "item", dragging);
}

void GamePlaySceneShopping::loadContent() {
    engine::Node* root = sceneRoot;
    carBg_ = root->child("CarBg");
    arrivalTimeline_ = attachTimeline(carBg_, kArrivalFile);
    car_ = carBg_ ? carBg_->child("Car") : nullptr;
    pop1Timeline_ = attachTimeline(root->child("pop1"), kPop1File);
    pop2Timeline_ = attachTimeline(root->child("pop2"), kPop2File);
    girl1_ = root->child("Girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = root->child("Girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    // The trolley's items are children of this bone of the second girl, so they follow its
    // movement and their positions are in its space.
    engine::Node* bone = girl2_ ? girl2_->child(kTrolleyBone) : nullptr;
    dummy_ = root->child("dummy");
    grid_ = root->child("grid");
    engine::Node* shelf = root->child("bg");
    // One index ties together the four nodes of an item: the copy in the trolley, the entry in the
    // grid, the draggable node and the picture on the shelf. Where the bone, grid or shelf is
    // absent, the pointers stay null and later steps skip them.
    for (int i = 0; i < kItems; ++i) {
        const std::string item = numbered(kItemPrefix, i);
        trolleyItems_[i] = bone ? bone->child(item) : nullptr;
        entries_[i] = grid_ ? grid_->child(std::to_string(i)) : nullptr;
        pickItems_[i] = root->child(numbered(kPickPrefix, i));
        shelfItems_[i] = shelf ? shelf->child(item) : nullptr;
    }
    if (grid_) {
        arrows_[kNextArrow] = grid_->child("gridbtn1");
        arrows_[kPreviousArrow] = grid_->child("gridbtn2");
    }
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneShopping::levelIntro() {
    // The waits run one after another, so the car can be tapped 15.8333 s after the start: 3 + 1 +
    // 2 + 1.3333 + 1 + 2 + 1.5 + 4.
    runSteps({act::wait(3), step([this] {
                  playEffect(kPopupCome, false);
                  sceneTimeline->play("PopUpCome1", false);
              }),
              act::wait(1), step([this] {
                  playEffect(kPopup1Talk, false);
                  pop1Timeline_->play("lipAni", true);
              }),
              act::wait(2), step([this] {
                  pop1Timeline_->stopAt(kPopStopFrame);
                  sceneTimeline->play("PopUpOut1", false);
              }),
              act::wait(1.3333), step([this] {
                  playEffect(kPopupCome, false);
                  sceneTimeline->play("PopUpCome2", false);
              }),
              act::wait(1), step([this] {
                  playEffect(kPopup2Talk, false);
                  pop2Timeline_->play("lipAni", true);
              }),
              act::wait(2), step([this] {
                  pop2Timeline_->stopAt(kPopStopFrame);
                  sceneTimeline->play("PopUpOut2", false);
              }),
              act::wait(1.5), step([this] { arrivalTimeline_->play("CarComing", false); }),
              act::wait(4), step([this] {
                  showHand();
                  carArmed = true;
              })});

    // The girls' loop (11.5 s a pass) runs until the level is left.
    runAction(act::forever(act::sequence(
        {step([this] {
             girl1Timeline_->play("breathing", false);
             girl2Timeline_->play("breathing", false);
         }),
         act::wait(3.16667), step([this] { girl1Timeline_->play("pushTrali", false); }),
         act::wait(0.666), step([this] {
             girl2Timeline_->play("traliMove", false);
             playEffect(kExpression2, false);
         }),
         act::wait(1), step([this] { playEffect(kExpression6, false); }), act::wait(1),
         step([this] { playEffect(kExpression11, false); }), act::wait(1),
         step([this] { playEffect(kExpression14, false); }), act::wait(0.8333), step([this] {
             playEffect(kExpression5, false);
             girl2Timeline_->play("wait", false);
             girl1Timeline_->play("dance", false);
             playEffect(kExpression1, false);
         }),
         act::wait(1), act::wait(2.8333)})));
}

// --- touches -------------------------------------------------------------------

bool GamePlaySceneShopping::levelTouchBegan(Vec2 point) {
    // The first match takes the touch, in the order car, arrows, items, and among overlapping
    // items the lowest index wins. The answer is true even when nothing is hit.
    if (carArmed && hits(car_, point)) {
        tapCar();
        return true;
    }
    for (int arrow : {kNextArrow, kPreviousArrow}) {
        // The scene root spans the layer one to one, so the grid's parent space
        // is the layer's space.
        if (arrowArmed[arrow] && getChildRect(grid_, arrows_[arrow]).contains(point)) {
            tapArrow(arrow);
            return true;
        }
    }
    for (int i = 0; i < kItems; ++i) {
        if (itemArmed[i] && hits(pickItems_[i], point)) {
            pickItem(i);
            return true;
        }
    }
    return true;
}

void GamePlaySceneShopping::levelTouchMoved(Vec2 point) {
    if (touchParticle) touchParticle->setPosition(point);
    for (int i = 0; i < kItems; ++i) {
        if (!dragging[i]) continue;
        dragTo(pickItems_[i], point);
        // An item is bought as soon as its box meets the target during the drag, without waiting
        // for the finger to lift. dropItem clears the dragging flag, so later moves and the touch
        // end pass over it.
        if (boxesMeet(pickItems_[i], dummy_)) dropItem(i);
    }
}

void GamePlaySceneShopping::levelTouchEnded(Vec2) {
    if (touchParticle) touchParticle->stop();
    // Item 0 goes home without being recorded in releasedItem, which takes only indexes from 1 up.
    if (dragging[0]) {
        releaseItem(0);
        return;
    }
    for (int i = 1; i < kItems; ++i) {
        if (!dragging[i]) continue;
        releasedItem = i;
        releaseItem(i);
        return;
    }
}

// --- steps ---------------------------------------------------------------------

void GamePlaySceneShopping::tapCar() {
    playEffect(kSelection, false);
    hideHand();
    arrivalTimeline_->play("GirShow", false);
    ExplosionParticalPlay();
    // Disarmed at once so that a second tap cannot start the steps below again. Item 0 becomes
    // available 5.5 s after the tap (2 + 1.5 + 2).
    carArmed = false;
    runSteps({act::wait(2), step([this] { sceneTimeline->play("CarBgOut", false); }),
              act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(2), step([this] {
                  scaleUpDown(entries_[0], kPulseSeconds, kPulseUp, kPulseDown);
                  moveHand(kHandAtFirstItem);
                  showHand();
                  itemArmed[0] = true;
              })});
}

// A bought item can never be armed again through here, so callers may offer a whole page without
// checking. With items 0 and 1 bought, offering 0 to 2 arms only item 2.
void GamePlaySceneShopping::offer(int i, bool on) {
    itemArmed[i] = on && !bought[i];
}

// Turns the page within the current half. The tapped arrow is disarmed immediately and the
// opposite one is armed 1 s later, so the two take turns.
void GamePlaySceneShopping::tapArrow(int arrow) {
    playEffect(kSelection, false);
    arrowArmed[arrow] = false;
    page = arrow == kNextArrow ? 1 : 0;
    // Items of the page being left are withdrawn and those of the new page offered. With base 0,
    // the next arrow sets page to 1, disarms items 0 to 2 and offers 3 to 5.
    const int base = half * kHalfItems;
    for (int k = 0; k < kItemsPerPage; ++k) {
        offer(base + (1 - page) * kItemsPerPage + k, false);
        offer(base + page * kItemsPerPage + k, true);
    }
    sceneTimeline->play(arrow == kNextArrow ? "bgMoveNext" : "BgMoveBack", false);
    const int other = 1 - arrow;
    runSteps({act::wait(1), step([this, other] { arrowArmed[other] = true; })});
}

void GamePlaySceneShopping::pickItem(int i) {
    playEffect(kSelection, false);
    engine::Node* item = pickItems_[i];
    pick(item);  // a fly-home still running stops
    // Makes the return step of an earlier release stale; otherwise it would hide the item while
    // the finger holds it. The serial is kept per item, so picking one item does not cancel
    // another's return to the shelf.
    ++pickSerial_[i];
    item->setVisible(true);
    if (shelfItems_[i]) shelfItems_[i]->setVisible(false);
    if (handPointer2) handPointer2->setVisible(true);
    dragging[i] = true;
    // Only item 0 was introduced with a pulsing grid entry and the hand, so only its pick has to
    // clear them.
    if (i == 0) {
        reSetNode(entries_[0]);
        hideHand();
    }
}

// Completes a purchase: the dragged node and the grid entry disappear and the copy in the trolley
// takes over. Setting bought keeps later page turns from offering the item again.
void GamePlaySceneShopping::dropItem(int i) {
    bought[i] = true;
    if (handPointer2) handPointer2->setVisible(false);
    pickItems_[i]->setVisible(false);
    if (entries_[i]) entries_[i]->setVisible(false);
    itemArmed[i] = false;
    dragging[i] = false;
    if (engine::Node* inTrolley = trolleyItems_[i]) {
        inTrolley->setVisible(true);
        inTrolley->runAction(act::moveTo(kIntoTrolleySeconds, kInTrolley));
    }
    playEffect(kItemMove, false);
    // Items 1 and 2 are offered only by the steps firstItemBought starts, so this drop cannot
    // complete a half and the check below is not needed.
    if (i == 0) {
        firstItemBought();
        return;
    }
    const int h = i < kHalfItems ? First : Second;
    // Only the drop that completes the half ends it, 1 s after that drop.
    const auto first = bought.begin() + h * kHalfItems;
    if (!std::all_of(first, first + kHalfItems, [](bool b) { return b; })) return;
    runSteps({act::wait(1), step([this, h] { halfDone(h); })});
}

void GamePlaySceneShopping::firstItemBought() {
    // Held weakly because the last step runs 3 s later, when the arrow may be gone; the step then
    // does nothing.
    engine::Weak<engine::Node> arrow(arrows_[kNextArrow]);
    runSteps({act::wait(1), step([this] {
                  shakeNode(arrows_[kNextArrow], kShake.x, kShake.y, kShakeSeconds);
                  offer(1, true);
                  offer(2, true);
                  arrowArmed[kNextArrow] = true;
              }),
              act::wait(2), step([arrow] {
                  if (engine::Node* a = arrow.get()) {
                      // Stopping can catch the shake away from its centre, so the position is then
                      // set explicitly.
                      a->stopAllActions();
                      a->setPosition(kNextArrowHome);
                  }
              })});
}

// Runs once per half, 1 s after the drop that completed it.
void GamePlaySceneShopping::halfDone(int h) {
    if (halfCompleted[h]) return;
    halfCompleted[h] = true;
    ExplosionParticalPlay();
    if (h == First) {
        // The second half's grid entries appear at once, but its items can be picked only after
        // the 2 s wait below.
        for (int i = kHalfItems; i < kItems; ++i)
            if (entries_[i]) entries_[i]->setVisible(true);
        runSteps({act::wait(2), step([this] {
                      // Until this switch an arrow tap still works on the first half, where
                      // everything is bought, so it arms no item; it does update page, which is
                      // read here.
                      half = Second;
                      // The page shown, or the one a page move still under way goes to.
                      for (int k = 0; k < kItemsPerPage; ++k)
                          offer(kHalfItems + page * kItemsPerPage + k, true);
                  })});
        return;
    }
    // The level-up opens 3 s from here, which is 4 s after the last drop.
    runSteps({act::wait(2), step([this] { sceneTimeline->play("gridMove", false); }), act::wait(1),
              step([this] { openLevelUp(); })});
}

// Sends an unbought item home. It stays armed, so it can be caught again in flight.
void GamePlaySceneShopping::releaseItem(int i) {
    dragging[i] = false;
    if (handPointer2) handPointer2->setVisible(false);
    pickItems_[i]->runAction(act::moveTo(kReturnSeconds, kItemHome[i]));
    // Taken after the latest pick. If the release sees serial 3 and the item is caught 0.2 s
    // later, the serial becomes 4 and the step at 0.5 s leaves the item alone.
    const int serial = pickSerial_[i];
    // Back on the shelf unless the item was picked again meanwhile.
    runSteps({act::wait(kReturnSeconds), step([this, i, serial] {
                  if (serial != pickSerial_[i] || dragging[i] || bought[i]) return;
                  pickItems_[i]->setVisible(false);
                  if (shelfItems_[i]) shelfItems_[i]->setVisible(true);
                  // The hand was hidden when item 0 was picked, so it returns to guide another
                  // try.
                  if (i == 0) showHand();
              })});
}

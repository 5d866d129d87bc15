/*
 * Runs a level inside a car as five activities in a row: music, snacks, a belt, a money box and
 * painting. Each is opened by its own button; startActivity brings in the panel and arms its items
 * after a wait, and the last step of an activity arms the next button. levelTouchBegan acts on
 * nothing but armed items, and the held flags tell the move and end handlers what is being
 * dragged. The money items form their own chain, each drop arming the next, while snacks and belt
 * designs can be chosen repeatedly until the done button is tapped. Finishing the flower opens the
 * level-up popup.
 */
#include "game/levels/car_inside.h"

#include "engine/actions/action.h"
#include "game/levels/rubbing.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kCarBgFile = "CarBgAni.csb";
constexpr const char* kCarFile = "CarAni.csb";
constexpr const char* kGirlFile = "CarGirl.csb";
constexpr const char* kPopUp1File = "CarPopUp1.csb";
constexpr const char* kPopUp2File = "CarPopUp2.csb";
constexpr const char* kEatFile = "CarEat.csb";
constexpr const char* kBeltFile = "CarBeltMaking.csb";
constexpr const char* kMoneyFile = "CarMoneyInsert.csb";
constexpr const char* kDrawingFile = "CarDrawing.csb";
// chooseDesign adds the design number and ".png", so design 4 loads "belt/4.png". The numbers
// start at 1.
constexpr const char* kBeltPicturePrefix = "belt/";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr const char* kPopup1Talk = "sounds/carinside/popup1.mp3";
constexpr const char* kPopup2Talk = "sounds/carinside/popup2.mp3";
constexpr const char* kMusicTurnOn = "sounds/music-turn-on.mp3";
constexpr const char* kEat = "sounds/eat1.mp3";
constexpr const char* kBeltJoined = "sounds/belt-joined.mp3";
constexpr const char* kFlowersPick = "sounds/flowers-pick.mp3";
constexpr const char* kSavingBoxCome = "sounds/saving-box-come.mp3";
constexpr const char* kMoneyInsert = "sounds/money-insert.mp3";
constexpr const char* kInsertMoney1 = "sounds/insert-money1.mp3";
// Played both when item 2 is offered and when the key is offered.
constexpr const char* kInsertMoney2 = "sounds/insert-money2.mp3";
constexpr const char* kInsertMoney3 = "sounds/insert-money3.mp3";
constexpr const char* kInsertMoney4 = "sounds/insert-money4.mp3";
constexpr const char* kPencil = "sounds/PencilSounds.mp3";

// Intro pop-ups.
constexpr Vec2 kPopUpShown{401, 64};
// Same x as the shown point, so the pop-ups slide straight up and down.
constexpr Vec2 kPopUpHidden{401, -409};
constexpr int kLipStopFrame = 60;

// Frames of the main timeline at which each activity button's hint stops.
constexpr std::array<int, 5> kButtonFrames = {40, 120, 250, 600, 740};
constexpr int kBgStopFrame = 60;
constexpr int kPlainBeltFrame = 30;
// Six entries, as the key stops its hint here too. kMoneyHome below has five, because the key is
// tapped and not dragged and so needs no way home.
constexpr std::array<int, 6> kMoneyFrames = {40, 130, 220, 360, 450, 540};
constexpr int kBrushFrame = 60;

// Home points, scene coordinates.
constexpr std::array<Vec2, 5> kMoneyHome = {Vec2{489.45f, 133.84f}, Vec2{611.86f, 136.52f},
                                            Vec2{724.3f, 137.61f}, Vec2{487.27f, 138.2f},
                                            Vec2{621.24f, 133.44f}};
constexpr Vec2 kBrushHome{483.64f, 171.48f};

// Handed to flyHome for the money and the brush, where the hint animation is to play again after
// the flight.
constexpr double kHintDelay = 0.5;

// Indexes.
constexpr int kSecondPage = 0;  // "gridbtn1"
constexpr int kFirstPage = 1;   // "gridbtn2"
constexpr int kDone = 2;        // "gridbtn3"
constexpr int kPerPage = 3;
constexpr int kFirstPageSnacks = 3;  // snacks 0-2; 3-4 on the second page
constexpr int kNote1 = 3;
constexpr int kNote2 = 4;
constexpr int kKey = 5;

}  // namespace

bool GamePlaySceneCarInside::init(engine::PhysicsWorld* world) {
    // Has to succeed before loadContent, which starts from sceneRoot.
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    return true;
}

// Money and brush stay armed while they are held, so an item in the hand counts as armed and as
// dragged at once.
void GamePlaySceneCarInside::reportState(PlayState& state) const {
    PlayState::add(state.armed, "button", buttonArmed);
    PlayState::add(state.armed, "snack", snackArmed);
    PlayState::add(state.armed, "snackPanel", snackPanelArmed);
    PlayState::add(state.armed, "plainBelt", plainBeltArmed);
    PlayState::add(state.armed, "design", designArmed);
    PlayState::add(state.armed, "beltPanel", beltPanelArmed);
    PlayState::add(state.armed, "money", moneyArmed);
    PlayState::add(state.armed, "brush", brushArmed);
    PlayState::add(state.dragged, "money", moneyHeld);
    PlayState::add(state.dragged, "brush", brushHeld);
    state.counts["stroke"] = strokeCount;
}

void GamePlaySceneCarInside::loadContent() {
    engine::Node* root = sceneRoot;
    for (int i = 0; i < kButtons; ++i) buttons_[i] = root->child(numbered("btn", i + 1));
    carBg_ = root->child("CarBg");
    carBgTimeline_ = attachTimeline(carBg_, kCarBgFile);
    car_ = root->child("Car");
    carTimeline_ = attachTimeline(car_, kCarFile);
    // The girl hangs inside the car node and the belt on one of her bones, so both are reached by
    // path and not from the root.
    girl_ = car_->childPath("car/Girl");
    girlTimeline_ = attachTimeline(girl_, kGirlFile);
    // Null when the node is missing or isn't a sprite, which is why the code checks belt_ before
    // using it.
    belt_ = dynamic_cast<engine::Sprite*>(girl_->childPath("BeltBone/Belt"));
    popUp1_ = root->child("PopUp1");
    popUp1Timeline_ = attachTimeline(popUp1_, kPopUp1File);
    popUp2_ = root->child("PopUp2");
    popUp2Timeline_ = attachTimeline(popUp2_, kPopUp2File);

    eatingBg_ = root->child("EatingBg");
    eatTimeline_ = attachTimeline(eatingBg_, kEatFile);
    // Snack names count from 0, "eatitem0", as do the money items, while buttons and designs count
    // from 1.
    for (int i = 0; i < kSnacks; ++i) snacks_[i] = eatingBg_->child(numbered("eatitem", i));
    for (int i = 0; i < kPanelButtons; ++i)
        snackPanelButtons_[i] = eatingBg_->child(numbered("gridbtn", i + 1));

    beltBg_ = root->child("BeltMakingBg");
    beltTimeline_ = attachTimeline(beltBg_, kBeltFile);
    plainBelt_ = beltBg_->child("item1");
    beltMove_ = beltBg_->childAs<engine::Sprite>("BeltMove");
    for (int i = 0; i < kDesigns; ++i) designs_[i] = beltBg_->child(numbered("griditem", i + 1));
    for (int i = 0; i < kPanelButtons; ++i)
        beltPanelButtons_[i] = beltBg_->child(numbered("gridbtn", i + 1));

    moneyBg_ = root->child("MoneyBg");
    moneyTimeline_ = attachTimeline(moneyBg_, kMoneyFile);
    for (int i = 0; i < kMoneyItems; ++i) money_[i] = moneyBg_->child(numbered("item", i));
    shadow1_ = moneyBg_->child("Shadow1");
    shadow2_ = moneyBg_->child("Shadow2");
    // The shadows mark where the notes go and stay hidden until pickMoney shows the one that
    // belongs to the held note.
    shadow1_->setVisible(false);
    shadow2_->setVisible(false);

    drawingBg_ = root->child("DrawingBg");
    drawingTimeline_ = attachTimeline(drawingBg_, kDrawingFile);
    flower_ = drawingBg_->child("flower1");
    brush_ = drawingBg_->child("item");
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneCarInside::levelIntro() {
    // The first pop-up comes at 3 s, talks at 4 s and leaves at 6 s; the second follows at 7.3333,
    // 8.3333 and 10.3333 s. The first button is armed at 11.8333 s.
    runSteps({act::wait(3), step([this] {
                  playEffect(kPopupCome, false);
                  popUp1_->runAction(act::moveTo(1, kPopUpShown));
              }),
              act::wait(1), step([this] {
                  playEffect(kPopup1Talk, false);
                  popUp1Timeline_->play("lipAni", true);
              }),
              act::wait(2), step([this] {
                  popUp1Timeline_->stopAt(kLipStopFrame);
                  // The slide out takes 1 s and the next step waits 1.3333 s, so the first pop-up
                  // is gone before the second moves to the same spot.
                  popUp1_->runAction(act::moveTo(1, kPopUpHidden));
              }),
              act::wait(1.3333), step([this] {
                  playEffect(kPopupCome, false);
                  popUp2_->runAction(act::moveTo(1, kPopUpShown));
              }),
              act::wait(1), step([this] {
                  playEffect(kPopup2Talk, false);
                  popUp2Timeline_->play("lipAni", true);
              }),
              act::wait(2), step([this] {
                  popUp2Timeline_->stopAt(kLipStopFrame);
                  popUp2_->runAction(act::moveTo(1, kPopUpHidden));
              }),
              act::wait(1.5), step([this] {
                  girlTimeline_->play("waterThorw", true);
                  carTimeline_->play("CarAni", true);
                  carBgTimeline_->play("bgMove", true);
                  playEffect(kMusicTurnOn, false);
                  sceneTimeline->play("btnAni1", true);
                  buttonArmed[0] = true;
              })});
}

// --- touches -------------------------------------------------------------------

bool GamePlaySceneCarInside::levelTouchBegan(Vec2 point) {
    // Tests the flag first, so the hit test is skipped for items that aren't armed.
    auto tapped = [&](const engine::Node* node, bool armed) { return armed && hits(node, point); };
    for (int b = 0; b < kButtons; ++b) {
        if (!tapped(buttons_[b], buttonArmed[b])) continue;
        playEffect(kSelection, false);
        // Disarmed before the activity starts, so a button opens its activity once.
        buttonArmed[b] = false;
        startActivity(b);
        return true;
    }
    for (int i = 0; i < kSnacks; ++i) {
        if (!tapped(snacks_[i], snackArmed[i])) continue;
        eatSnack(i);
        return true;
    }
    if (tapped(snackPanelButtons_[kSecondPage], snackPanelArmed[kSecondPage])) {
        // The two panels number their pages in opposite ways: for snacks 0 is the second page and
        // 1 the first, whereas showDesignPage takes 0 for the first and 1 for the second.
        showSnackPage(0);
        return true;
    }
    if (tapped(snackPanelButtons_[kFirstPage], snackPanelArmed[kFirstPage])) {
        showSnackPage(1);
        return true;
    }
    if (tapped(snackPanelButtons_[kDone], snackPanelArmed[kDone])) {
        snackDone();
        return true;
    }
    if (tapped(plainBelt_, plainBeltArmed)) {
        putBeltOn();
        return true;
    }
    for (int n = 0; n < kDesigns; ++n) {
        if (!tapped(designs_[n], designArmed[n])) continue;
        // Passes the design number from 1 to 6, not the array index, because the picture files are
        // numbered that way.
        chooseDesign(n + 1);
        return true;
    }
    if (tapped(beltPanelButtons_[kSecondPage], beltPanelArmed[kSecondPage])) {
        showDesignPage(1);
        return true;
    }
    if (tapped(beltPanelButtons_[kFirstPage], beltPanelArmed[kFirstPage])) {
        showDesignPage(0);
        return true;
    }
    if (tapped(beltPanelButtons_[kDone], beltPanelArmed[kDone])) {
        beltDone();
        return true;
    }
    for (int j = 0; j < kMoneyItems; ++j) {
        if (!tapped(money_[j], moneyArmed[j])) continue;
        pickMoney(j);
        return true;
    }
    if (tapped(brush_, brushArmed)) pickBrush();
    return true;
}

void GamePlaySceneCarInside::levelTouchMoved(Vec2 point) {
    // The particle may be absent, so it is checked here and at the end of the touch.
    if (touchParticle) touchParticle->setPosition(point);
    for (int j = 0; j < kHeldItems; ++j) {
        if (!moneyHeld[j]) continue;
        dragTo(money_[j], point);
        // The drop happens on contact, with the finger still down; dropMoney clears the held flag,
        // so further moves leave the item alone.
        if (boxesMeet(money_[j], moneyTarget(j))) dropMoney(j);
    }
    if (brushHeld) {
        dragTo(brush_, point);
        paint();
    }
}

// Handles what is still held, which means it was let go off target. Dropped money and a finished
// brush have already cleared their flags.
void GamePlaySceneCarInside::levelTouchEnded(Vec2) {
    if (touchParticle) touchParticle->stop();
    for (int j = 0; j < kHeldItems; ++j) {
        if (!moneyHeld[j]) continue;
        moneyHeld[j] = false;
        // The hand or shadow was shown by pickMoney as the target and has to go when the drag
        // ends.
        moneyTarget(j)->setVisible(false);
        releasedMoney = j;
        // The armed flag isn't cleared on release, so the item can be picked up for another try.
        // The hint name follows the index, "itemAni2" for item 2.
        flyHome(money_[j], kMoneyHome[j], moneyTimeline_, numbered("itemAni", j), kHintDelay,
                moneyArmed[j]);
    }
    if (brushHeld) {
        brushHeld = false;
        hideHand();
        flyHome(brush_, kBrushHome, drawingTimeline_, "BrushAni", kHintDelay, brushArmed);
    }
}

// --- activity buttons ----------------------------------------------------------------

void GamePlaySceneCarInside::startActivity(int button) {
    // Halts the looping button hint on a fixed frame before the same timeline is used for the
    // panel animation.
    sceneTimeline->stopAt(kButtonFrames[button]);
    switch (button) {
        case 0:
            sceneTimeline->play("MusiceShow", false);
            // The music has no panel and nothing to do, so the snack button follows after 1 s.
            runSteps({act::wait(1), step([this] {
                          sceneTimeline->play("btnAni2", true);
                          buttonArmed[1] = true;
                      })});
            break;
        case 1:
            sceneTimeline->play("EatingBgCome", false);
            // The car halts while the girls eat.
            carTimeline_->pause();
            carBgTimeline_->stopAt(kBgStopFrame);
            // The snacks are armed 1.5 s after the panel starts to come in, so they can't be
            // tapped while it is moving.
            runSteps({act::wait(1.5), step([this] {
                          // Arms the first page alone, snacks 0 to 2, but the panel buttons of
                          // both pages and the done button.
                          for (int i = 0; i < kFirstPageSnacks; ++i) snackArmed[i] = true;
                          snackPanelArmed.fill(true);
                      })});
            break;
        case 2:
            sceneTimeline->play("BeltBgShow", false);
            runSteps({act::wait(1.5), step([this] {
                          beltTimeline_->play("ItemAni", true);
                          plainBeltArmed = true;
                      })});
            break;
        case 3:
            sceneTimeline->play("MoneyBgComing", false);
            playEffect(kSavingBoxCome, false);
            runSteps({act::wait(1.5), step([this] {
                          moneyTimeline_->play("itemAni0", true);
                          moneyArmed[0] = true;
                      })});
            break;
        // Button 4, the painting.
        default:
            sceneTimeline->play("DrawingBgCome", false);
            runSteps({act::wait(1.5), step([this] {
                          drawingTimeline_->play("BrushAni", true);
                          brushArmed = true;
                      })});
            break;
    }
}

// --- snack panel ----------------------------------------------------------------------

void GamePlaySceneCarInside::eatSnack(int i) {
    // Snacks and panel are locked together for the 1.5 s of eating, so neither a second snack, a
    // page change nor the done button can cut in while the eaten one is hidden.
    snackArmed.fill(false);
    snackPanelArmed.fill(false);
    snacks_[i]->setVisible(false);
    eatTimeline_->play(numbered("Eat", i), false);
    eatenSnack = i;
    runSteps(
        {act::wait(0.5), step([this] { playEffect(kEat, false); }), act::wait(1), step([this, i] {
             // The snack comes back and can be eaten again; no count ends this activity, only the
             // done button does.
             snacks_[i]->setVisible(true);
             snackPanelArmed.fill(true);
             enableSnackPage();
         })});
}

// The page last chosen; the first page before any page button was used.
void GamePlaySceneCarInside::enableSnackPage() {
    // Page 0 is the second page. With snackPage at 0, snack 3 gives true == true and is armed,
    // snack 1 gives false == true and isn't.
    const bool second = snackPage == 0;
    for (int i = 0; i < kSnacks; ++i) snackArmed[i] = (i >= kFirstPageSnacks) == second;
}

void GamePlaySceneCarInside::showSnackPage(int page) {
    // Remembered so that eatSnack can arm the right page again after eating.
    snackPage = page;
    const bool second = page == 0;
    for (int i = 0; i < kSnacks; ++i) {
        const bool on = (i >= kFirstPageSnacks) == second;
        // Visibility and flag change together, so a snack of the hidden page can't be tapped.
        snacks_[i]->setVisible(on);
        snackArmed[i] = on;
    }
}

void GamePlaySceneCarInside::snackDone() {
    snackArmed.fill(false);
    snackPanelArmed.fill(false);
    sceneTimeline->play("eatingBgOut", false);
    // The stars come at 1.5 s and the belt button is armed at 3.5 s.
    runSteps({act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(2), step([this] {
                  sceneTimeline->play("btnAni3", true);
                  buttonArmed[2] = true;
              })});
}

// --- belt panel ----------------------------------------------------------------------

void GamePlaySceneCarInside::putBeltOn() {
    beltTimeline_->stopAt(kPlainBeltFrame);
    beltTimeline_->play("BeltMoveOn", false);
    playEffect(kBeltJoined, false);
    plainBeltArmed = false;
    // The worn belt appears at 2 s, the design grid starts to come at 4 s, and the first three
    // designs and the panel are armed at 5 s.
    runSteps({act::wait(2), step([this] {
                  if (belt_) belt_->setVisible(true);
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] { beltTimeline_->play("GridComing", false); }),
              act::wait(1), step([this] {
                  for (int n = 0; n < kPerPage; ++n) designArmed[n] = true;
                  beltPanelArmed.fill(true);
              })});
}

void GamePlaySceneCarInside::chooseDesign(int n) {
    // Captured by value below, so when a second design is tapped within 0.8333 s the pending step
    // still applies its own picture and the later tap wins in the end.
    const std::string picture = kBeltPicturePrefix + std::to_string(n) + ".png";
    if (beltMove_) beltMove_->setTexture(picture);
    // The designs stay armed here, unlike the snacks, so the choice can be changed until beltDone.
    beltTimeline_->play("BeltMove", false);
    chosenDesign = n;
    // Each change re-textures the worn belt with its own design.
    runSteps({act::wait(0.8333), step([this, picture] {
                  playEffect(kBeltJoined, false);
                  if (belt_) belt_->setTexture(picture);
              })});
}

// Page 0: designs 1-3; page 1: designs 4-6.
void GamePlaySceneCarInside::showDesignPage(int page) {
    for (int n = 0; n < kDesigns; ++n) {
        // Integer division gives the page: n = 2 gives 0 and n = 3 gives 1.
        const bool on = n / kPerPage == page;
        designs_[n]->setVisible(on);
        designArmed[n] = on;
    }
}

void GamePlaySceneCarInside::beltDone() {
    // Disarmed first, so no design can be chosen while the grid leaves.
    designArmed.fill(false);
    beltPanelArmed.fill(false);
    beltTimeline_->play("GridDown", false);
    // The stars come at 1.5 s, the flower moves at 4.5 s and the money button is armed at 9 s.
    runSteps({act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(3), step([this] {
                  carBgTimeline_->stopAt(kBgStopFrame);
                  sceneTimeline->play("FlowerMove", false);
              }),
              act::wait(4.5), step([this] {
                  playEffect(kFlowersPick, false);
                  sceneTimeline->play("btnAni4", true);
                  buttonArmed[3] = true;
              })});
}

// --- money box -------------------------------------------------------------------------

engine::Node* GamePlaySceneCarInside::moneyTarget(int j) const {
    // The two notes have a shadow of their own as target; items 0 to 2 are dropped on the hand
    // pointer. Showing, testing and hiding the target all go through this method, so they agree on
    // the node.
    if (j == kNote1) return shadow1_;
    if (j == kNote2) return shadow2_;
    return handPointer;
}

void GamePlaySceneCarInside::pickMoney(int j) {
    moneyTimeline_->pause();
    // The key is tapped, not dragged, so it leaves before a held flag is set; kMoneyHome has no
    // entry for it.
    if (j == kKey) {
        turnKey();
        return;
    }
    pick(money_[j]);
    moneyTimeline_->stopAt(kMoneyFrames[j]);
    moneyTarget(j)->setVisible(true);
    moneyHeld[j] = true;
}

void GamePlaySceneCarInside::dropMoney(int j) {
    moneyTarget(j)->setVisible(false);
    money_[j]->setVisible(false);
    moneyArmed[j] = false;
    // Must be cleared here, or the touch end would fly the item home after it has been dropped.
    moneyHeld[j] = false;
    moneyTimeline_->play(numbered("drop", j), false);
    playEffect(kMoneyInsert, false);
    // Builds the step that offers the next item. `next` and `sound` are copied into the inner
    // lambda, because that one runs long after dropMoney has returned.
    auto offer = [this](int next, const char* sound) {
        return step([this, next, sound] {
            playEffect(sound, false);
            moneyTimeline_->play(numbered("itemAni", next), true);
            moneyArmed[next] = true;
        });
    };
    switch (j) {
        case 0:
            runSteps({act::wait(1.3333), offer(1, kInsertMoney1)});
            break;
        case 1:
            runSteps({act::wait(1.3333), offer(2, kInsertMoney2)});
            break;
        case 2:
            // Written out instead of using offer, as the second group has to come in first: stars
            // at 1.3333 s, "ItemComing" at 3.3333 s, the first note armed at 4.8333 s.
            runSteps({act::wait(1.3333), step([this] {
                          ExplosionParticalPlay();
                          playEffect(kInsertMoney3, false);
                      }),
                      act::wait(2), step([this] { moneyTimeline_->play("ItemComing", false); }),
                      act::wait(1.5), step([this] {
                          moneyTimeline_->play("itemAni3", true);
                          moneyArmed[kNote1] = true;
                      })});
            break;
        case kNote1:
            runSteps({act::wait(1.3333), offer(kNote2, kInsertMoney4)});
            break;
        // The second note, the last item that is dragged; it offers the key.
        default:
            runSteps({act::wait(1.3333), offer(kKey, kInsertMoney2)});
            break;
    }
}

void GamePlaySceneCarInside::turnKey() {
    moneyTimeline_->stopAt(kMoneyFrames[kKey]);
    moneyTimeline_->play("KeyWorking", false);
    // Cleared so that a second tap can't turn the key again during the animation.
    moneyArmed[kKey] = false;
    // The stars come at 5 s, the money panel leaves at 7 s, "BoyOut" plays at 8.3333 s and the
    // painting button is armed at 9.8333 s.
    runSteps({act::wait(5), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { sceneTimeline->play("MoenyBgOut", false); }), act::wait(1.3333),
              step([this] { sceneTimeline->play("BoyOut", false); }), act::wait(1.5), step([this] {
                  sceneTimeline->play("btnAni5", true);
                  buttonArmed[4] = true;
              })});
}

// --- painting ----------------------------------------------------------------------------

void GamePlaySceneCarInside::pickBrush() {
    pick(brush_);
    drawingTimeline_->stopAt(kBrushFrame);
    // The hand shows again at each pick and stays until the brush first meets the flower or is let
    // go.
    showHand();
    brushHeld = true;
}

void GamePlaySceneCarInside::paint() {
    // Called on each move of the held brush; moves that don't reach the flower add nothing.
    if (!boxesMeet(brush_, flower_)) return;
    hideHand();
    // strokeCount is a member and isn't reset on release, so the painting can be done in several
    // drags.
    if (rubbing::buildUp(*flower_, strokeCount, *this, kPencil) == rubbing::Outcome::Finished)
        paintingDone();
}

void GamePlaySceneCarInside::paintingDone() {
    stopAllEffect();
    brushArmed = false;
    // Cleared while the finger is still down, so later moves don't drag the brush and the touch
    // end doesn't start flyHome with its hint.
    brushHeld = false;
    ExplosionParticalPlay();
    // Sent home directly instead of through flyHome, since there is no further stroke to offer.
    brush_->runAction(act::moveTo(kFlyHomeSeconds, kBrushHome));
    // The panel leaves 2 s after the last stroke and the level-up popup opens at 3.3333 s.
    runSteps({act::wait(2), step([this] { sceneTimeline->play("DrawingBgOut", false); }),
              act::wait(1.3333), step([this] { openLevelUp(); })});
}

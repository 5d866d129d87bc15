#include "game/levels/breakfast_making.h"

#include <string>

#include "engine/actions/action.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Files and nodes.
constexpr const char* kCurtainFile = "BreakFastCurtin.csb";
constexpr const char* kGirl1File = "BreakFastGirl1.csb";
constexpr const char* kGirl2File = "BreakFastGirl2.csb";
constexpr const char* kPopUpFile = "BreakFastPopUp.csb";
constexpr const char* kJuiceFile = "BreakFastJuice.csb";
constexpr const char* kEatingFile = "BreakFastEating.csb";
constexpr const char* kMainItemNames[] = {"item1", "item2", "item3", "item4",
                                          "item5", "item6", "item7", "item8"};
constexpr const char* kJuiceItemNames[] = {"item1", "item2", "item3", "item4", "item5",
                                           "item6", "item7", "item8", "item9"};
constexpr const char* kEatingItemNames[] = {"Item1", "Item2"};

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr const char* kPopupVoice = "sounds/breakfastmaking/popup.mp3";
constexpr const char* kOilStart = "sounds/oilstr.mp3";
constexpr const char* kOilDrop = "sounds/oil-drop.mp3";
constexpr const char* kEggCrack = "sounds/egg-crack.mp3";
constexpr const char* kEggDrop = "sounds/eggdropselection.mp3";
constexpr const char* kEggCracking = "sounds/egg-cracking.mp3";
constexpr const char* kStove = "sounds/stove-1.mp3";
constexpr const char* kEggDone = "sounds/egg-done.mp3";
constexpr const char* kToastsIn = "sounds/toasts-in-toasterstr.mp3";
constexpr const char* kPutInMaker = "sounds/put-in-maker.mp3";
constexpr const char* kToastMaker = "sounds/toast-maker.mp3";
constexpr const char* kMilkAdd = "sounds/milk-add.mp3";
constexpr const char* kPouring = "sounds/pouring-liquid.mp3";
constexpr const char* kSugarAdded = "sounds/suger-added.mp3";
constexpr const char* kAppleAdded = "sounds/apple-added.mp3";
constexpr const char* kFruitsAdded = "sounds/fruits-added.mp3";
constexpr const char* kAllFruitsDone = "sounds/when-all-fruits-done.mp3";
constexpr const char* kGrinder = "sounds/grander.mp3";
constexpr const char* kShakeDone = "sounds/when-shake-glass-done.mp3";
constexpr const char* kEating = "sounds/girl-eating.mp3";
constexpr const char* kDrinking = "sounds/drinkjuice.mp3";

// Frames the timelines stop at when an item is tapped.
constexpr int kPopUpRestFrame = 60;
constexpr int kOilFrame = 130;
constexpr int kEggFrame = 270;
constexpr int kSliceFrames[] = {690, 780};
constexpr int kMilkFrame = 0;
constexpr int kSugarFrame = 1;
constexpr int kFoodFrame = 110;
constexpr int kDrinkFrame = 210;

// Positions (scene space).
constexpr Vec2 kGirl2In{125.68f, 229.86f};
constexpr Vec2 kGirl2Out{-125.68f, 229.86f};
constexpr Vec2 kSliceHomes[] = {{671.26f, 219.14f}, {659.58f, 232.4f}};
constexpr Vec2 kFruitHomes[] = {{321.51f, 215.37f},
                                {265.36f, 205.3f},
                                {100.73f, 206.62f},
                                {157.55f, 201.13f},
                                {219.05f, 134.03f}};
constexpr Vec2 kHandAtBread{815, 437};
constexpr Vec2 kHandAtToaster{231, 448};
constexpr Vec2 kHandAtToast{231, 500};
constexpr Vec2 kHandAtToasterSwitch{125, 367};
constexpr Vec2 kHandAtBlenderTop{683, 611};
constexpr Vec2 kHandAtBlender{865, 435};
constexpr Vec2 kHandAtGlass{704, 382};

constexpr double kGirlWalk = 1.0;
constexpr double kFlyHome = 0.3;

// Main items by index.
enum Main { kOil, kEgg, kOven, kBread, kSlice1, kSlice2, kToaster, kToast };
// Juice items by index.
enum Juice { kMilk, kSugar, kBlender = 7, kGlass = 8 };

std::string numbered(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

}  // namespace

engine::Ref<engine::Scene> GamePlaySceneBreakFastMaking::createScene() {
    return createLevelScene<GamePlaySceneBreakFastMaking>();
}

GamePlaySceneBreakFastMaking::GamePlaySceneBreakFastMaking() : LevelScene(kLevelNumber) {}

bool GamePlaySceneBreakFastMaking::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    clearState();
    LoadButton();
    return true;
}

void GamePlaySceneBreakFastMaking::loadContent() {
    curtain_ = sceneRoot->child("CurtinAni");
    curtainTimeline_ = attachTimeline(curtain_, kCurtainFile);
    curtainTimeline_->play("CurtingAni", true);
    girl1_ = sceneRoot->child("Girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = sceneRoot->child("Girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    for (int i = 0; i < kMainItems; ++i) items_[i] = sceneRoot->child(kMainItemNames[i]);
    popUp_ = sceneRoot->child("PopUp");
    popupTimeline_ = attachTimeline(popUp_, kPopUpFile);
    juiceBg_ = sceneRoot->child("juiceBg");
    juiceTimeline_ = attachTimeline(juiceBg_, kJuiceFile);
    for (int i = 0; i < kJuiceItems; ++i) juiceItems_[i] = juiceBg_->child(kJuiceItemNames[i]);
    eatingBg_ = sceneRoot->child("eatingBg");
    eatingTimeline_ = attachTimeline(eatingBg_, kEatingFile);
    for (int i = 0; i < kEatingItems; ++i) eatingItems_[i] = eatingBg_->child(kEatingItemNames[i]);
}

void GamePlaySceneBreakFastMaking::clearState() {
    mainArmed.fill(false);
    sliceDragging.fill(false);
    juiceArmed.fill(false);
    fruitDragging.fill(false);
    eatingArmed.fill(false);
    lastReleasedFruit = kFirstFruit;
}

// Step 0: the speech popup, then the oil is offered; the girl idles meanwhile.
void GamePlaySceneBreakFastMaking::levelIntro() {
    runSteps({
        act::wait(3),
        act::call([this] {
            playEffect(kPopupCome);
            sceneTimeline->play("PopUpCome", false);
        }),
        act::wait(1),
        act::call([this] {
            playEffect(kPopupVoice);
            popupTimeline_->play("lipAni", true);
        }),
        act::wait(5),
        act::call([this] {
            popupTimeline_->stopAt(kPopUpRestFrame);
            sceneTimeline->play("PopUpOut", false);
        }),
        act::wait(1.3333),
        act::call([this] {
            playEffect(kOilStart);
            sceneTimeline->play("ItemAni1", true);
            mainArmed[kOil] = true;
        }),
    });
    runAction(act::forever(act::sequence({
        act::wait(0.5),
        act::call([this] { girl1Timeline_->play("Breath", false); }),
        act::wait(2),
        act::call([this] { girl1Timeline_->play("EatBread", false); }),
        act::wait(3),
    })));
}

bool GamePlaySceneBreakFastMaking::levelTouchBegan(Vec2 point) {
    for (int i = 0; i < kMainItems; ++i)
        if (mainArmed[i] && hits(items_[i], point)) {
            playEffect(kSelection);
            tapMain(i);
            return true;
        }
    for (int i = 0; i < kJuiceItems; ++i)
        if (juiceArmed[i] && hits(juiceItems_[i], point)) {
            playEffect(kSelection);
            tapJuice(i);
            return true;
        }
    for (int i = 0; i < kEatingItems; ++i)
        if (eatingArmed[i] && hits(eatingItems_[i], point)) {
            playEffect(kSelection);
            tapEating(i);
            return true;
        }
    return true;
}

void GamePlaySceneBreakFastMaking::tapMain(int index) {
    switch (index) {
        case kOil:
            return tapOil();
        case kEgg:
            return tapEgg();
        case kOven:
            return tapOven();
        case kBread:
            return tapBread();
        case kSlice1:
            return pickSlice(0);
        case kSlice2:
            return pickSlice(1);
        case kToaster:
            return tapToaster();
        case kToast:
            return tapToast();
        default:
            return;
    }
}

// Step 1.
void GamePlaySceneBreakFastMaking::tapOil() {
    mainArmed[kOil] = false;
    sceneTimeline->stopAt(kOilFrame);
    sceneTimeline->play("ItemWorking1", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kOilDrop, true); }),
        act::wait(1.5),
        act::call([this] { stopAllEffect(); }),
        act::wait(1),
        act::call([this] {
            sceneTimeline->play("ItemAni2", true);
            mainArmed[kEgg] = true;
        }),
    });
}

// Step 2.
void GamePlaySceneBreakFastMaking::tapEgg() {
    mainArmed[kEgg] = false;
    sceneTimeline->stopAt(kEggFrame);
    sceneTimeline->play("ItemWorking2", false);
    runSteps({
        act::wait(0.6666),
        act::call([this] { playEffect(kEggCrack); }),
        act::wait(0.6666),
        act::call([this] {
            stopAllEffect();
            playEffect(kEggDrop);
        }),
        act::wait(1.3333),
        act::call([this] { playEffect(kEggCracking); }),
        act::wait(2),
        act::call([this] {
            showHand();
            mainArmed[kOven] = true;
        }),
    });
}

void GamePlaySceneBreakFastMaking::girlIn() {
    girl2_->runAction(act::moveTo(kGirlWalk, kGirl2In));
}

void GamePlaySceneBreakFastMaking::girlOut() {
    girl2_->runAction(act::moveTo(kGirlWalk, kGirl2Out));
}

// Step 3: the oven fries the egg; the sister comes to taste.
void GamePlaySceneBreakFastMaking::tapOven() {
    mainArmed[kOven] = false;
    hideHand();
    sceneTimeline->play("OvenWorking", false);
    playEffect(kStove, true);
    runSteps({
        act::wait(3.8888),
        act::call([this] {
            stopAllEffect();
            girlIn();
        }),
        act::wait(1),
        act::call([this] {
            playEffect(kEggDone);
            girl2Timeline_->play("Ani", false);
        }),
        act::wait(4),
        act::call([this] {
            girlOut();
            ExplosionParticalPlay();
        }),
        act::wait(2),
        act::call([this] { sceneTimeline->play("ItemBack", false); }),
        act::wait(2.5),
        act::call([this] {
            moveHand(kHandAtBread);
            showHand();
            mainArmed[kBread] = true;
        }),
    });
}

// Step 4: the bread slices go onto the plate.
void GamePlaySceneBreakFastMaking::tapBread() {
    mainArmed[kBread] = false;
    hideHand();
    moveHand(kHandAtToaster);
    sceneTimeline->play("SliceMoveonPlate", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kOilDrop); }),
        act::wait(1.5),
        act::call([this] {
            playEffect(kToastsIn);
            sceneTimeline->play("ItemAni5", true);
            mainArmed[kSlice1] = true;
        }),
    });
}

// Steps 5 and 6: a tap on a slice starts its drag; the slice stays armed.
void GamePlaySceneBreakFastMaking::pickSlice(int slice) {
    sceneTimeline->stopAt(kSliceFrames[slice]);
    showHand();
    pick(items_[kFirstSlice + slice]);
    sliceDragging[slice] = true;
}

void GamePlaySceneBreakFastMaking::dropSlice(int slice) {
    engine::Node* item = items_[kFirstSlice + slice];
    hideHand();
    item->setVisible(false);
    mainArmed[kFirstSlice + slice] = false;
    sliceDragging[slice] = false;
    sceneTimeline->play(numbered("SliceDropInMachine", slice + 1), false);
    playEffect(kPutInMaker);
    if (slice == 0) {
        runSteps({
            act::wait(1),
            act::call([this] {
                sceneTimeline->play("ItemAni6", true);
                mainArmed[kSlice2] = true;
            }),
        });
    } else {
        runSteps({
            act::wait(1),
            act::call([this] { ExplosionParticalPlay(); }),
            act::wait(2),
            act::call([this] {
                moveHand(kHandAtToasterSwitch);
                showHand();
                mainArmed[kToaster] = true;
            }),
        });
    }
}

// Step 7: the toaster toasts; the sister comes again.
void GamePlaySceneBreakFastMaking::tapToaster() {
    mainArmed[kToaster] = false;
    hideHand();
    moveHand(kHandAtToast);
    sceneTimeline->play("TosterMachineWorking", false);
    playEffect(kToastMaker, true);
    runSteps({
        act::wait(3),
        act::call([this] {
            stopAllEffect();
            girlIn();
        }),
        act::wait(1),
        act::call([this] { girl2Timeline_->play("Ani", false); }),
        act::wait(4),
        act::call([this] {
            girlOut();
            ExplosionParticalPlay();
        }),
        act::wait(2.5),
        act::call([this] {
            showHand();
            mainArmed[kToast] = true;
        }),
    });
}

// Step 8: the toast goes onto the plate and the juice bench comes in.
void GamePlaySceneBreakFastMaking::tapToast() {
    mainArmed[kToast] = false;
    hideHand();
    sceneTimeline->play("SliceMoveonPlateAgain", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kOilDrop); }),
        act::wait(1.5),
        act::call([this] { sceneTimeline->play("RemoveToster", false); }),
        act::wait(2),
        act::call([this] { ExplosionParticalPlay(); }),
        act::wait(2),
        act::call([this] { sceneTimeline->play("juiceBgComing", false); }),
        act::wait(2.5),
        act::call([this] {
            playEffect(kMilkAdd);
            juiceTimeline_->play("itemAni0", true);
            juiceArmed[kMilk] = true;
        }),
    });
}

void GamePlaySceneBreakFastMaking::tapJuice(int index) {
    if (index == kMilk) return tapMilk();
    if (index == kSugar) return tapSugar();
    if (index == kBlender) return tapBlender();
    if (index == kGlass) return tapGlass();
    pickFruit(index);
}

// Step 9.
void GamePlaySceneBreakFastMaking::tapMilk() {
    juiceArmed[kMilk] = false;
    juiceTimeline_->stopAt(kMilkFrame);
    juiceTimeline_->play("milkDrop", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kPouring, true); }),
        act::wait(2),
        act::call([this] { stopAllEffect(); }),
        act::wait(1),
        act::call([this] { ExplosionParticalPlay(); }),
        act::wait(2),
        act::call([this] {
            playEffect(kSugarAdded);
            juiceTimeline_->play("itemAni1", true);
            juiceArmed[kSugar] = true;
        }),
    });
}

// Step 10.
void GamePlaySceneBreakFastMaking::tapSugar() {
    juiceArmed[kSugar] = false;
    juiceTimeline_->stopAt(kSugarFrame);
    juiceTimeline_->play("sugarDrop", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kPutInMaker, true); }),
        act::wait(2),
        act::call([this] { stopAllEffect(); }),
        act::wait(1),
        act::call([this] { ExplosionParticalPlay(); }),
        act::wait(2),
        act::call([this] {
            moveHand(kHandAtBlenderTop);
            playEffect(kAppleAdded);
            juiceTimeline_->play("itemAni2", true);
            juiceArmed[kFirstFruit] = true;
        }),
    });
}

// Steps 11 to 15: a tap on a fruit (index 2 ... 6) starts its drag.
void GamePlaySceneBreakFastMaking::pickFruit(int fruit) {
    juiceTimeline_->stopAt(fruit);
    showHand();
    pick(juiceItems_[fruit]);
    fruitDragging[fruit - kFirstFruit] = true;
}

void GamePlaySceneBreakFastMaking::dropFruit(int fruit) {
    hideHand();
    juiceItems_[fruit]->setVisible(false);
    juiceArmed[fruit] = false;
    fruitDragging[fruit - kFirstFruit] = false;
    juiceTimeline_->play(numbered("itemDrop", fruit), false);
    playEffect(kFruitsAdded);
    const int lastFruit = kFirstFruit + kFruits - 1;
    if (fruit < lastFruit) {
        runSteps({
            act::wait(1),
            act::call([this, fruit] {
                juiceTimeline_->play(numbered("itemAni", fruit + 1), true);
                juiceArmed[fruit + 1] = true;
            }),
        });
    } else {
        runSteps({
            act::wait(1),
            act::call([this] { ExplosionParticalPlay(); }),
            act::wait(2),
            act::call([this] {
                playEffect(kAllFruitsDone);
                moveHand(kHandAtBlender);
                showHand();
                juiceArmed[kBlender] = true;
            }),
        });
    }
}

// Step 16: the blender mixes; the sister comes to taste.
void GamePlaySceneBreakFastMaking::tapBlender() {
    juiceArmed[kBlender] = false;
    hideHand();
    juiceTimeline_->play("MachineWorking", false);
    playEffect(kGrinder, true);
    runSteps({
        act::wait(3),
        act::call([this] {
            stopAllEffect();
            girlIn();
        }),
        act::wait(1),
        act::call([this] { girl2Timeline_->play("Ani", false); }),
        act::wait(4),
        act::call([this] {
            girlOut();
            ExplosionParticalPlay();
        }),
        act::wait(2.5),
        act::call([this] {
            moveHand(kHandAtGlass);
            showHand();
            juiceArmed[kGlass] = true;
        }),
    });
}

// Step 17: the juice is poured; the bench leaves and the eating table comes.
void GamePlaySceneBreakFastMaking::tapGlass() {
    juiceArmed[kGlass] = false;
    hideHand();
    juiceTimeline_->play("JuiceMoveOnGlass", false);
    playEffect(kPouring, true);
    runSteps({
        act::wait(3),
        act::call([this] {
            stopAllEffect();
            playEffect(kShakeDone);
        }),
        act::wait(1),
        act::call([this] { ExplosionParticalPlay(); }),
        act::wait(2),
        act::call([this] { sceneTimeline->play("juiceBgOut", false); }),
        act::wait(2),
        act::call([this] { eatingTimeline_->play("ItemComing", false); }),
        act::wait(2),
        act::call([this] {
            eatingTimeline_->play("itemAni1", true);
            eatingArmed[0] = true;
        }),
    });
}

// Steps 18 and 19: the girls eat and drink; the level ends with its popup.
void GamePlaySceneBreakFastMaking::tapEating(int index) {
    eatingArmed[index] = false;
    if (index == 0) {
        eatingTimeline_->stopAt(kFoodFrame);
        eatingTimeline_->play("eat1", false);
        runSteps({
            act::wait(0.5),
            act::call([this] { playEffect(kEating); }),
            act::wait(1),
            act::call([this] {
                eatingTimeline_->play("itemAni2", true);
                eatingArmed[1] = true;
            }),
        });
        return;
    }
    eatingTimeline_->stopAt(kDrinkFrame);
    eatingTimeline_->play("eat2", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kDrinking); }),
        act::wait(2),
        act::call([this] {
            stopAllEffect();
            ExplosionParticalPlay();
        }),
        act::wait(2),
        act::call([this] { openLevelUp(); }),
    });
}

void GamePlaySceneBreakFastMaking::levelTouchMoved(Vec2 point) {
    for (int s = 0; s < kSlices; ++s) {
        if (!sliceDragging[s]) continue;
        engine::Node* item = items_[kFirstSlice + s];
        item->setPosition(toParentSpace(item, point));
        if (boxesMeet(item, handPointer)) dropSlice(s);
    }
    for (int f = 0; f < kFruits; ++f) {
        if (!fruitDragging[f]) continue;
        engine::Node* item = juiceItems_[kFirstFruit + f];
        item->setPosition(toParentSpace(item, point));
        if (boxesMeet(item, handPointer)) dropFruit(kFirstFruit + f);
    }
}

void GamePlaySceneBreakFastMaking::levelTouchEnded(Vec2) {
    releaseDrags();
}

// A drag released off target: the item flies home and its hint replays.
void GamePlaySceneBreakFastMaking::releaseDrags() {
    for (int s = 0; s < kSlices; ++s) {
        if (!sliceDragging[s]) continue;
        sliceDragging[s] = false;
        hideHand();
        flyHome(items_[kFirstSlice + s], kSliceHomes[s], sceneTimeline,
                s == 0 ? "ItemAni5" : "ItemAni6", mainArmed[kFirstSlice + s]);
    }
    for (int f = 0; f < kFruits; ++f) {
        if (!fruitDragging[f]) continue;
        const int fruit = kFirstFruit + f;
        fruitDragging[f] = false;
        hideHand();
        lastReleasedFruit = fruit;
        // The hint is named now, from this release, not from the member later.
        static const std::string kHints[] = {"itemAni2", "itemAni3", "itemAni4", "itemAni5",
                                             "itemAni6"};
        flyHome(juiceItems_[fruit], kFruitHomes[f], juiceTimeline_, kHints[f].c_str(),
                juiceArmed[fruit]);
    }
}

void GamePlaySceneBreakFastMaking::pick(engine::Node* item) {
    item->stopAllActions();
    ++pickSerial_;
}

void GamePlaySceneBreakFastMaking::flyHome(engine::Node* item, Vec2 home,
                                           engine::Timeline* timeline, const char* hint,
                                           const bool& armed) {
    item->runAction(act::moveTo(kFlyHome, home));
    const int serial = pickSerial_;
    const bool* armedFlag = &armed;  // a member of this layer: lives as long as the action
    engine::Weak<engine::Timeline> weakTimeline(timeline);
    runSteps({
        act::wait(kFlyHome),
        act::call([this, serial, armedFlag, weakTimeline, hint] {
            if (serial != pickSerial_ || !*armedFlag) return;
            if (auto* t = weakTimeline.get()) t->play(hint, true);
        }),
    });
}

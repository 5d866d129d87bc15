/*
 * Runs a breakfast level as one long chain of taps and drags: the pan, the toaster, the juice
 * bench and then the meal. levelTouchBegan finds an armed item under the finger and calls its tap
 * method, which clears the flag at once, plays an animation and queues timed steps, the last of
 * which arms the next item. The flag arrays therefore carry the progress of the level, and a chain
 * whose last step is lost would leave nothing to tap. Slices and fruits keep their flag during a
 * drag and share the DragChain methods. The hand pointer is both hint and drop target, so it must
 * be placed before a chain starts.
 */
#include "game/levels/breakfast_making.h"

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
// Node names are bound to flags and taps by position, so the order has to follow enum Main: entry
// 4, "item5", is kSlice1.
constexpr const char* kMainItemNames[] = {"item1", "item2", "item3", "item4",
                                          "item5", "item6", "item7", "item8"};
// These are looked up below juiceBg_ and not below the scene root, which is why "item1" can stand
// in both lists. The order follows enum Juice, with the fruits at 2 to 6.
constexpr const char* kJuiceItemNames[] = {"item1", "item2", "item3", "item4", "item5",
                                           "item6", "item7", "item8", "item9"};
constexpr const char* kEatingItemNames[] = {"Item1", "Item2"};

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr const char* kPopupVoice = "sounds/breakfastmaking/popup.mp3";
constexpr const char* kOilStart = "sounds/oilstr.mp3";
// tapBread and tapToast play this sound as well, so a new file here is heard in three places.
constexpr const char* kOilDrop = "sounds/oil-drop.mp3";
constexpr const char* kEggCrack = "sounds/egg-crack.mp3";
constexpr const char* kEggDrop = "sounds/eggdropselection.mp3";
constexpr const char* kEggCracking = "sounds/egg-cracking.mp3";
constexpr const char* kStove = "sounds/stove-1.mp3";
constexpr const char* kEggDone = "sounds/egg-done.mp3";
constexpr const char* kToastsIn = "sounds/toasts-in-toasterstr.mp3";
// Serves both as the drop sound of the slices and as the looping sound of the sugar pour.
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
// Indexed by position in the drag chain, not by main item: slice 1 of the chain, main item 5,
// stops at 780. The table needs kSlices entries; the compiler doesn't check this, as the chain
// sees a bare pointer.
constexpr int kSliceFrames[] = {690, 780};
constexpr int kFruitFrames[] = {2, 3, 4, 5, 6};
// On the juice timeline the stop frame equals the item's index: milk 0, sugar 1, fruits 2 to 6.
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
// The point where slices must be dropped. tapBread puts the hand there while it is hidden, and
// pickDrag later shows it.
constexpr Vec2 kHandAtToaster{231, 448};
constexpr Vec2 kHandAtToast{231, 500};
constexpr Vec2 kHandAtToasterSwitch{125, 367};
// The drop point for the fruits. kHandAtBlender below is a different spot, used after the last
// fruit to point at the blender for its tap.
constexpr Vec2 kHandAtBlenderTop{683, 611};
constexpr Vec2 kHandAtBlender{865, 435};
constexpr Vec2 kHandAtGlass{704, 382};

// Hint loops and drop animations of the two drag chains.
constexpr const char* kSliceHints[] = {"ItemAni5", "ItemAni6"};
constexpr const char* kSliceDrops[] = {"SliceDropInMachine1", "SliceDropInMachine2"};
// The first hint of each chain is started by literal name outside the chain: "ItemAni5" in
// tapBread and "itemAni2" in tapSugar. A renamed animation has to be changed there too.
constexpr const char* kFruitHints[] = {"itemAni2", "itemAni3", "itemAni4", "itemAni5", "itemAni6"};
constexpr const char* kFruitDrops[] = {"itemDrop2", "itemDrop3", "itemDrop4", "itemDrop5",
                                       "itemDrop6"};

// sisterVisit waits 1 s after starting the walk in, so a longer walk needs a longer wait there, or
// "Ani" starts while she is still moving.
constexpr double kGirlWalk = 1.0;

// Main items by index.
enum Main { kOil, kEgg, kOven, kBread, kSlice1, kSlice2, kToaster, kToast };
// Juice items by index.
enum Juice { kMilk, kSugar, kBlender = 7, kGlass = 8 };

}  // namespace

// The slices into the toaster and the fruits into the blender follow one rule:
// a tap starts the drag, the item is dropped on the hand pointer, the next item
// is offered 1 s later, and after the last come stars and the machine.
struct GamePlaySceneBreakFastMaking::DragChain {
    // The designated initializers in chain() must name the members in the order declared here, so
    // moving one means reordering both initializer lists.
    engine::Ref<engine::Timeline>& timeline;
    engine::Node* const* items;  // the chain's items, and their flags below
    bool* armed;
    bool* dragging;
    int count;
    const int* hintFrames;  // where the timeline stops when an item is picked
    const Vec2* homes;      // scene space
    const char* const* hints;
    const char* const* drops;
    const char* dropSound;
    const char* doneSound;  // after the last drop, or null
    Vec2 handAtMachine;
    // A reference into mainArmed or juiceArmed, so setting it makes the machine tappable in
    // levelTouchBegan.
    bool& machineArmed;
};

// Builds a view onto the level's own arrays; nothing is copied but pointers and constants, and
// writes through it change the level's flags. It is cheap enough to build anew wherever it is
// needed.
GamePlaySceneBreakFastMaking::DragChain GamePlaySceneBreakFastMaking::chain(int which) {
    // The item and flag pointers are shifted to the first slice, while sliceDragging starts at 0.
    // Slice i = 1 is thus items_[5] and mainArmed[5], but sliceDragging[1].
    if (which == kSliceChain)
        return {.timeline = sceneTimeline,
                .items = &items_[kFirstSlice],
                .armed = &mainArmed[kFirstSlice],
                .dragging = sliceDragging.data(),
                .count = kSlices,
                .hintFrames = kSliceFrames,
                .homes = kSliceHomes,
                .hints = kSliceHints,
                .drops = kSliceDrops,
                .dropSound = kPutInMaker,
                .doneSound = nullptr,
                .handAtMachine = kHandAtToasterSwitch,
                .machineArmed = mainArmed[kToaster]};
    // Reached for whatever isn't kSliceChain. Fruit i = 2 maps to juiceItems_[4], juiceArmed[4]
    // and fruitDragging[2].
    return {.timeline = juiceTimeline_,
            .items = &juiceItems_[kFirstFruit],
            .armed = &juiceArmed[kFirstFruit],
            .dragging = fruitDragging.data(),
            .count = kFruits,
            .hintFrames = kFruitFrames,
            .homes = kFruitHomes,
            .hints = kFruitHints,
            .drops = kFruitDrops,
            .dropSound = kFruitsAdded,
            .doneSound = kAllFruitsDone,
            .handAtMachine = kHandAtBlender,
            .machineArmed = juiceArmed[kBlender]};
}

bool GamePlaySceneBreakFastMaking::init(engine::PhysicsWorld* world) {
    // Must come first and succeed, since loadContent looks its nodes up below sceneRoot.
    if (!LevelScene::init(world)) return false;
    loadContent();
    clearState();
    LoadButton();
    return true;
}

// A slice in the hand counts in two groups: the second slice is armed as mainArmed[5] and dragged
// as sliceDragging[1], because its armed flag lasts until the drop.
void GamePlaySceneBreakFastMaking::reportState(PlayState& state) const {
    PlayState::add(state.armed, "main", mainArmed);
    PlayState::add(state.armed, "juice", juiceArmed);
    PlayState::add(state.armed, "eating", eatingArmed);
    PlayState::add(state.dragged, "slice", sliceDragging);
    PlayState::add(state.dragged, "fruit", fruitDragging);
}

void GamePlaySceneBreakFastMaking::loadContent() {
    curtain_ = sceneRoot->child("CurtinAni");
    curtainTimeline_ = attachTimeline(curtain_, kCurtainFile);
    // Loops from loading on; no step of the level waits for it.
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

// With no flag set, touches find nothing to tap until levelIntro arms the oil.
void GamePlaySceneBreakFastMaking::clearState() {
    mainArmed.fill(false);
    sliceDragging.fill(false);
    juiceArmed.fill(false);
    fruitDragging.fill(false);
    eatingArmed.fill(false);
    lastReleasedFruit = kFirstFruit;
}

// The opening: the speech popup, then the oil is offered; the girl idles meanwhile.
void GamePlaySceneBreakFastMaking::levelIntro() {
    // Counted from the start, the popup comes at 3 s, speaks at 4 s, falls silent at 9 s and
    // leaves, and the oil is armed at 10.3333 s. Taps before that do nothing.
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
            // "lipAni" loops, so it has to be halted explicitly before the popup leaves.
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
    // Runs beside the steps above and not within them, so it goes on while the player works. One
    // round takes 0.5 + 2 + 3 = 5.5 s, and nothing in this class ends it.
    runAction(act::forever(act::sequence({
        act::wait(0.5),
        act::call([this] { girl1Timeline_->play("Breath", false); }),
        act::wait(2),
        act::call([this] { girl1Timeline_->play("EatBread", false); }),
        act::wait(3),
    })));
}

// Searches the three phases in order and acts on the first armed item that is hit, so one touch
// triggers at most one tap method. A disarmed item is skipped before its hit test.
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
    // A touch that hits nothing returns the same value as a tap; the result doesn't tell the two
    // apart.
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
        case kSlice2:
            // Turns the main index into a chain position: kSlice2 is 5, and 5 - 4 gives slice 1.
            return pickDrag(kSliceChain, index - kFirstSlice);
        case kToaster:
            return tapToaster();
        case kToast:
            return tapToast();
        default:
            return;
    }
}

// The oil goes into the pan; then the egg is offered.
void GamePlaySceneBreakFastMaking::tapOil() {
    // Cleared before the animation starts, so a second tap during the 3 s until the egg is armed
    // finds nothing and can't start the sequence twice. The other tap methods do the same.
    mainArmed[kOil] = false;
    // Ends the looping hint at a fixed frame, so the working animation starts from a known pose
    // and not from wherever the hint happened to be.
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

// The egg is cracked into the pan; then the oven is offered.
void GamePlaySceneBreakFastMaking::tapEgg() {
    mainArmed[kEgg] = false;
    sceneTimeline->stopAt(kEggFrame);
    sceneTimeline->play("ItemWorking2", false);
    runSteps({
        act::wait(0.6666),
        act::call([this] { playEffect(kEggCrack); }),
        act::wait(0.6666),
        act::call([this] {
            // Cuts off whatever is left of the crack sound before the drop sound begins, 1.3332 s
            // after the tap.
            stopAllEffect();
            playEffect(kEggDrop);
        }),
        act::wait(1.3333),
        act::call([this] { playEffect(kEggCracking); }),
        act::wait(2),
        act::call([this] {
            // From here on the hand marks the thing to tap. It isn't moved first, so it appears
            // where it already stands; later steps place it before showing it.
            showHand();
            mainArmed[kOven] = true;
        }),
    });
}

engine::ActionList GamePlaySceneBreakFastMaking::sisterVisit(double workSeconds,
                                                             const char* tasteSound,
                                                             engine::ActionList after) {
    // Builds the list without running it; the caller passes it to runSteps. `tasteSound` is kept
    // as a bare pointer until its step runs, so it must outlive the call, as the string constants
    // do.
    engine::ActionList steps = {
        act::wait(workSeconds),
        act::call([this] {
            stopAllEffect();
            girl2_->runAction(act::moveTo(kGirlWalk, kGirl2In));
        }),
        act::wait(1),
        act::call([this, tasteSound] {
            if (tasteSound) playEffect(tasteSound);
            girl2Timeline_->play("Ani", false);
        }),
        act::wait(4),
        act::call([this] {
            girl2_->runAction(act::moveTo(kGirlWalk, kGirl2Out));
            ExplosionParticalPlay();
        }),
    };
    // `after` starts at the moment the walk out begins, which itself takes 1 s. The callers open
    // with a wait of 2 or 2.5 s, so she is gone before the next item is offered.
    steps.insert(steps.end(), after.begin(), after.end());
    return steps;
}

// The oven fries the egg; the sister comes to taste.
void GamePlaySceneBreakFastMaking::tapOven() {
    mainArmed[kOven] = false;
    hideHand();
    sceneTimeline->play("OvenWorking", false);
    // Loops until the first step of sisterVisit stops it, so `workSeconds` also sets how long the
    // stove is heard.
    playEffect(kStove, true);
    // The visit takes 3.8888 + 1 + 4 s, then "ItemBack" plays 2 s later and the bread is armed 2.5
    // s after that, about 13.4 s after the tap.
    runSteps(sisterVisit(3.8888, kEggDone,
                         {
                             act::wait(2),
                             act::call([this] { sceneTimeline->play("ItemBack", false); }),
                             act::wait(2.5),
                             act::call([this] {
                                 moveHand(kHandAtBread);
                                 showHand();
                                 mainArmed[kBread] = true;
                             }),
                         }));
}

// The bread slices go onto the plate.
void GamePlaySceneBreakFastMaking::tapBread() {
    mainArmed[kBread] = false;
    hideHand();
    // Placed now, while hidden, because pickDrag only shows the hand and levelTouchMoved tests the
    // slices against its box.
    moveHand(kHandAtToaster);
    sceneTimeline->play("SliceMoveonPlate", false);
    runSteps({
        act::wait(0.5),
        act::call([this] { playEffect(kOilDrop); }),
        act::wait(1.5),
        act::call([this] {
            playEffect(kToastsIn);
            // The first slice is offered by hand here; dropDrag offers the second one.
            sceneTimeline->play("ItemAni5", true);
            mainArmed[kSlice1] = true;
        }),
    });
}

// The slices and the fruits: a tap on an item starts its drag; the item stays
// armed until it is dropped.
void GamePlaySceneBreakFastMaking::pickDrag(int which, int i) {
    // `i` is the position in the chain, not the item index. The armed flag stays set, so an item
    // let go off target can be picked up again.
    DragChain c = chain(which);
    c.timeline->stopAt(c.hintFrames[i]);
    showHand();
    pick(c.items[i]);
    c.dragging[i] = true;
}

void GamePlaySceneBreakFastMaking::dropDrag(int which, int i) {
    // Called from levelTouchMoved as soon as the item touches the hand, with the finger still
    // down. Clearing `dragging` here is what keeps the later touch end from flying the hidden item
    // home.
    DragChain c = chain(which);
    hideHand();
    c.items[i]->setVisible(false);
    c.armed[i] = false;
    c.dragging[i] = false;
    c.timeline->play(c.drops[i], false);
    playEffect(c.dropSound);
    if (i + 1 < c.count) {
        runSteps({
            act::wait(1),
            act::call([this, which, i] {
                // The step runs after this method has returned, when `c` is gone, so it captures
                // `which` and `i` and builds the chain again.
                DragChain later = chain(which);
                later.timeline->play(later.hints[i + 1], true);
                later.armed[i + 1] = true;
            }),
        });
    } else {
        // After the last item, slice 1 or fruit 4, the stars come at 1 s and the machine is armed
        // at 3 s.
        runSteps({
            act::wait(1),
            act::call([this] { ExplosionParticalPlay(); }),
            act::wait(2),
            act::call([this, which] {
                DragChain later = chain(which);
                if (later.doneSound) playEffect(later.doneSound);
                moveHand(later.handAtMachine);
                showHand();
                later.machineArmed = true;
            }),
        });
    }
}

// The toaster toasts; the sister comes again.
void GamePlaySceneBreakFastMaking::tapToaster() {
    mainArmed[kToaster] = false;
    hideHand();
    // Moved while hidden; the last step of this sequence only has to show it.
    moveHand(kHandAtToast);
    sceneTimeline->play("TosterMachineWorking", false);
    playEffect(kToastMaker, true);
    runSteps(sisterVisit(3, nullptr,
                         {
                             act::wait(2.5),
                             act::call([this] {
                                 showHand();
                                 mainArmed[kToast] = true;
                             }),
                         }));
}

// The toast goes onto the plate and the juice bench comes in.
void GamePlaySceneBreakFastMaking::tapToast() {
    mainArmed[kToast] = false;
    hideHand();
    sceneTimeline->play("SliceMoveonPlateAgain", false);
    // "RemoveToster" plays at 2 s, the stars at 4 s, the bench comes at 6 s and the milk is armed
    // at 8.5 s, when the bench has had 2.5 s to arrive.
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
    // What remains are indexes 2 to 6, the fruits, which become chain positions 0 to 4.
    pickDrag(kFruitChain, index - kFirstFruit);
}

// The milk, then the sugar, is poured into the blender; then `next` is offered.
void GamePlaySceneBreakFastMaking::tapMilk() {
    // The callback runs 5.5 s after the tap, at the end of the pour, and not when pour() returns.
    pour(kMilk, kMilkFrame, "milkDrop", kPouring, [this] {
        playEffect(kSugarAdded);
        juiceTimeline_->play("itemAni1", true);
        juiceArmed[kSugar] = true;
    });
}

void GamePlaySceneBreakFastMaking::tapSugar() {
    pour(kSugar, kSugarFrame, "sugarDrop", kPutInMaker, [this] {
        // Sets the drop target for the whole fruit chain; dropDrag doesn't move the hand until the
        // last fruit is in.
        moveHand(kHandAtBlenderTop);
        playEffect(kAppleAdded);
        juiceTimeline_->play("itemAni2", true);
        juiceArmed[kFirstFruit] = true;
    });
}

// A pour: the item stops at `frame` and plays `animation`; its sound loops
// for 2 s from 0.5 s on, the stars burst 1 s after, and 2 s later `next` runs.
void GamePlaySceneBreakFastMaking::pour(int item, int frame, const char* animation,
                                        const char* sound, std::function<void()> next) {
    // `sound` is read by a step half a second later, so like `tasteSound` it must be a string that
    // stays alive.
    juiceArmed[item] = false;
    juiceTimeline_->stopAt(frame);
    juiceTimeline_->play(animation, false);
    runSteps({
        act::wait(0.5),
        act::call([this, sound] { playEffect(sound, true); }),
        act::wait(2),
        act::call([this] { stopAllEffect(); }),
        act::wait(1),
        act::call([this] { ExplosionParticalPlay(); }),
        act::wait(2),
        act::call(std::move(next)),
    });
}

// The blender mixes; the sister comes to taste.
void GamePlaySceneBreakFastMaking::tapBlender() {
    juiceArmed[kBlender] = false;
    hideHand();
    juiceTimeline_->play("MachineWorking", false);
    playEffect(kGrinder, true);
    // The grinder is stopped after 3 s by the visit; the glass is armed 3 + 1 + 4 + 2.5 = 10.5 s
    // after the tap.
    runSteps(sisterVisit(3, nullptr,
                         {
                             act::wait(2.5),
                             act::call([this] {
                                 moveHand(kHandAtGlass);
                                 showHand();
                                 juiceArmed[kGlass] = true;
                             }),
                         }));
}

// The juice is poured; the bench leaves and the eating table comes.
void GamePlaySceneBreakFastMaking::tapGlass() {
    juiceArmed[kGlass] = false;
    hideHand();
    juiceTimeline_->play("JuiceMoveOnGlass", false);
    playEffect(kPouring, true);
    // The looping pour is silenced at 3 s, the bench leaves at 6 s, the food comes at 8 s and is
    // armed at 10 s.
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

// The girls eat and drink; the level ends with its popup.
void GamePlaySceneBreakFastMaking::tapEating(int index) {
    // Index 0 is the food and arms index 1, the drink, 1.5 s later; index 1 ends the level.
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
    // The stars burst at 2.5 s and the level-up popup opens at 4.5 s; nothing is armed any more,
    // so no tap can interrupt this.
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

// Moves whichever item is being dragged and tests it after the move, so the drop happens on
// contact and needs no release.
void GamePlaySceneBreakFastMaking::levelTouchMoved(Vec2 point) {
    for (int which : {kSliceChain, kFruitChain}) {
        DragChain c = chain(which);
        for (int i = 0; i < c.count; ++i) {
            if (!c.dragging[i]) continue;
            dragTo(c.items[i], point);
            if (boxesMeet(c.items[i], handPointer)) dropDrag(which, i);
        }
    }
}

void GamePlaySceneBreakFastMaking::levelTouchEnded(Vec2) {
    releaseDrags();
}

// A drag released off target: the item flies home and its hint replays.
void GamePlaySceneBreakFastMaking::releaseDrags() {
    // Items already dropped have their dragging flag cleared and are passed over, so a release
    // after a drop does nothing here.
    for (int which : {kSliceChain, kFruitChain}) {
        DragChain c = chain(which);
        for (int i = 0; i < c.count; ++i) {
            if (!c.dragging[i]) continue;
            c.dragging[i] = false;
            hideHand();
            if (which == kFruitChain) lastReleasedFruit = kFirstFruit + i;
            // The home point is in scene space, also for the fruits, although their nodes hang
            // below juiceBg_.
            flyHome(c.items[i], c.homes[i], c.timeline, c.hints[i], kFlyHomeSeconds, c.armed[i]);
        }
    }
}

/*
 * Runs a cleaning level as a chain of touches and timed steps. A touch counts only on a node whose
 * armed flag is set; it starts a drag or a timed sequence whose last step shows the next hint and
 * arms the next item. Moves drag the held item and test it against a bin, spots or foam, and a
 * finished job clears its flags before the finger lifts, so the release has nothing left to send
 * home. The kitchen leads to the fridge, the fridge to the sink, and the sink's second pass to the
 * level-up screen. Progress lives in the flag arrays and rub counters.
 */
#include "game/levels/kitchen_cleaning.h"

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"
#include "game/levels/rubbing.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kGirl1File = "KitchenGirl1.csb";
constexpr const char* kGirl2File = "KitchenGirl2.csb";
constexpr const char* kCurtainFile = "BreakFastCurtin.csb";
constexpr const char* kBinFile = "KitchDustBin.csb";
constexpr const char* kBucketFile = "kitchenWaterBalti.csb";
constexpr const char* kHandMoveFile = "KitchenHand.csb";
constexpr const char* kPopupFile = "KitchenPopUp.csb";
constexpr const char* kFridgeFile = "KitchenFridage.csb";
constexpr const char* kFridgeBinFile = "KitchenFridageDustBin.csb";
constexpr const char* kSinkFile = "KitchenDishWash.csb";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPopupTalk = "sounds/kitchencleaning/popup.mp3";
constexpr const char* kItemsInBin = "sounds/items-in-bin.mp3";
// Completed in dropRubbish with the index of the next piece and ".mp3", so piece 0 landing in a
// bin leads to the sound numbered 1.
constexpr const char* kItemsInBinPrefix = "sounds/itemsinbin";
constexpr const char* kItemsInBin4 = "sounds/itemsinbin4.mp3";
constexpr const char* kDustCleaningStart = "sounds/dust-cleaningstr.mp3";
constexpr const char* kClothDrop = "sounds/water-cloth-drop.mp3";
constexpr const char* kDustClean = "sounds/dust-clean.mp3";
constexpr const char* kFloorCleaningStart = "sounds/floor-cleaningstr.mp3";
constexpr const char* kMopRub = "sounds/water-cleanrub.mp3";
constexpr const char* kFloorClean = "sounds/while-floor-water-clean.mp3";
constexpr const char* kFridgeCome = "sounds/when-fridge-come.mp3";
constexpr const char* kFridgeCleaningStart = "sounds/fridge-cleaningstr.mp3";
constexpr const char* kFridgeClean = "sounds/while-cleaning-frisge.mp3";
constexpr const char* kHandShower = "sounds/hand-shower.wav";
constexpr const char* kFridgeRub = "sounds/fridagerub.mp3";
constexpr const char* kDishesStart = "sounds/dirty-dishes-cleaningstr.mp3";
constexpr const char* kSpongeRub = "sounds/spongerub.mp3";
constexpr const char* kTapOpen = "sounds/tab-openstr.mp3";
constexpr const char* kWaterOnPlate = "sounds/water-on-plate.mp3";
constexpr const char* kDishClean = "sounds/when-dish-clean-by-water-tab.mp3";

// Timeline frames at which a picked item's hint stops.
constexpr std::array<int, 6> kKitchenFrames = {40, 90, 140, 190, 310, 420};
// One frame for each of the five pieces of fridge rubbish, 0 to 4. The hand shower is item 5 and
// has no entry here, so tapHandShower pauses the timeline instead of indexing this table.
constexpr std::array<int, 5> kFridgeFrames = {40, 90, 140, 190, 240};
constexpr int kFridgeTowelFrame = 640;
constexpr int kGirlMopFrame = 60;
// Indexed by pass: 40 stops the first pass's hint "itemAni0", 320 stops the second pass's
// "soapAni".
constexpr std::array<int, 2> kSpongeFrames = {40, 320};

// Home points, scene coordinates.
constexpr std::array<Vec2, 4> kKitchenRubbishHome = {
    Vec2{398.77f, 352.02f}, Vec2{433.18f, 172.03f}, Vec2{624.25f, 160.62f}, Vec2{735.15f, 174.74f}};
constexpr Vec2 kClothHome{794.67f, 87.46f};
// In item order and as long as kFridgeRubbish, because releaseRubbish reads it with the index of
// the released piece.
constexpr std::array<Vec2, 5> kFridgeRubbishHome = {Vec2{588.21f, 394.86f}, Vec2{446.7f, 417.08f},
                                                    Vec2{454.6f, 235.93f}, Vec2{585.06f, 219.51f},
                                                    Vec2{608.49f, 92.89f}};
constexpr Vec2 kFridgeTowelHome{342.81f, 109.42f};
constexpr Vec2 kSpongeHome{111.87f, 266.82f};

// Hand pointer positions.
constexpr Vec2 kHandAtFridgeOpener{291, 595};
constexpr Vec2 kHandAtSinkOpener{782, 532};
constexpr Vec2 kHandAtPlate{486, 345};
constexpr Vec2 kHandAtTap{595, 482};

constexpr int kKitchenRubStep = 1;
constexpr int kFridgeRubStep = 2;

// Indexes into the kitchen items.
constexpr int kTowel = 4;
// The last index that kKitchenFrames covers; the two openers after it are tapped without stopping
// a hint frame.
constexpr int kCloth = 5;
constexpr int kFridgeOpener = 6;
constexpr int kSinkOpener = 7;
// Indexes into the fridge items.
constexpr int kHandShowerItem = 5;
constexpr int kFridgeTowel = 6;
// Indexes into the sink items.
constexpr int kSponge = 0;
constexpr int kWaterTap = 1;
// The plate of a pass is kPlate1 + pass: index 2 for pass 0 and index 3 for pass 1, the last entry
// of sinkItems_.
constexpr int kPlate1 = 2;

}  // namespace

// The base class goes first because loadContent looks everything up under sceneRoot; if the base
// fails, nothing of this level is loaded.
bool GamePlaySceneKitchenCleaning::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    return true;
}

// Puts the flags and counters under fixed names for whoever reads the play state. The foam
// counters get one key per pass, "foam0" and "foam1".
void GamePlaySceneKitchenCleaning::reportState(PlayState& state) const {
    PlayState::add(state.armed, "kitchen", kitchenArmed);
    PlayState::add(state.armed, "girlTap", girlTapArmed);
    PlayState::add(state.armed, "fridge", fridgeArmed);
    PlayState::add(state.armed, "sponge", spongeArmed);
    PlayState::add(state.armed, "tap", tapArmed);
    PlayState::add(state.armed, "plate", plateArmed);
    PlayState::add(state.dragged, "kitchen", kitchenDragging);
    PlayState::add(state.dragged, "fridge", fridgeDragging);
    PlayState::add(state.dragged, "sponge", spongeDragging);
    state.counts["kitchenRub"] = kitchenRubCount;
    state.counts["fridgeRub"] = fridgeRubCount;
    for (int p = 0; p < kPasses; ++p) state.counts["foam" + std::to_string(p)] = foamCount[p];
}

// Finds the nodes by name and attaches their timelines. A parent has to be found before its
// children, so the fridge and sink items come after fridgeBg_ and washBg_.
void GamePlaySceneKitchenCleaning::loadContent() {
    engine::Node* root = sceneRoot;
    girl1_ = root->child("Girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = root->child("Girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    for (int i = 0; i < kKitchenItems; ++i) items_[i] = root->child(numbered("item", i + 1));
    for (int i = 0; i < kKitchenSpots; ++i) dust_[i] = root->child(numbered("dust", i + 1));

    curtain_ = root->child("CurtinAni");
    curtainTimeline_ = attachTimeline(curtain_, kCurtainFile);
    // The curtain loops from here on; no later step of the level touches it.
    curtainTimeline_->play("CurtingAni", true);
    dustBin_ = root->child("DustBin");
    binTimeline_ = attachTimeline(dustBin_, kBinFile);
    waterBucket_ = root->child("WatreBalti");
    bucketTimeline_ = attachTimeline(waterBucket_, kBucketFile);
    handMoveBg_ = root->child("HandMoveBg");
    handMoveTimeline_ = attachTimeline(handMoveBg_, kHandMoveFile);
    // The node is hidden but its loop is started all the same, so pickCloth only has to make it
    // visible to show a hand already in motion.
    handMoveBg_->setVisible(false);
    handMoveTimeline_->play("HandAni", true);
    popUp_ = root->child("PopUp");
    popupTimeline_ = attachTimeline(popUp_, kPopupFile);

    fridgeBg_ = root->child("FridageBg");
    fridgeTimeline_ = attachTimeline(fridgeBg_, kFridgeFile);
    for (int i = 0; i < kFridgeItems; ++i)
        fridgeItems_[i] = fridgeBg_->child(numbered("item", i + 1));
    for (int i = 0; i < kFridgeSpots; ++i)
        fridgeDust_[i] = fridgeBg_->child(numbered("dust", i + 1));
    fridgeBin_ = fridgeBg_->child("DustBin");
    fridgeBinTimeline_ = attachTimeline(fridgeBin_, kFridgeBinFile);

    washBg_ = root->child("washBg");
    sinkTimeline_ = attachTimeline(washBg_, kSinkFile);
    // These names count from 0, unlike the kitchen and fridge items, whose names count from 1:
    // index 0 is the sponge and index 3 the second plate.
    for (int i = 0; i < 4; ++i) sinkItems_[i] = washBg_->child(numbered("item", i));
    bubble_ = washBg_->child("bubbleonplate");
}

// --- intro -------------------------------------------------------------------

void GamePlaySceneKitchenCleaning::levelIntro() {
    // The callback arms the first piece of rubbish. Until it runs no flag is set, so touches
    // during the pop-up hit nothing.
    popupIntro(popUp_, popupTimeline_, kPopupTalk, 6, [this] {
        sceneTimeline->play("ItemAni0", true);
        kitchenArmed[0] = true;
    });

    // Idle loop A (both girls) ends when girl 1 mops; loop B runs to the end.
    idleLoopA_ = runAction(act::forever(act::sequence({act::wait(0.5), step([this] {
                                                           girl1Timeline_->play("Breath", false);
                                                           girl2Timeline_->play("Breath", false);
                                                       }),
                                                       act::wait(2), step([this] {
                                                           girl1Timeline_->play("WipperAni", false);
                                                           girl2Timeline_->play("Ani", false);
                                                       }),
                                                       act::wait(4)})));
    // Drives only girl 2, with a round of 0.5 + 2 + 6 = 8.5 seconds, so she keeps moving after the
    // other loop has been stopped.
    runAction(act::forever(act::sequence(
        {act::wait(0.5), step([this] { girl2Timeline_->play("Breath", false); }), act::wait(2),
         step([this] { girl2Timeline_->play("Ani", false); }), act::wait(6)})));
}

// --- touches -------------------------------------------------------------------

bool GamePlaySceneKitchenCleaning::levelTouchBegan(Vec2 point) {
    // The armed flag is tested first, so an unarmed node is not hit-tested at all.
    auto tapped = [&](engine::Node* node, bool armed) { return armed && hits(node, point); };
    for (int i = 0; i < kKitchenItems; ++i) {
        if (!tapped(items_[i], kitchenArmed[i])) continue;
        playEffect(kSelection, false);
        // Indexes 0 to 3 are rubbish and share one handler. The final else takes whatever index is
        // left, which is 7 today, so a new kitchen item needs its own branch before it.
        if (i < kKitchenRubbish)
            pickRubbish(kKitchenStation, i);
        else if (i == kTowel)
            tapTowel();
        else if (i == kCloth)
            pickCloth();
        else if (i == kFridgeOpener)
            tapFridgeOpener();
        else
            tapSinkOpener();
        return true;
    }
    if (tapped(girl1_, girlTapArmed)) {
        tapGirl();
        return true;
    }
    for (int i = 0; i < kFridgeItems; ++i) {
        if (!tapped(fridgeItems_[i], fridgeArmed[i])) continue;
        playEffect(kSelection, false);
        // The same split as in the kitchen: 0 to 4 are rubbish, 5 is the shower, and the else is
        // left with 6, the towel.
        if (i < kFridgeRubbish)
            pickRubbish(kFridgeStation, i);
        else if (i == kHandShowerItem)
            tapHandShower();
        else
            pickFridgeTowel();
        return true;
    }
    // Both passes use the same sponge and tap nodes, so the armed flag alone tells which pass a
    // touch belongs to. With spongeArmed at {false, true} the sponge is picked for pass 1.
    for (int pass = 0; pass < kPasses; ++pass) {
        if (tapped(sinkItems_[kSponge], spongeArmed[pass])) {
            playEffect(kSelection, false);
            pickSponge(pass);
            return true;
        }
        if (tapped(sinkItems_[kWaterTap], tapArmed[pass])) {
            playEffect(kSelection, false);
            tapWaterTap(pass);
            return true;
        }
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        if (tapped(sinkItems_[kPlate1 + pass], plateArmed[pass])) {
            playEffect(kSelection, false);
            tapPlate(pass);
            return true;
        }
    }
    return true;
}

// Each held item is moved first and tested afterwards, so the overlap is judged at the finger's
// current point. Items whose dragging flag is clear stay where they are.
void GamePlaySceneKitchenCleaning::levelTouchMoved(Vec2 point) {
    dragRubbish(kKitchenStation, point);
    if (kitchenDragging[kCloth]) {
        dragTo(items_[kCloth], point);
        // May end the job through clothDone, which clears the dragging flag; later moves of the
        // same touch then leave the cloth alone.
        rubCloth();
    }
    dragRubbish(kFridgeStation, point);
    if (fridgeDragging[kFridgeTowel]) {
        dragTo(fridgeItems_[kFridgeTowel], point);
        rubFridgeTowel();
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        if (!spongeDragging[pass]) continue;
        dragTo(sinkItems_[kSponge], point);
        rubSponge(pass);
    }
}

void GamePlaySceneKitchenCleaning::levelTouchEnded(Vec2) {
    releaseDrags();
}

// Handles only items still being dragged. A piece already in a bin, or a cloth, towel or sponge
// that finished its job, has its flag cleared and is skipped. Rub and foam counters are not reset
// here, so lifting the finger keeps the progress.
void GamePlaySceneKitchenCleaning::releaseDrags() {
    releaseRubbish(kKitchenStation);
    if (kitchenDragging[kCloth]) {
        kitchenDragging[kCloth] = false;
        // The moving hand may still be showing if the cloth was let go before it reached the
        // second spot.
        handMoveBg_->setVisible(false);
        flyHome(items_[kCloth], kClothHome, sceneTimeline, "ItemAni5", 0.5, kitchenArmed[kCloth]);
    }
    releaseRubbish(kFridgeStation);
    if (fridgeDragging[kFridgeTowel]) {
        fridgeDragging[kFridgeTowel] = false;
        flyHome(fridgeItems_[kFridgeTowel], kFridgeTowelHome, fridgeTimeline_, "ItemAni6", 0.5,
                fridgeArmed[kFridgeTowel]);
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        if (!spongeDragging[pass]) continue;
        spongeDragging[pass] = false;
        hideHand();
        // The hint restarted must be the one of the current pass, since pickSponge stops it at
        // that pass's frame: "itemAni0" goes with 40, "soapAni" with 320.
        flyHome(sinkItems_[kSponge], kSpongeHome, sinkTimeline_, pass == 0 ? "itemAni0" : "soapAni",
                0.3, spongeArmed[pass]);
    }
}

// --- the rubbish stations -------------------------------------------------------------

struct GamePlaySceneKitchenCleaning::RubbishStation {
    engine::Ref<engine::Timeline>& timeline;  // the station's hints
    engine::Ref<engine::Timeline>& binTimeline;
    engine::Node* const* items;  // the rubbish, and its flags below
    bool* armed;
    bool* dragging;
    int count;
    engine::Node* bin;
    const int* hintFrames;  // where the timeline stops when a piece is picked
    const Vec2* homes;      // scene space
    double flyHomeSeconds;
    int& lastReleased;
    // The next piece's sound comes before its hint (the kitchen) or after it.
    bool soundBeforeHint;
    const char* doneSound;  // after the last piece
    double binGoneWait;     // from the bin leaving to the next item
    const char* nextSound;  // with the next item's hint, or null
    const char* nextHint;
    // Indexes the same armed array as the rubbish, so it must be an index of that station's items:
    // kTowel in the kitchen, kHandShowerItem in the fridge.
    int nextItem;  // armed after the rubbish
};

// Everything that differs between the two rubbish chains is set here; the four rubbish methods
// hold no other station cases. Designated initializers must keep the order in which the struct
// declares its fields.
GamePlaySceneKitchenCleaning::RubbishStation GamePlaySceneKitchenCleaning::station(Station which) {
    if (which == kKitchenStation)
        return {.timeline = sceneTimeline,
                .binTimeline = binTimeline_,
                .items = items_.data(),
                .armed = kitchenArmed.data(),
                .dragging = kitchenDragging.data(),
                .count = kKitchenRubbish,
                .bin = dustBin_,
                .hintFrames = kKitchenFrames.data(),
                .homes = kKitchenRubbishHome.data(),
                .flyHomeSeconds = 0.3,
                .lastReleased = lastKitchenReleased,
                .soundBeforeHint = true,
                .doneSound = kItemsInBin4,
                .binGoneWait = 1.5,
                .nextSound = kDustCleaningStart,
                .nextHint = "ItemAni4",
                .nextItem = kTowel};
    return {.timeline = fridgeTimeline_,
            .binTimeline = fridgeBinTimeline_,
            .items = fridgeItems_.data(),
            .armed = fridgeArmed.data(),
            .dragging = fridgeDragging.data(),
            .count = kFridgeRubbish,
            .bin = fridgeBin_,
            .hintFrames = kFridgeFrames.data(),
            .homes = kFridgeRubbishHome.data(),
            .flyHomeSeconds = 0.5,
            .lastReleased = lastFridgeReleased,
            .soundBeforeHint = false,
            .doneSound = kFridgeClean,
            .binGoneWait = 2,
            .nextSound = nullptr,
            .nextHint = "ItemAni5",
            .nextItem = kHandShowerItem};
}

// Stops the blinking hint at the piece's own frame, opens the bin and marks the piece as dragged.
// The armed flag stays set until the piece lands in the bin, because a release hands it to
// flyHome.
void GamePlaySceneKitchenCleaning::pickRubbish(Station which, int i) {
    RubbishStation s = station(which);
    pick(s.items[i]);
    s.timeline->stopAt(s.hintFrames[i]);
    s.binTimeline->play("OPenDustbin", false);
    s.dragging[i] = true;
}

void GamePlaySceneKitchenCleaning::dragRubbish(Station which, Vec2 point) {
    RubbishStation s = station(which);
    for (int i = 0; i < s.count; ++i) {
        if (!s.dragging[i]) continue;
        dragTo(s.items[i], point);
        // Touching the bin is enough; the finger need not lift. dropRubbish clears the dragging
        // flag, so one piece cannot be dropped twice by further moves.
        if (boxesMeet(s.items[i], s.bin)) dropRubbish(which, i);
    }
}

// Takes the piece out of play, then schedules either the next piece or the end of the chain. With
// four kitchen pieces, dropping index 2 arms index 3, while dropping index 3 plays the closing
// sequence.
void GamePlaySceneKitchenCleaning::dropRubbish(Station which, int i) {
    RubbishStation s = station(which);
    s.items[i]->setVisible(false);
    s.armed[i] = false;
    s.dragging[i] = false;
    s.binTimeline->play(numbered("itemDrop", i), false);
    playEffect(kItemsInBin, false);
    if (i + 1 < s.count) {
        const int next = i + 1;
        runSteps({act::wait(1.3333), step([this, which, next] {
                      // The steps run after this method has returned, so they build the station
                      // again from `which` instead of referring to the local one outside.
                      RubbishStation s = station(which);
                      const std::string sound = numbered(kItemsInBinPrefix, next) + ".mp3";
                      if (s.soundBeforeHint) playEffect(sound.c_str(), false);
                      s.timeline->play(numbered("ItemAni", next), true);
                      s.armed[next] = true;
                      if (!s.soundBeforeHint) playEffect(sound.c_str(), false);
                  })});
        return;
    }
    // After the last piece the next item is armed 1.3333 + 2 + 1.5 = 4.8333 seconds later in the
    // kitchen and 5.3333 seconds later at the fridge, where the last wait is 2.
    runSteps({act::wait(1.3333), step([this, which] {
                  ExplosionParticalPlay();
                  playEffect(station(which).doneSound, false);
              }),
              act::wait(2),
              step([this, which] { station(which).timeline->play("RemoveDustBin", false); }),
              act::wait(s.binGoneWait), step([this, which] {
                  RubbishStation s = station(which);
                  if (s.nextSound) playEffect(s.nextSound, false);
                  s.timeline->play(s.nextHint, true);
                  s.armed[s.nextItem] = true;
              })});
}

// Sends a piece that missed the bin back to its home point, together with the hint clip of its own
// index: piece 2 gets "ItemAni2".
void GamePlaySceneKitchenCleaning::releaseRubbish(Station which) {
    RubbishStation s = station(which);
    for (int i = 0; i < s.count; ++i) {
        if (!s.dragging[i]) continue;
        s.dragging[i] = false;
        s.lastReleased = i;
        flyHome(s.items[i], s.homes[i], s.timeline, numbered("ItemAni", i), s.flyHomeSeconds,
                s.armed[i]);
    }
}

// --- kitchen station ---------------------------------------------------------------

void GamePlaySceneKitchenCleaning::tapTowel() {
    kitchenArmed[kTowel] = false;
    sceneTimeline->stopAt(kKitchenFrames[kTowel]);
    sceneTimeline->play("TowalMove", false);
    runSteps({act::wait(0.5), step([this] {
                  bucketTimeline_->play("TowalDropAni", false);
                  playEffect(kClothDrop, false);
              }),
              act::wait(3), step([this] { sceneTimeline->play("TowalShow", false); }),
              act::wait(1.5), step([this] {
                  sceneTimeline->play("ItemAni5", true);
                  kitchenArmed[kCloth] = true;
              })});
}

// The cloth stays armed while it is held; clothDone is what disarms it.
void GamePlaySceneKitchenCleaning::pickCloth() {
    pick(items_[kCloth]);
    sceneTimeline->stopAt(kKitchenFrames[kCloth]);
    handMoveBg_->setVisible(true);
    kitchenDragging[kCloth] = true;
}

void GamePlaySceneKitchenCleaning::rubCloth() {
    engine::Node* cloth = items_[kCloth];
    // The moving hand that shows the rub goes once the cloth reaches the second spot.
    if (boxesMeet(cloth, dust_[1])) handMoveBg_->setVisible(false);
    // The clean flags and the rub count belong to the level, so wiping can go on over several
    // drags until wipeSpots reports the end.
    if (wipeSpots(cloth, dust_, kitchenSpotClean, kitchenRubCount, kDustClean, kKitchenRubStep))
        clothDone();
}

// Clears both flags before anything else can happen to the cloth: the finger is still down, and
// the coming release would otherwise start a second flight home beside the moveTo below.
void GamePlaySceneKitchenCleaning::clothDone() {
    stopAllEffect();
    kitchenArmed[kCloth] = false;
    kitchenDragging[kCloth] = false;
    items_[kCloth]->runAction(act::moveTo(kFlyHomeSeconds, kClothHome));
    runSteps({act::wait(1), step([this] {
                  sceneTimeline->play("RemoveBalti", false);
                  ExplosionParticalPlay();
                  playEffect(kFloorCleaningStart, false);
              }),
              act::wait(3), step([this] {
                  showHand();
                  girlTapArmed = true;
              })});
}

// Moves the hidden hand to the fridge opener right away, so that showHand at the end of the
// sequence makes it appear in the new place.
void GamePlaySceneKitchenCleaning::tapGirl() {
    girlTapArmed = false;
    hideHand();
    moveHand(kHandAtFridgeOpener);
    // This loop also plays clips on girl 1 and would cut into her mopping. The handle is weak, so
    // it is checked before use.
    if (engine::Action* loop = idleLoopA_.get()) stopAction(loop);
    girl1Timeline_->stopAt(kGirlMopFrame);
    sceneTimeline->play("RemoveWater", false);
    runSteps({act::wait(0.3333), step([this] {
                  girl1Timeline_->play("WipperAni", false);
                  playEffect(kMopRub, true);
              }),
              act::wait(2.5), step([this] {
                  // The rubbing sound is started as a loop for each of the two strokes, so the
                  // first one is silenced before the second begins. The strokes last 2.5 seconds
                  // each.
                  stopAllEffect();
                  girl1Timeline_->play("WipperAni", false);
                  playEffect(kMopRub, true);
              }),
              act::wait(2.5), step([this] {
                  stopAllEffect();
                  playEffect(kFloorClean, false);
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] {
                  showHand();
                  kitchenArmed[kFridgeOpener] = true;
              })});
}

// Brings the fridge in through the scene timeline; from then on the fridge's own timeline plays
// the hints. The first piece is armed after 2.5 seconds, which starts the rubbish chain at its
// second station.
void GamePlaySceneKitchenCleaning::tapFridgeOpener() {
    kitchenArmed[kFridgeOpener] = false;
    hideHand();
    sceneTimeline->play("FrigeBgComing", false);
    playEffect(kFridgeCome, false);
    runSteps({act::wait(2.5), step([this] {
                  playEffect(kFridgeCleaningStart, false);
                  fridgeTimeline_->play("ItemAni0", true);
                  fridgeArmed[0] = true;
              })});
}

void GamePlaySceneKitchenCleaning::tapSinkOpener() {
    kitchenArmed[kSinkOpener] = false;
    hideHand();
    sceneTimeline->play("DishwashBgCome", false);
    runSteps({act::wait(1.5), step([this] {
                  playEffect(kDishesStart, false);
                  // The hand stays hidden here and is only placed; pickSponge shows it over the
                  // plate as the target for the sponge.
                  moveHand(kHandAtPlate);
                  sinkTimeline_->play("itemAni0", true);
                  spongeArmed[0] = true;
              })});
}

// --- fridge station -------------------------------------------------------------------

void GamePlaySceneKitchenCleaning::tapHandShower() {
    fridgeArmed[kHandShowerItem] = false;
    fridgeTimeline_->pause();
    fridgeTimeline_->play("ShowerWorking", false);
    playEffect(kHandShower, true);
    runSteps({act::wait(5), step([this] {
                  stopAllEffect();
                  ExplosionParticalPlay();
              }),
              act::wait(3), step([this] { fridgeTimeline_->play("TowalComing", false); }),
              act::wait(1), step([this] {
                  fridgeTimeline_->play("ItemAni6", true);
                  fridgeArmed[kFridgeTowel] = true;
              })});
}

void GamePlaySceneKitchenCleaning::pickFridgeTowel() {
    pick(fridgeItems_[kFridgeTowel]);
    fridgeTimeline_->stopAt(kFridgeTowelFrame);
    fridgeDragging[kFridgeTowel] = true;
}

void GamePlaySceneKitchenCleaning::rubFridgeTowel() {
    if (wipeSpots(fridgeItems_[kFridgeTowel], fridgeDust_, fridgeSpotClean, fridgeRubCount,
                  kFridgeRub, kFridgeRubStep))
        fridgeTowelDone();
}

// Stops the rubbing sound before playing the closing one, since stopAllEffect afterwards would
// silence both. The fridge leaves after 2 seconds and the sink opener is armed after 4.
void GamePlaySceneKitchenCleaning::fridgeTowelDone() {
    stopAllEffect();
    fridgeArmed[kFridgeTowel] = false;
    fridgeDragging[kFridgeTowel] = false;
    playEffect(kFridgeClean, false);
    fridgeItems_[kFridgeTowel]->runAction(act::moveTo(kFlyHomeSeconds, kFridgeTowelHome));
    runSteps({act::wait(1), step([this] {
                  fridgeTimeline_->play("TowalOut", false);
                  ExplosionParticalPlay();
              }),
              act::wait(1), step([this] { sceneTimeline->play("FrigeBgOut", false); }),
              act::wait(2), step([this] {
                  moveHand(kHandAtSinkOpener);
                  showHand();
                  kitchenArmed[kSinkOpener] = true;
              })});
}

// --- sink station ---------------------------------------------------------------------

void GamePlaySceneKitchenCleaning::pickSponge(int pass) {
    pick(sinkItems_[kSponge]);
    sinkTimeline_->stopAt(kSpongeFrames[pass]);
    showHand();
    spongeDragging[pass] = true;
}

// Foam grows only while the sponge overlaps the bubble node, and the first contact also hides the
// hand. Each pass has its own counter, so the second plate does not start from the first one's
// count.
void GamePlaySceneKitchenCleaning::rubSponge(int pass) {
    if (!boxesMeet(sinkItems_[kSponge], bubble_)) return;
    hideHand();
    if (rubbing::buildUp(*bubble_, foamCount[pass], *this, kSpongeRub) ==
        rubbing::Outcome::Finished)
        spongeDone(pass);
}

void GamePlaySceneKitchenCleaning::spongeDone(int pass) {
    stopAllEffect();
    spongeArmed[pass] = false;
    spongeDragging[pass] = false;
    sinkItems_[kSponge]->runAction(act::moveTo(kFlyHomeSeconds, kSpongeHome));
    runSteps({act::wait(pass == 0 ? 0.5 : 0.3), step([this] {
                  ExplosionParticalPlay();
                  // Moved two seconds before it is shown, so the hand appears at the tap at the
                  // moment the tap is armed.
                  moveHand(kHandAtTap);
              }),
              act::wait(2), step([this, pass] {
                  playEffect(kTapOpen, false);
                  showHand();
                  tapArmed[pass] = true;
              })});
}

void GamePlaySceneKitchenCleaning::tapWaterTap(int pass) {
    tapArmed[pass] = false;
    hideHand();
    sinkTimeline_->play(pass == 0 ? "ShowerWorking1" : "ShowerWorking2", false);
    runSteps({act::wait(0.5), step([this] {
                  playEffect(kWaterOnPlate, true);
                  // The fade takes 3 seconds, the same as the wait that follows, so the water
                  // sound stops as the foam disappears.
                  bubble_->runAction(act::fadeOut(3));
              }),
              act::wait(3), step([this, pass] {
                  // The same bubble node serves the second plate, so after the first pass its
                  // opacity is set to 0 outright instead of relying on the fade having reached its
                  // end.
                  if (pass == 0) bubble_->setOpacity(0);
                  stopAllEffect();
                  ExplosionParticalPlay();
                  playEffect(kDishClean, false);
              }),
              act::wait(2), step([this, pass] {
                  moveHand(kHandAtPlate);
                  showHand();
                  plateArmed[pass] = true;
              })});
}

// Pass 0 leads back to the sponge, armed as pass 1 after 1.5 + 2 = 3.5 seconds. Pass 1 arms
// nothing more: the sink leaves after 3.5 seconds and the level-up screen opens after 5.5.
void GamePlaySceneKitchenCleaning::tapPlate(int pass) {
    plateArmed[pass] = false;
    hideHand();
    if (pass == 0) {
        sinkTimeline_->play("PlateMoveOnStand1", false);
        runSteps(
            {act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(2), step([this] {
                 sinkTimeline_->play("soapAni", true);
                 spongeArmed[1] = true;
             })});
        return;
    }
    sinkTimeline_->play("PlateMoveOnStand2", false);
    runSteps({act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { sceneTimeline->play("DishWashOut", false); }), act::wait(2),
              step([this] { openLevelUp(); })});
}

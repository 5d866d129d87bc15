/*
 * Runs a level as a chain of six activities, each opened by its own button and ended by arming the
 * button of the next. Timed steps play the timelines and sounds, then set `armed` flags; the touch
 * handlers act on what is armed, so those flags hold the level's progress. A press picks up a
 * piece, a move drags it and may build it in, paint or sweep, and a lift sends an unfinished piece
 * home. Slide, ship, necklace and sand house come in that order, with a fish scene between ship
 * and necklace. The last activity leads through three pop-ups to the end menu, which can go home,
 * replay or take a photo.
 */
#include "game/levels/beach_party.h"

#include <algorithm>

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/context_services.h"
#include "game/app/screen_registry.h"
#include "game/framework/settings_keys.h"
#include "game/levels/photo.h"
#include "game/levels/rubbing.h"
#include "game/menus/snapshot.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kGirl1File = "BeachGirl1.csb";
constexpr const char* kGirl2File = "BeachGirl2.csb";
constexpr const char* kBackFile = "BeachBackAni.csb";
constexpr const char* kSlideFile = "BeachSlideMaking.csb";
constexpr const char* kShipFile = "BeachShipMaking.csb";
constexpr const char* kNecklaceFile = "BeachNeckleMaking.csb";
constexpr const char* kHouseFile = "BeachHouseMaking.csb";
constexpr const char* kPopUp1File = "BeachPopUp1.csb";
constexpr const char* kPopUp2File = "BeachPopUp2.csb";
constexpr const char* kEndMenuFile = "levelUpMenuEnd.csb";
constexpr const char* kPhotoFailedLog = "photo not saved: the level goes on";
constexpr const char* kSelectionScreen = "GamePlaySceneSelection";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kJoinSlide = "sounds/join-pieces-of-slide.mp3";
constexpr const char* kJoinShip = "sounds/join-pieces-of-ship.mp3";
constexpr const char* kJoinShell = "sounds/pick-shells.mp3";
constexpr const char* kApplyJoinPrefix = "sounds/apply-on-pieces-join";
constexpr const char* kPaintBrush = "sounds/paint-brush.mp3";
constexpr const char* kShipMaking = "sounds/ship-making.mp3";
constexpr const char* kColourChange = "sounds/colour-change.mp3";
constexpr const char* kFishPick = "sounds/fish-pickstr.mp3";
constexpr const char* kFishInBin = "sounds/fish-move-in-bin.mp3";
constexpr const char* kShellsFinding = "sounds/shells-finding.mp3";
constexpr const char* kDigging = "sounds/diiging.mp3";
constexpr const char* kMudDrop = "sounds/mud-drop-from-basket.mp3";
constexpr const char* kSandDone = "sounds/sand-home-done.mp3";
constexpr const char* kPopupCome = "sounds/popup-come.mp3";
constexpr const char* kPopup1Talk = "sounds/lastlevel/popup1.mp3";
constexpr const char* kPopup2Talk = "sounds/lastlevel/popup2.mp3";
constexpr const char* kLastPopup = "sounds/last-popup.mp3";
constexpr const char* kCongratulation = "sounds/congratulation2.mp3";
constexpr const char* kGameCompleted = "sounds/game-completed.mp3";

// Main timeline frames at which an activity button's hint stops.
constexpr std::array<int, 6> kActivityFrames = {40, 130, 270, 500, 740, 839};

// Per-piece values of the drag boards (frames of the board's timeline).
struct PieceValues {
    // Passed to the board timeline's stopAt when the piece is picked up, so the looping hint does
    // not go on under the finger.
    int pickFrame;
    float pickScale;  // 0: the piece keeps its scale
    float releaseScale;
    // Where the piece flies when it is let go short of its target; the slide's brush also returns
    // here once the painting is finished.
    Vec2 home;
};
// Piece 0 grows to 0.4 in the hand and goes back to 0.16 when released; the brush, the last entry,
// uses 0.9 and 0.36.
constexpr std::array<PieceValues, 4> kSlidePieces = {{
    {40, 0.4f, 0.16f, {294.27f, 460.84f}},
    {130, 0.4f, 0.16f, {282.73f, 380.09f}},
    {220, 0.4f, 0.16f, {282.5f, 294.05f}},
    {320, 0.9f, 0.36f, {291.69f, 202.76f}},
}};
// All four are 0.6 in the hand, but each has its own resting scale: piece 0 goes back to 0.18,
// piece 2 to 0.64.
constexpr std::array<PieceValues, 4> kShipPieces = {{
    {40, 0.6f, 0.18f, {292.34f, 459.35f}},
    {130, 0.6f, 0.36f, {283.13f, 380.65f}},
    {220, 0.6f, 0.64f, {281.11f, 295.89f}},
    {310, 0.6f, 0.22f, {286.62f, 205.48f}},
}};
// The zeros keep pickPiece and releasePieces from touching the shells' scale.
constexpr std::array<PieceValues, 4> kShells = {{
    {40, 0, 0, {291.68f, 460.1f}},
    {130, 0, 0, {282.93f, 381.2f}},
    {220, 0, 0, {282.93f, 294.31f}},
    {310, 0, 0, {288.99f, 204.97f}},
}};
constexpr int kBrush = 3;  // slide piece 3 paints instead of being built in
constexpr double kHintDelay = 0.5;

// Ship sounds after the drop of pieces 0, 1, 2.
constexpr std::array<const char*, 3> kShipJoinSounds = {"sounds/apply-on-pieces-join4.mp3",
                                                        "sounds/apply-on-pieces-join3.mp3",
                                                        "sounds/apply-on-pieces-join2.mp3"};
constexpr const char* kPaintDoneSound = "sounds/apply-on-pieces-join4.mp3";
constexpr const char* kShipDoneSound = "sounds/apply-on-pieces-join1.mp3";

// Colour grids.
constexpr int kColours = 6;
// Buttons 0 to 5 are the colours, shown three at a time: this button brings up 0 to 2, the second
// page 3 to 5. tapGrid relies on the colours coming before the three control buttons.
constexpr int kFirstPage = 6;
constexpr int kSecondPage = 7;
constexpr int kCloseGrid = 8;

// Sand house.
constexpr int kSandBrushFrame = 300;
constexpr Vec2 kSandBrushHome{662.55f, 114.02f};
constexpr Vec2 kHandAtSand{414.58f, 458.58f};
constexpr int kPopUpStopFrame = 60;

// Piece values by board: 0 slide, 1 ship, 2 necklace.
const PieceValues& valuesOf(int board, int i) {
    // The result refers into the constant tables, so it stays valid after the call. `i` must be 0
    // to 3, since the index is not checked.
    if (board == 0) return kSlidePieces[i];
    if (board == 1) return kShipPieces[i];
    return kShells[i];
}

// Buttons count from 0 and picture files from 1: picture("ShipApply/", 2) gives "ShipApply/3.png".
std::string picture(const char* folder, int k) {
    return std::string(folder) + std::to_string(k + 1) + ".png";
}

}  // namespace

// The base goes first, and when it fails nothing of this level is loaded. Only the first button is
// prepared here; the opening steps are in levelIntro.
bool GamePlaySceneBeachParty::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    return true;
}

// Copies the flags and counters that steer the level into `state` without changing them. The group
// names are the keys a reader of the report looks up, so they must stay stable.
void GamePlaySceneBeachParty::reportState(PlayState& state) const {
    PlayState::add(state.armed, "activity", activityArmed);
    // The pairs hold the boards' addresses, so the flags are read from the members themselves and
    // no board is copied.
    for (const auto& [group, board] :
         {std::pair{"slide", &slide}, std::pair{"ship", &ship}, std::pair{"necklace", &necklace}}) {
        PlayState::add(state.armed, group, board->armed);
        PlayState::add(state.dragged, group, board->dragging);
    }
    PlayState::add(state.armed, "shipGrid", shipGrid.armed);
    PlayState::add(state.armed, "sandGrid", sandGrid.armed);
    PlayState::add(state.armed, "sandBrush", sandBrushArmed);
    PlayState::add(state.dragged, "sandBrush", sandBrushDragging);
    PlayState::add(state.armed, "endMenu", endMenuShown);
    state.counts["paint"] = paintCount;
    state.counts["sand"] = sandCount;
    state.counts["colour"] = colourIndex;
}

// Pieces are numbered from 0 and their shadows from 1, so item0 goes with Shadow1. `slots` says
// how many pieces have a shadow: with 3, item3 gets none, and pickPiece and releasePieces take a
// null shadow as the sign to use the hand pointer instead.
void GamePlaySceneBeachParty::loadBoard(Board& board, const char* name, const char* file,
                                        int slots) {
    board.node = sceneRoot->child(name);
    board.timeline = attachTimeline(board.node, file);
    for (int i = 0; i < kPieces; ++i) {
        board.pieces[i] = board.node->child(numbered("item", i));
        if (i < slots) board.shadows[i] = board.node->child(numbered("Shadow", i + 1));
    }
}

// Compares addresses, so it must be given one of the three members by reference; a copy of the
// slide board would be taken for the necklace. The numbers are those valuesOf expects.
int GamePlaySceneBeachParty::boardIndex(const Board& board) const {
    return &board == &slide ? 0 : &board == &ship ? 1 : 2;
}

// Activity buttons are also called btn0 and up, so the search starts at the grid's own node.
// Nothing is armed here; openGrid does that when the grid has come in.
void GamePlaySceneBeachParty::loadGrid(Grid& grid, engine::Node* parent) {
    grid.node = parent->child("grid");
    for (int i = 0; i < kGridButtons; ++i) grid.buttons[i] = grid.node->child(numbered("btn", i));
}

// Looks the nodes up once and keeps the pointers for the whole level. The names must match the
// scene files, because the later steps work directly on what is found here.
void GamePlaySceneBeachParty::loadContent() {
    engine::Node* root = sceneRoot;
    girl1_ = root->child("Girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = root->child("Girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    beachBack_ = root->child("BachBack");
    backTimeline_ = attachTimeline(beachBack_, kBackFile);
    backTimeline_->play("BackAni", true);
    for (int i = 0; i < kActivities; ++i) activityButtons_[i] = root->child(numbered("btn", i));
    for (int i = 0; i < 2; ++i) beachItems_[i] = beachBack_->child(numbered("Backitem", i + 1));

    // The brush (piece 3) has no slot: it shows the hand pointer instead.
    loadBoard(slide, "SlideMakingBg", kSlideFile, kBrush);
    // The first is the layer the brush wipes away, the second the one that gains opacity with each
    // stroke.
    slidePaint_ = {slide.node->child("ApplyItem1"), slide.node->child("ApplyItem2")};

    loadBoard(ship, "shipbg", kShipFile, kPieces);
    // The first is the hull on which all ship pieces are dropped. The second takes its place when
    // the colour grid opens and receives the chosen colour.
    shipTargets_ = {ship.node->child("Applyitem0"), ship.node->child("Applyitem1")};
    loadGrid(shipGrid, ship.node);
    moveShip_ = ship.node->child("moveship");

    engine::Node* girl2Bone = girl2_->child("MainBone");
    fish_ = girl2Bone->child("FishBone")->child("fish1");
    loadBoard(necklace, "NeckleMakingBg", kNecklaceFile, kPieces);
    // One necklace on each girl; dropShell shows both together after the last shell.
    necklaces_ = {
        girl1_->child("MainBone")->child("BodyBone")->child("DressBone1")->child("Neckle"),
        girl2Bone->child("BodyBone")->child("DressBone")->child("Neckle")};

    sandBoard_ = root->child("SandHouseBg");
    houseTimeline_ = attachTimeline(sandBoard_, kHouseFile);
    for (int i = 0; i < kSandLayers; ++i)
        sandLayers_[i] = sandBoard_->child(numbered("sandpic", i + 1));
    sandBrush_ = sandBoard_->child("sandRemove");
    sandHouse_ = sandBoard_->child("sandHouse");
    moveHouse_ = sandBoard_->child("MoveHouse");
    loadGrid(sandGrid, sandBoard_);
    popUps_ = {sandBoard_->child("PopUp1"), sandBoard_->child("PopUp2")};
    popUpTimelines_ = {attachTimeline(popUps_[0], kPopUp1File),
                       attachTimeline(popUps_[1], kPopUp2File)};

    // Loaded with the level but kept hidden until completionendShow, so the end of the game has
    // nothing left to load for it.
    endMenu = addCentredSceneFile(this, kEndMenuFile, 1, "endMenu");
    endMenuTimeline = attachTimeline(endMenu, kEndMenuFile);
    endMenu->setVisible(false);
    heart0_ = endMenu->child("popup")->childAs<engine::ParticleEmitter>("heart0");
    heart1_ = endMenu->childAs<engine::ParticleEmitter>("heart1");
    // The hearts must not run behind the hidden menu; completionendShow restarts them. Either
    // emitter may be null, hence the tests here and there.
    if (heart0_) heart0_->stop();
    if (heart1_) heart1_->stop();
    menuHome_ = endMenu->child("home");
    menuCapture_ = endMenu->child("capture");
    menuReplay_ = endMenu->child("replay");
}

// --- opening -------------------------------------------------------------------

void GamePlaySceneBeachParty::levelIntro() {
    // For the first 3 seconds nothing is armed, so presses are claimed but have no effect.
    runSteps({act::wait(3), step([this] {
                  sceneTimeline->play("btnani0", true);
                  activityArmed[0] = true;
              })});
    // The girls' idle loops run until the scene is left.
    runAction(act::forever(act::sequence(
        {act::wait(0.5), step([this] { girl1Timeline_->play("Breath", false); }), act::wait(2),
         step([this] { girl1Timeline_->play("EatBread", false); }), act::wait(3)})));
    // The waits of one round add up to 17.1666 s here and to 5.5 s for the first girl, so the two
    // loops drift against each other.
    runAction(act::forever(act::sequence(
        {act::wait(0.5), step([this] { girl2Timeline_->play("Breath", false); }), act::wait(2),
         step([this] { girl2Timeline_->play("PaintinAni", false); }), act::wait(14.6666)})));
}

// --- touches -------------------------------------------------------------------

bool GamePlaySceneBeachParty::levelTouchBegan(Vec2 point) {
    // Every path through this handler returns true: a press is claimed even when it hits nothing
    // or the level no longer reacts.
    if (menuLeft_ || photoTaken) return true;
    // Asked before everything else, so a visible end menu wins over whatever lies beneath it.
    if (tapEndMenu(point)) return true;
    for (int i = 0; i < kActivities; ++i) {
        if (!activityArmed[i] || !hits(activityButtons_[i], point)) continue;
        playEffect(kSelection, false);
        tapActivity(i);
        return true;
    }
    // The order of the tests decides which item gets a press where boxes overlap: slide pieces,
    // ship pieces, ship grid, shells, sand brush, sand grid. The first armed hit ends the search.
    for (Board* board : {&slide, &ship})
        for (int i = 0; i < kPieces; ++i)
            if (board->armed[i] && hits(board->pieces[i], point)) return pickPiece(*board, i);
    if (tapGrid(shipGrid, point, true)) return true;
    for (int i = 0; i < kPieces; ++i)
        if (necklace.armed[i] && hits(necklace.pieces[i], point)) return pickPiece(necklace, i);
    if (sandBrushArmed && hits(sandBrush_, point)) {
        playEffect(kSelection, false);
        pickSandBrush();
        return true;
    }
    // The result can be dropped, because the press is claimed either way.
    tapGrid(sandGrid, point, false);
    return true;
}

void GamePlaySceneBeachParty::levelTouchMoved(Vec2 point) {
    // Does nothing for pieces that are not being dragged, so the sand brush can share this
    // handler.
    movePieces(point);
    if (sandBrushDragging) brushSand(point);
}

void GamePlaySceneBeachParty::levelTouchEnded(Vec2) {
    // A piece built in during the move has already lost its dragging flag in buildIn and is not
    // sent home here. The same holds for the sand brush after sandRemoved.
    releasePieces();
    if (sandBrushDragging) {
        sandBrushDragging = false;
        hideHand();
        flyHome(sandBrush_, kSandBrushHome, houseTimeline_, "SandBrushAni", kHintDelay,
                sandBrushArmed);
    }
}

// --- activity buttons ------------------------------------------------------------

void GamePlaySceneBeachParty::tapActivity(int i) {
    // Disarmed before the activity starts, so a second tap on the button cannot start its steps
    // twice.
    activityArmed[i] = false;
    // Ends the looping hint on the frame listed for this button: button 2 stops the main timeline
    // at 270.
    sceneTimeline->stopAt(kActivityFrames[i]);
    switch (i) {
        case 0:
            startSlide();
            break;
        case 1:
            startShip();
            break;
        case 2:
            startFish();
            break;
        case 3:
            startShells();
            break;
        case 4:
            startSandHouse();
            break;
        // Stands for button 5, the last one.
        default:
            startFinale();
            break;
    }
}

void GamePlaySceneBeachParty::startSlide() {
    sceneTimeline->play("seatBgComing", false);
    // Only piece 0 is armed, 1.5 s after the board starts to come in. Each further piece is armed
    // by the drop of the one before it, which keeps the building order.
    runSteps({act::wait(1.5), step([this] {
                  slide.timeline->play("itemAni0", true);
                  slide.armed[0] = true;
              })});
}

void GamePlaySceneBeachParty::startShip() {
    sceneTimeline->play("ShipBg", false);
    runSteps({act::wait(1.5), step([this] {
                  // This is the ship on the beach behind the board; chooseShipColour later gives
                  // it the chosen colour.
                  beachItems_[1]->setVisible(true);
                  ship.timeline->play("itemAni0", true);
                  ship.armed[0] = true;
              })});
}

void GamePlaySceneBeachParty::startFish() {
    sceneTimeline->play("PickerFish", false);
    // Plays without any input from the player. Button 3 is armed after 1.3333 + 2 + 2 + 2 = 7.3333
    // s.
    runSteps({act::wait(1.3333), step([this] { fish_->setVisible(false); }), act::wait(2),
              step([this] { playEffect(kFishInBin, false); }), act::wait(2),
              step([this] { ExplosionParticalPlay(); }), act::wait(2), step([this] {
                  playEffect(kShellsFinding, false);
                  sceneTimeline->play("btnani3", true);
                  activityArmed[3] = true;
              })});
}

void GamePlaySceneBeachParty::startShells() {
    sceneTimeline->play("DiggerWorking", false);
    // The digging sound is ended by stopAllEffect 4 s after it starts. The first shell can be
    // picked up after 0.5 + 4 + 2 + 1.5 = 8 s.
    runSteps({act::wait(0.5), step([this] { playEffect(kDigging, true); }), act::wait(4),
              step([this] {
                  stopAllEffect();
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] { sceneTimeline->play("NeckleBgComing", false); }),
              act::wait(1.5), step([this] {
                  necklace.timeline->play("itemAni0", true);
                  necklace.armed[0] = true;
              })});
}

void GamePlaySceneBeachParty::startSandHouse() {
    houseTimeline_->play("SandFallen", false);
    // The brush answers after 0.1 + 6 + 2 + 1.5 = 9.6 s. Until then a press on it is ignored,
    // though its node is already there.
    runSteps({act::wait(0.1), step([this] { playEffect(kMudDrop, true); }), act::wait(6),
              step([this] {
                  stopAllEffect();
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] { houseTimeline_->play("SandBrushcome", false); }),
              act::wait(1.5), step([this] {
                  moveHand(kHandAtSand);
                  houseTimeline_->play("SandBrushAni", true);
                  sandBrushArmed = true;
              })});
}

void GamePlaySceneBeachParty::startFinale() {
    activityButtons_[5]->setVisible(false);
    // Three pop-ups come and go in one chain: they enter at 1 s, 5.3333 s and 9.3333 s, and the
    // end menu opens at 19.6666 s. Lengthening one wait moves all that follows.
    runSteps({act::wait(1),
              step([this] {
                  playEffect(kPopupCome, false);
                  houseTimeline_->play("PopUpCome1", false);
              }),
              act::wait(1),
              step([this] {
                  playEffect(kPopup1Talk, false);
                  popUpTimelines_[0]->play("lipAni", true);
              }),
              act::wait(2),
              step([this] {
                  // The lip loop repeats by itself, so it has to be stopped before the pop-up
                  // leaves.
                  popUpTimelines_[0]->stopAt(kPopUpStopFrame);
                  houseTimeline_->play("PopUPout1", false);
              }),
              act::wait(1.3333),
              step([this] {
                  playEffect(kPopupCome, false);
                  houseTimeline_->play("PopUpCome2", false);
              }),
              act::wait(1),
              step([this] {
                  playEffect(kPopup2Talk, false);
                  popUpTimelines_[1]->play("lipAni", true);
              }),
              act::wait(2),
              step([this] {
                  popUpTimelines_[1]->stopAt(kPopUpStopFrame);
                  houseTimeline_->play("PopUPout2", false);
              }),
              act::wait(1),
              step([this] {
                  playEffect(kPopupCome, false);
                  houseTimeline_->play("PopUpCome3", false);
              }),
              act::wait(1),
              step([this] { playEffect(kLastPopup, false); }),
              act::wait(6),
              step([this] { houseTimeline_->play("PopUPout3", false); }),
              act::wait(1.3333),
              step([this] {
                  if (explosionParticle) explosionParticle->restart();
              }),
              act::wait(2),
              step([this] { completionendShow(); })});
}

// --- drag pieces -------------------------------------------------------------------

bool GamePlaySceneBeachParty::pickPiece(Board& board, int i) {
    playEffect(kSelection, false);
    // The same code serves all three boards; what differs between pieces comes from the tables,
    // chosen by the board's address.
    const PieceValues& v = valuesOf(boardIndex(board), i);
    pick(board.pieces[i]);
    board.timeline->stopAt(v.pickFrame);
    if (v.pickScale > 0) board.pieces[i]->setScale(v.pickScale);
    // A piece with a shadow shows where it belongs. The slide's brush has none and shows the hand;
    // releasePieces makes the same test to undo the right one.
    if (board.shadows[i])
        board.shadows[i]->setVisible(true);
    else
        showHand();
    // From here on movePieces moves the piece, until a drop, the end of the painting or a lift
    // clears the flag.
    board.dragging[i] = true;
    return true;
}

void GamePlaySceneBeachParty::movePieces(Vec2 point) {
    // Pieces are built in while the finger is still moving, as soon as the boxes meet; no lift is
    // needed.
    for (int i = 0; i < kPieces; ++i) {
        if (slide.dragging[i]) {
            dragTo(slide.pieces[i], point);
            // The brush must be told apart before the shadow is used, because it has no shadow to
            // meet.
            if (i == kBrush)
                paintSlide();
            else if (boxesMeet(slide.pieces[i], slide.shadows[i]))
                dropSlidePiece(i);
        }
        if (ship.dragging[i]) {
            dragTo(ship.pieces[i], point);
            // Every ship piece is tested against the one hull. Its shadow is only a marker here,
            // unlike on the other two boards.
            if (boxesMeet(ship.pieces[i], shipTargets_[0])) dropShipPiece(i);
        }
        if (necklace.dragging[i]) {
            dragTo(necklace.pieces[i], point);
            if (boxesMeet(necklace.pieces[i], necklace.shadows[i])) dropShell(i);
        }
    }
}

namespace {
// Built in: the marker and the piece go, the board plays the piece's drop.
void buildIn(GamePlaySceneBeachParty::Board& board, int i) {
    // Needs a piece with a shadow, so the slide's brush must not be passed in; movePieces sends
    // that one to paintSlide.
    board.shadows[i]->setVisible(false);
    board.pieces[i]->setVisible(false);
    // Clearing `armed` keeps the hidden piece from being picked again, and clearing `dragging`
    // keeps the coming lift from flying it home and replaying its hint.
    board.armed[i] = false;
    board.dragging[i] = false;
    board.timeline->play("iDrop" + std::to_string(i), false);
}
}  // namespace

void GamePlaySceneBeachParty::dropSlidePiece(int i) {
    buildIn(slide, i);
    playEffect(kJoinSlide, false);
    // The brush is never dropped, so `i` is at most 2 and `next` at most 3, the brush itself.
    // Dropping piece 0 plays join sound 1 and arms piece 1.
    const int next = i + 1;
    runSteps({act::wait(1), step([this, next] {
                  playEffect((numbered(kApplyJoinPrefix, next) + ".mp3").c_str(), false);
                  slide.timeline->play(numbered("itemAni", next), true);
                  slide.armed[next] = true;
              })});
}

void GamePlaySceneBeachParty::paintSlide() {
    engine::Node* brush = slide.pieces[kBrush];
    // Runs on every move of the brush, but only a brush that touches the layer counts as painting.
    if (!boxesMeet(brush, slidePaint_[0])) return;
    hideHand();
    // `paintCount` is kept in the level, so the progress survives lifting the brush and picking it
    // up again.
    if (rubbing::wipe(*slidePaint_[0], paintCount, *this, kPaintBrush) ==
        rubbing::Outcome::Finished) {
        paintingDone();
        // paintingDone has already set the final opacities, so the step below must not run after
        // it.
        return;
    }
    // The limit comes before the narrowing to eight bits: at 255 one more would be 256, which
    // would turn into 0 and make the paint vanish.
    slidePaint_[1]->setOpacity(uint8_t(std::min(255, slidePaint_[1]->opacity() + 1)));
}

void GamePlaySceneBeachParty::paintingDone() {
    stopAllEffect();
    // Sets both layers to their end values, whatever opacity the strokes had reached.
    slidePaint_[0]->setOpacity(0);
    slidePaint_[1]->setOpacity(255);
    // With both flags cleared the lift no longer counts as a release, so the brush's scale and its
    // flight home are handled here, without restarting the hint.
    slide.armed[kBrush] = false;
    slide.dragging[kBrush] = false;
    ExplosionParticalPlay();
    playEffect(kPaintDoneSound, false);
    engine::Node* brush = slide.pieces[kBrush];
    brush->setScale(kSlidePieces[kBrush].releaseScale);
    brush->runAction(act::moveTo(kFlyHomeSeconds, kSlidePieces[kBrush].home));
    // The next button is armed 2 + 1 + 1 = 4 s after the last stroke.
    runSteps({act::wait(2), step([this] { slide.timeline->play("slideMoveOnBeach", false); }),
              act::wait(1), step([this] { beachItems_[0]->setVisible(true); }), act::wait(1),
              step([this] {
                  playEffect(kShipMaking, false);
                  sceneTimeline->play("btnani1", true);
                  activityArmed[1] = true;
              })});
}

void GamePlaySceneBeachParty::dropShipPiece(int i) {
    buildIn(ship, i);
    playEffect(kJoinShip, false);
    // Pieces 0 to 2 arm their successor, which also keeps `i` within the three join sounds. Piece
    // 3 goes on to the colour grid.
    if (i + 1 < kPieces) {
        const int next = i + 1;
        runSteps({act::wait(1), step([this, i, next] {
                      playEffect(kShipJoinSounds[i], false);
                      ship.timeline->play(numbered("itemAni", next), true);
                      ship.armed[next] = true;
                  })});
        return;
    }
    runSteps({act::wait(1), step([this] {
                  playEffect(kShipDoneSound, false);
                  ExplosionParticalPlay();
              }),
              act::wait(2), step([this] { ship.timeline->play("GridComing", false); }),
              act::wait(1), step([this] {
                  // The hull the pieces were dropped on gives way to the one that can be
                  // recoloured, at the moment the grid starts to answer.
                  shipTargets_[0]->setVisible(false);
                  shipTargets_[1]->setVisible(true);
                  openGrid(shipGrid);
              })});
}

void GamePlaySceneBeachParty::dropShell(int i) {
    buildIn(necklace, i);
    playEffect(kJoinShell, false);
    if (i + 1 < kPieces) {
        const int next = i + 1;
        runSteps({act::wait(1), step([this, next] {
                      necklace.timeline->play(numbered("itemAni", next), true);
                      necklace.armed[next] = true;
                  })});
        return;
    }
    // After the last shell the necklaces appear at 1 + 2 + 1 = 4 s, and the sand house button is
    // armed one second later.
    runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { necklace.timeline->play("NeckleMove", false); }), act::wait(1),
              step([this] {
                  for (engine::Node* n : necklaces_) n->setVisible(true);
              }),
              act::wait(1), step([this] {
                  sceneTimeline->play("btnani4", true);
                  activityArmed[4] = true;
              })});
}

void GamePlaySceneBeachParty::releasePieces() {
    for (Board* board : {&slide, &ship, &necklace}) {
        for (int i = 0; i < kPieces; ++i) {
            // What is still being dragged at the lift has missed its target.
            if (!board->dragging[i]) continue;
            board->dragging[i] = false;
            const PieceValues& v = valuesOf(boardIndex(*board), i);
            if (board->shadows[i])
                board->shadows[i]->setVisible(false);
            else
                hideHand();
            // Shells have 0 here and keep the scale they have.
            if (v.releaseScale > 0) board->pieces[i]->setScale(v.releaseScale);
            board->lastReleased = i;
            // Ship piece 1, for example, flies back to (283.13, 380.65) at scale 0.36, with
            // "itemAni1" as its hint.
            flyHome(board->pieces[i], v.home, board->timeline, numbered("itemAni", i), kHintDelay,
                    board->armed[i]);
        }
    }
}

// --- colour grids ------------------------------------------------------------------

void GamePlaySceneBeachParty::openGrid(Grid& grid) {
    for (int i = 0; i < kGridButtons; ++i) {
        // Colours 0 to 2 and the control buttons 6 and up start visible and armed; colours 3 to 5
        // wait for the second page button.
        const bool firstPage = i < 3 || i >= kFirstPage;
        grid.armed[i] = firstPage;
        grid.buttons[i]->setVisible(firstPage);
    }
}

// Returns true when the press hit an armed button. A grid that is not open has nothing armed, so
// the press passes on to the next test.
bool GamePlaySceneBeachParty::tapGrid(Grid& grid, Vec2 point, bool isShip) {
    for (int k = 0; k < kGridButtons; ++k) {
        if (!grid.armed[k] || !getChildRect(grid.node, grid.buttons[k]).contains(point)) continue;
        playEffect(kSelection, false);
        // Choosing a colour leaves the grid as it is, so the player can try several before closing
        // it.
        if (k < kColours) {
            if (isShip)
                chooseShipColour(k);
            else
                chooseSandColour(k);
        } else if (k == kFirstPage || k == kSecondPage) {
            // For button 7 `shown` is 3: colours 3, 4 and 5 come on, 0, 1 and 2 go off. Hidden
            // colours must be disarmed too, since the hit test looks at `armed` and not at
            // visibility.
            const int shown = k == kFirstPage ? 0 : 3;
            for (int c = 0; c < kColours; ++c) {
                const bool on = c >= shown && c < shown + 3;
                grid.armed[c] = on;
                grid.buttons[c]->setVisible(on);
            }
        } else {
            // Everything is disarmed first, so a second tap cannot run the closing steps, and arm
            // the next activity, twice.
            grid.armed.fill(false);
            if (isShip)
                closeShipGrid();
            else
                closeSandGrid();
        }
        return true;
    }
    return false;
}

void GamePlaySceneBeachParty::chooseShipColour(int k) {
    stopAllEffect();
    // The beach ship and the moving copy change at once; the hull on the board follows 0.6666 s
    // later, after "ShipMove" has started. A node that is not a sprite is skipped.
    if (auto* s = dynamic_cast<engine::Sprite*>(beachItems_[1]))
        s->setTexture(picture("Smallshipcolor/", k));
    if (auto* s = dynamic_cast<engine::Sprite*>(moveShip_)) s->setTexture(picture("ShipApply/", k));
    ship.timeline->play("ShipMove", false);
    // Shared by both grids, so it holds the latest choice made in either.
    colourIndex = k;
    runSteps({act::wait(0.6666), step([this, k] {
                  playEffect(kColourChange, false);
                  if (auto* s = dynamic_cast<engine::Sprite*>(shipTargets_[1]))
                      s->setTexture(picture("ShipApply/", k));
              })});
}

void GamePlaySceneBeachParty::closeShipGrid() {
    ship.timeline->play("gridRemove", false);
    // The fish activity is armed 1 + 2 + 1.5 = 4.5 s after the grid is closed.
    runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { sceneTimeline->play("ShipBgremove", false); }), act::wait(1.5),
              step([this] {
                  playEffect(kFishPick, false);
                  sceneTimeline->play("btnani2", true);
                  activityArmed[2] = true;
              })});
}

void GamePlaySceneBeachParty::chooseSandColour(int k) {
    stopAllEffect();
    const std::string file = picture("sandColor/", k);
    if (auto* s = dynamic_cast<engine::Sprite*>(moveHouse_)) s->setTexture(file);
    houseTimeline_->play("HouseMove", false);
    colourIndex = k;
    // The step runs after this function has returned, so it takes its own copy of the file name.
    runSteps({act::wait(0.6666), step([this, file] {
                  playEffect(kColourChange, false);
                  if (auto* s = dynamic_cast<engine::Sprite*>(sandHouse_)) s->setTexture(file);
              })});
}

void GamePlaySceneBeachParty::closeSandGrid() {
    houseTimeline_->play("gridremove", false);
    // The last activity button is armed 1 + 2 + 1 = 4 s after the grid is closed.
    runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { sceneTimeline->play("MobileComing", false); }), act::wait(1),
              step([this] {
                  sceneTimeline->play("btnani5", true);
                  activityArmed[5] = true;
              })});
}

// --- sand house ----------------------------------------------------------------------

void GamePlaySceneBeachParty::pickSandBrush() {
    pick(sandBrush_);
    houseTimeline_->stopAt(kSandBrushFrame);
    showHand();
    sandBrushDragging = true;
}

void GamePlaySceneBeachParty::brushSand(Vec2 point) {
    dragTo(sandBrush_, point);
    // One move can sweep several layers when the brush overlaps them, and they all count on the
    // same `sandCount`.
    for (int s = 0; s < kSandLayers; ++s) {
        // A cleared layer no longer counts, so it cannot reset the shared counter.
        if (sandDone[s] || !boxesMeet(sandBrush_, sandLayers_[s])) continue;
        hideHand();
        if (rubbing::wipe(*sandLayers_[s], sandCount, *this, kPaintBrush) ==
            rubbing::Outcome::Finished) {
            stopAllEffect();
            sandDone[s] = true;
        }
    }
    // Checked after the loop, so the last layer is finished before the board moves on. sandRemoved
    // clears the dragging flag and disarms the brush, so it is not reached a second time.
    if (std::all_of(sandDone.begin(), sandDone.end(), [](bool d) { return d; })) sandRemoved();
}

void GamePlaySceneBeachParty::sandRemoved() {
    stopAllEffect();
    sandBrushArmed = false;
    sandBrushDragging = false;
    ExplosionParticalPlay();
    playEffect(kSandDone, false);
    // The lift will not send the brush home any more, so it is sent from here.
    sandBrush_->runAction(act::moveTo(kFlyHomeSeconds, kSandBrushHome));
    // The colour grid opens after 1 + 2 + 1.333 = 4.333 s.
    runSteps({act::wait(1), step([this] { houseTimeline_->play("SandBrushremove", false); }),
              act::wait(2), step([this] { houseTimeline_->play("gridCome", false); }),
              act::wait(1.333), step([this] { openGrid(sandGrid); })});
}

// --- the end of the game -------------------------------------------------------------

void GamePlaySceneBeachParty::completionendShow() {
    // A repeated call would play the entry and the sounds again.
    if (endMenuShown) return;
    endMenuShown = true;
    endMenu->setVisible(true);
    if (homeButton) homeButton->setVisible(false);
    if (cameraButton) cameraButton->setVisible(false);
    hideSoundBtn();
    endMenuTimeline->play("inComingGE", false);
    // The first heart starts at 0.6666 s and the second at 0.8166 s; either is left out when its
    // emitter was not found.
    runSteps({act::wait(0.6666), step([this] {
                  playEffect(kCongratulation, false);
                  if (heart0_) heart0_->restart();
                  ExplosionParticalPlay();
              }),
              act::wait(0.15), step([this] {
                  playEffect(kGameCompleted, false);
                  if (heart1_) heart1_->restart();
              })});
}

// The menu's buttons answer only once the menu is shown: while it is hidden
// their boxes would otherwise leave the level from wherever they lie.
bool GamePlaySceneBeachParty::tapEndMenu(Vec2 point) {
    if (!endMenuShown) return false;
    if (hits(menuHome_, point)) {
        menuHome();
        return true;
    }
    if (hits(menuReplay_, point)) {
        menuReplay();
        return true;
    }
    if (hits(menuCapture_, point)) {
        menuCapture();
        return true;
    }
    return false;
}

void GamePlaySceneBeachParty::menuHome() {
    if (!canChangeScene()) return;
    // The next scene is made before anything here is torn down: when that fails, the menu stays up
    // and still answers.
    engine::Ref<engine::Scene> selection = screens::createScene(ctx(), kSelectionScreen);
    if (!selection) return;
    // Makes levelTouchBegan ignore further presses and keeps a late photo result from restoring
    // the controls.
    menuLeft_ = true;
    // Ends the waiting steps and idle loops, so none of them fires on a level that is being left.
    stopAllActions();
    ctx().dispatcher.removeAll();
    ctx().settings.setInt(keys::kHandPointerPosition, 0);
    runScene(selection.get());
}

void GamePlaySceneBeachParty::menuReplay() {
    if (!canChangeScene()) return;
    menuLeft_ = true;
    stopAllActions();
    ctx().dispatcher.removeAll();
    // A fresh scene starts the level over with new flags and counters. The temporary reference
    // lives to the end of this statement and so through the call.
    runWithInterScene(createScene(ctx()).get());
}

void GamePlaySceneBeachParty::menuCapture() {
    // Shares the camera button's path, and with it the `photoTaken` guard and the way back after a
    // failed photo.
    forwardButtonTapped();
}

// The camera button and the menu's capture: hide the controls and boards, show
// the frame, undo the banner squeeze and capture the screen.
void GamePlaySceneBeachParty::forwardButtonTapped() {
    // A second run would record the controls as already hidden, and photoFailed would then restore
    // them hidden.
    if (photoTaken) return;
    photoTaken = true;
    BeforePhoto& before = beforePhoto_;
    // The whole record must be taken before the first change below. A button that does not exist
    // counts as hidden.
    before.home = homeButton && homeButton->visible();
    before.camera = cameraButton && cameraButton->visible();
    before.sound = soundMenu && soundMenu->visible();
    before.endMenu = endMenu->visible();
    before.scaleY = scaleY();
    before.timeline = sceneTimeline->playing();
    // Has to be read before removeAll, or there would be no listeners to give back.
    before.listeners = ctx().dispatcher.registered();
    disableSceneTouch();
    ctx().dispatcher.removeAll();
    if (homeButton) homeButton->setVisible(false);
    if (photoFrame) photoFrame->setVisible(true);
    if (cameraButton) cameraButton->setVisible(false);
    int b = 0;
    // The position in this list is the only link to the saved value: 0 slide, 1 ship, 2 necklace,
    // 3 sand house. photoFailed must go through the boards in the same order.
    for (engine::Node* board : {slide.node, ship.node, necklace.node, sandBoard_}) {
        before.boards[size_t(b++)] = board->visible();
        board->setVisible(false);
    }
    hideSoundBtn();
    endMenu->setVisible(false);
    // A playing hint would apply the boards' visibility again before the capture.
    sceneTimeline->pause();
    setScaleY(1);
    // The outcome arrives through the callback, which goes on to the snapshot screen or back to
    // the level.
    takePhoto(this, [this](bool success, const std::string& path) { onScreenShot(success, path); });
}

void GamePlaySceneBeachParty::onScreenShot(bool success, const std::string&) {
    // Only a failure restores the level; after a success the controls stay hidden while the scene
    // is replaced.
    if (!success) {
        photoFailed();
        return;
    }
    if (!canChangeScene()) return;
    ctx().stage.replace(GamePlaySceneSnapShot::createScene(ctx()), 0.8);
}

// A photo that could not be written (a full or read-only folder) leaves the
// level as it was before the tap, so the child plays on, leaves by home or the
// end menu, and the back key opens the exit dialog again.
void GamePlaySceneBeachParty::photoFailed() {
    // When the level is already being left, putting its listeners and controls back would bring it
    // to life again behind the next scene.
    if (menuLeft_ || leaving()) return;
    engine::logLine("%s", kPhotoFailedLog);
    BeforePhoto& before = beforePhoto_;
    if (homeButton) homeButton->setVisible(before.home);
    if (cameraButton) cameraButton->setVisible(before.camera);
    if (photoFrame) photoFrame->setVisible(false);
    int b = 0;
    // Same order as in forwardButtonTapped, so each board gets its own saved visibility.
    for (engine::Node* board : {slide.node, ship.node, necklace.node, sandBoard_})
        board->setVisible(before.boards[size_t(b++)]);
    if (before.sound) showSoundBtn();
    endMenu->setVisible(before.endMenu);
    // A timeline that was already standing still before the photo must not start moving now.
    if (before.timeline) sceneTimeline->resume();
    setScaleY(before.scaleY);
    ctx().dispatcher.restore(before.listeners);
    // Once given back, the saved listeners are dropped, so the record does not hold on to them
    // until the next photo.
    before.listeners = {};
    enableSceneTouch();
    // Lets levelTouchBegan react to presses again and allows another photo.
    photoTaken = false;
}

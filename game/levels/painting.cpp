/*
 * Runs three activities in a fixed chain: colouring a picture, designing a face, then choosing
 * glasses. Armed flags steer it: a touch reacts just on a node whose flag is set, and a delayed
 * step arms whatever comes next once the animations have had their time. loadContent finds the
 * nodes, so it has to run before workingreset puts them at their start and before touches arrive.
 * Colouring is done by dragging, where a move that keeps the brush on its target raises a layer's
 * opacity by one. The choice grids share their open, tap, choose and close methods, and closing a
 * grid moves the chain on.
 */
#include "game/levels/painting.h"

#include <string>

#include "engine/actions/action.h"
#include "engine/scene/sprite.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

// Content.
constexpr const char* kHandFile = "HandAni2.csb";
constexpr const char* kGirl1File = "PaintingGirl1.csb";
constexpr const char* kGirl2File = "PaintingGirl2.csb";
constexpr const char* kCurtainFile = "PaintingCurtin.csb";
constexpr const char* kWorkingFile = "PaintingWorkingGirl1.csb";
constexpr const char* kHandAnimation = "HandAni";

// Sounds.
constexpr const char* kSelection = "sounds/selection.mp3";
constexpr const char* kPencil = "sounds/PencilSounds.mp3";
constexpr const char* kPictureGridOpen = "sounds/grid-open-picture-choose.mp3";
constexpr const char* kFaceGridOpen = "sounds/grid-open-face-design.mp3";
constexpr const char* kColourApplyPrefix = "sounds/ColourApply/";
constexpr const char* kDecoApplyPrefix = "sounds/DecoApply/";

// Pictures of the choices (numbered 1 ... 3 or 1 ... 6, ".png").
constexpr const char* kBallBrushes = "Painting/BallBrush/";
constexpr const char* kCatBrushes = "Painting/CatBrush/";
constexpr const char* kStickers = "Painting/sticker/";
constexpr const char* kPages = "Painting/Page/";
constexpr const char* kFaceDrawings = "Painting/Girldrawing/";
constexpr const char* kFaceColours = "Painting/tatto/";
constexpr const char* kGlasses = "Painting/Glasses/";

// Frames the timelines stop at before a grid comes.
constexpr int kWorkingBrushesFrame = 0;
constexpr int kWorkingStickersFrame = 130;
constexpr int kWorkingPagesFrame = 300;
constexpr int kMainFaceFrame = 260;
constexpr int kMainGlassesFrame = 430;

// Home points and hand pointer positions, scene coordinates.
constexpr std::array<Vec2, 3> kBrushHome = {Vec2{898.63f, 458.53f}, Vec2{904.44f, 361.38f},
                                            Vec2{905.94f, 250.55f}};
constexpr Vec2 kFaceBrushHome{741.44f, 204.73f};
constexpr Vec2 kHandStart{131.25f, 318.76f};
constexpr float kHandStartRotation = 114.14f;
constexpr Vec2 kHandAtPicture{588.02f, 541.77f};
constexpr Vec2 kHandAtThirdCatArea{685, 423};
constexpr Vec2 kHandAtFace{702.79f, 433.24f};
constexpr float kHandAtFaceRotation = 211.2f;

// Colouring: a layer is complete once its opacity reaches this; the pencil
// sound plays on every this many counted moves.
constexpr int kColourFullAt = 240;
constexpr int kPencilEvery = 40;
constexpr float kPulseSeconds = 0.3f;
constexpr float kPulseScale = 1.1f;
// Seconds from the start of a choice's move animation to the step that shows the picture at its
// destination. The two run side by side, so a change to those animations needs this value checked
// too.
constexpr double kChoiceLands = 0.6666;

// Grid buttons: 0 ... 5 choices (three shown at a time), 6 and 7 the halves, 8 closes.
constexpr int kFirstHalf = 6;
constexpr int kSecondHalf = 7;
constexpr int kClose = 8;
// Splits the six choices at this index: 0 to 2 belong to the first half, 3 to 5 to the second.
constexpr int kHalf = 3;

constexpr int kCatSketch = 2;  // the third sketch

// The number becomes a std::string first, which makes both joins string joins. The folder has to
// bring its own trailing slash: picture(kStickers, 3) gives Painting/sticker/3.png.
std::string picture(const char* folder, int n) {
    return folder + std::to_string(n) + ".png";
}
// Nodes that show a chosen picture are sprites in the content; anything else keeps its look.
void setPicture(engine::Node* node, const std::string& file) {
    // The cast yields null for a null node as well as for another node type, so both cases do
    // nothing.
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) sprite->setTexture(file);
}
std::string sound(const char* folder, int n) {
    return folder + std::to_string(n) + ".mp3";
}

}  // namespace

// The order matters: the base set-up comes first because loadContent starts from sceneRoot, and
// workingreset comes last because it hides and clears the nodes loadContent has found. If the base
// fails, none of this level's own set-up runs.
bool GamePlayScenePainting::init(engine::PhysicsWorld* world) {
    if (!LevelScene::init(world)) return false;
    loadContent();
    LoadButton();
    workingreset();
    return true;
}

void GamePlayScenePainting::reportState(PlayState& state) const {
    PlayState::add(state.armed, "activity", activityArmed);
    PlayState::add(state.armed, "sketch", sketchArmed);
    PlayState::add(state.armed, "tool", toolArmed);
    PlayState::add(state.armed, "brush", brushArmed);
    // The joined name is a temporary that lives until the call returns, so add must not keep the
    // pointer it gets.
    for (int g = 0; g < kGrids; ++g)
        PlayState::add(state.armed, ("grid" + std::to_string(g) + "_").c_str(), gridArmed[g]);
    PlayState::add(state.armed, "faceBrush", faceBrushArmed);
    PlayState::add(state.dragged, "brush", brushDragging);
    PlayState::add(state.dragged, "faceBrush", faceBrushDragging);
    for (int b = 0; b < kBrushes; ++b) state.counts["brush" + std::to_string(b)] = brushMoves[b];
    state.counts["faceBrush"] = faceBrushMoves;
}

// Fills the node pointers and timelines that the rest of the class uses without looking anything
// up again. Most names in the scene count from 1 while the arrays count from 0, hence the i + 1.
void GamePlayScenePainting::loadContent() {
    engine::Node* root = sceneRoot;
    // This level makes its hand pointer itself; LoadButton keeps it.
    handPointer = root->child("HandPointer");
    handTimeline = attachTimeline(handPointer, kHandFile);
    handPointer->setVisible(false);
    handTimeline->play(kHandAnimation, true);

    girl1_ = root->child("Girl1");
    girl1Timeline_ = attachTimeline(girl1_, kGirl1File);
    girl2_ = root->child("Girl2");
    girl2Timeline_ = attachTimeline(girl2_, kGirl2File);
    curtain_ = root->child("PaintingCurtin");
    curtainTimeline_ = attachTimeline(curtain_, kCurtainFile);
    curtainTimeline_->play("CurtingAni", true);
    for (int i = 0; i < kActivities; ++i) activities_[i] = root->child(numbered("item", i + 1));

    paintBg_ = root->child("PaintBg1");
    workingTimeline_ = attachTimeline(paintBg_, kWorkingFile);
    sketchGrid_ = paintBg_->child("skgrid1");
    for (int i = 0; i < kSketches; ++i) {
        sketches_[i] = sketchGrid_->child(numbered("sk", i + 1));
        sketchDrawings_[i] = paintBg_->child(numbered("skDraw", i + 1));
        tools_[i] = paintBg_->child(numbered("btn", i + 1));
        brushes_[i] = paintBg_->child(numbered("Brush", i + 1));
    }
    brushTray_ = paintBg_->child("Brushgrid");
    for (int p = 0; p < kPaints; ++p) paints_[p] = paintBg_->child(numbered("paint", p + 1));
    // The same two names exist under the picture board and under the scene root, and they are
    // different nodes. Under the board they carry the sticker (0) and the page design (1), under
    // the root the face drawing (0) and the glasses (1).
    for (int m = 0; m < 2; ++m) {
        boardMoveItems_[m] = paintBg_->child(numbered("moveitem", m + 1));
        appliedItems_[m] = paintBg_->child(numbered("applyitem", m + 1));
        faceMoveItems_[m] = root->child(numbered("moveitem", m + 1));
    }
    grids_[Sticker] = paintBg_->child("stickergrid");
    grids_[Page] = paintBg_->child("Pagegrid");
    grids_[Face] = root->child("tatoogrid");
    grids_[Glasses] = root->child("glassesgrid");
    // Grid buttons are numbered from 0 in the scene, so k is used as it is and matches the button
    // numbers in the constants above.
    for (int g = 0; g < kGrids; ++g)
        for (int k = 0; k < kGridButtons; ++k)
            gridButtons_[g][k] = grids_[g]->child(numbered("btn", k));

    // The three layers hang under the first girl's face bone, so whatever is put on them follows
    // her head while her idle animations play.
    engine::Node* face = girl1_->child("MainBone")->child("BodyBone")->child("faceBone");
    for (int f = 0; f < 3; ++f) faceLayers_[f] = face->child(numbered("facetatoo", f + 1));
    faceBrush_ = root->child("Brush");
    faceTarget_ = root->child("Dummy");
}

// Assigning {} to a flag array sets each entry to false, so nothing reacts to a touch until
// workingStart arms the first activity.
void GamePlayScenePainting::workingreset() {
    activityArmed = {};
    sketchArmed = {};
    toolArmed = {};
    brushArmed = {};
    gridArmed = {};
    faceBrushArmed = false;
    brushDragging = {};
    faceBrushDragging = false;
    brushMoves = {};
    faceBrushMoves = 0;
    // One loop serves both arrays because there are as many sketches as brushes; if kSketches and
    // kBrushes ever differ, this has to be split.
    for (int i = 0; i < kBrushes; ++i) {
        if (brushes_[i]) brushes_[i]->setVisible(false);
        if (sketchDrawings_[i]) sketchDrawings_[i]->setVisible(false);
        brushHome[i] = kBrushHome[i];
    }
    for (engine::Node* applied : appliedItems_)
        if (applied) applied->setVisible(false);
    // -1 means that no sketch is chosen yet; colourBrush returns early on it, before it works out
    // a layer index.
    sketchIndex = -1;
    // Colouring counts up from the opacity a layer already has, so the layers must start at 0 to
    // need the full number of moves.
    for (engine::Node* paint : paints_)
        if (paint) paint->setOpacity(0);
    if (sketchGrid_) sketchGrid_->setVisible(true);
    if (brushTray_) brushTray_->setVisible(false);
    itemIndex = 0;
    pageIndex = 0;
    lastReleasedBrush = 0;
    moveHand(kHandStart);
    if (handPointer) handPointer->setRotation(kHandStartRotation);
}

// --- intro ------------------------------------------------------------------------

void GamePlayScenePainting::levelIntro() {
    // Idle loop of the girls, to the end of the level.
    runAction(act::forever(act::sequence(
        {act::wait(0.5), step([this] {
             // The waits of one round add up to 0.5 + 2 + 3 = 5.5 s before this breath comes round
             // again.
             girl1Timeline_->play("Breath", false);
             girl2Timeline_->play("Breath", false);
         }),
         act::wait(2), step([this] { girl1Timeline_->play("EatBread", false); }), act::wait(3)})));
    workingStart();
}

// The popup comes after 3 s. The first activity is armed 2.5 s later, together with the hand, so a
// tap on it before that does nothing.
void GamePlayScenePainting::workingStart() {
    runSteps({act::wait(3), step([this] { sceneTimeline->play("PopUpCome", false); }),
              act::wait(2.5), step([this] {
                  showHand();
                  activityArmed[0] = true;
              })});
}

// --- touches ----------------------------------------------------------------------

bool GamePlayScenePainting::gridOpen(Grid grid) const {
    // The close button's flag stands for the whole grid: openGrid sets it and closeGrid clears it,
    // while switching halves changes just the flags of the choices.
    return gridArmed[grid][kClose];
}

bool GamePlayScenePainting::levelTouchBegan(Vec2 point) {
    // The flag is tested first, so the hit test is skipped for a node that is not on offer.
    auto tapped = [&](engine::Node* node, bool armed) { return armed && hits(node, point); };
    for (int i = 0; i < kActivities; ++i) {
        if (!tapped(activities_[i], activityArmed[i])) continue;
        playEffect(kSelection, false);
        if (i == 0)
            tapPicture();
        else if (i == 1)
            tapFaceDesign();
        else
            tapGlasses();
        return true;
    }
    // Sketch i and tool i are unrelated; they share a loop because there are three of each.
    for (int i = 0; i < kSketches; ++i) {
        if (tapped(sketches_[i], sketchArmed[i])) {
            playEffect(kSelection, false);
            tapSketch(i);
            return true;
        }
        if (tapped(tools_[i], toolArmed[i])) {
            playEffect(kSelection, false);
            if (i == 0)
                tapBrushes();
            else if (i == 1)
                tapStickers();
            else
                tapPages();
            return true;
        }
    }
    for (int i = 0; i < kBrushes; ++i) {
        if (tapped(brushes_[i], brushArmed[i])) {
            pickBrush(i);
            return true;
        }
    }
    // Tells whether the button took the touch, so that the loops below stop at the first hit and
    // one touch cannot trigger two buttons.
    auto gridTap = [&](Grid grid, int k) {
        if (!tapped(gridButtons_[grid][k], gridArmed[grid][k])) return false;
        playEffect(kSelection, false);
        tapGridButton(grid, k);
        return true;
    };
    for (int k = 0; k < kGridButtons; ++k)
        if (gridTap(Sticker, k) || gridTap(Page, k)) return true;
    // The face grid is tested before the face brush, so where the two overlap an armed button wins
    // over picking up the brush.
    for (int k = 0; k < kGridButtons; ++k)
        if (gridTap(Face, k)) return true;
    if (tapped(faceBrush_, faceBrushArmed)) {
        pickFaceBrush();
        return true;
    }
    for (int k = 0; k < kGridButtons; ++k)
        if (gridTap(Glasses, k)) return true;
    return true;
}

void GamePlayScenePainting::levelTouchMoved(Vec2 point) {
    if (touchParticle) touchParticle->setPosition(point);
    // Colouring is checked right after each drag step, so progress depends on the number of move
    // events and not on time: a finger held still adds nothing.
    for (int i = 0; i < kBrushes; ++i) {
        if (!brushDragging[i]) continue;
        dragTo(brushes_[i], point);
        colourBrush(i);
    }
    if (faceBrushDragging) {
        dragTo(faceBrush_, point);
        colourFace();
    }
}

void GamePlayScenePainting::levelTouchEnded(Vec2) {
    if (touchParticle) touchParticle->stop();
    // A released brush stays armed and its layer keeps the opacity reached so far, so the child
    // can pick it up again and go on from there. A brush whose colour was finished during the drag
    // is no longer marked as dragged and is skipped here.
    for (int i = 0; i < kBrushes; ++i) {
        if (!brushDragging[i]) continue;
        brushDragging[i] = false;
        hideHand();
        brushes_[i]->runAction(act::moveTo(kFlyHomeSeconds, brushHome[i]));
        lastReleasedBrush = i;
        pulseBrushLater(i);
    }
    if (faceBrushDragging) {
        faceBrushDragging = false;
        hideHand();
        faceBrush_->runAction(act::moveTo(kFlyHomeSeconds, kFaceBrushHome));
    }
}

// --- picture: sketches and tools ---------------------------------------------------

void GamePlayScenePainting::tapPicture() {
    // Cleared at once so that a second tap cannot start the sequence again. The sketches become
    // tappable after 1.5 + 2 = 3.5 s.
    activityArmed[0] = false;
    hideHand();
    moveHand(kHandAtPicture);
    sceneTimeline->play("PaintBgCome1", false);
    runSteps({act::wait(1.5), step([this] { ExplosionParticalPlay(); }), act::wait(2), step([this] {
                  playEffect(kPictureGridOpen, false);
                  sketchArmed = {true, true, true};
              })});
}

void GamePlayScenePainting::tapSketch(int i) {
    sketchGrid_->setVisible(false);
    sketchDrawings_[i]->setVisible(true);
    playEffect(sound(kColourApplyPrefix, i + 1).c_str(), false);
    // Has to be set before a brush is used, as it decides which three of the nine layers get
    // coloured.
    sketchIndex = i;
    // The first sketch keeps the brushes of the scene file.
    const char* brushFolder = i == 1 ? kBallBrushes : i == 2 ? kCatBrushes : nullptr;
    // A null folder means the first sketch, whose brushes need no new pictures. For i = 1 the
    // second brush gets Painting/BallBrush/2.png.
    if (brushFolder)
        for (int b = 0; b < kBrushes; ++b)
            if (brushes_[b]) setPicture(brushes_[b], picture(brushFolder, b + 1));
    // Disarms all three sketches, not just the tapped one, so the choice cannot be changed
    // afterwards.
    sketchArmed = {};
    runSteps({act::wait(1), step([this] {
                  workingTimeline_->play("btnani1", true);
                  toolArmed[0] = true;
              })});
}

void GamePlayScenePainting::tapBrushes() {
    toolArmed[0] = false;
    workingTimeline_->stopAt(kWorkingBrushesFrame);
    brushTray_->setVisible(true);
    // The three brushes appear together, but just the first gets armed; brushDone arms the others
    // one by one.
    for (engine::Node* brush : brushes_) brush->setVisible(true);
    runSteps({act::wait(1), step([this] {
                  scaleUpDown(brushes_[0], kPulseSeconds, kPulseScale, 1.0f);
                  brushArmed[0] = true;
              })});
}

void GamePlayScenePainting::tapStickers() {
    toolArmed[1] = false;
    workingTimeline_->stopAt(kWorkingStickersFrame);
    workingTimeline_->play("stickergridComing", false);
    // The grid takes touches one second after its entry animation starts, so its buttons cannot be
    // hit as it begins to move in.
    runSteps({act::wait(1), step([this] { openGrid(Sticker); })});
}

void GamePlayScenePainting::tapPages() {
    toolArmed[2] = false;
    workingTimeline_->stopAt(kWorkingPagesFrame);
    workingTimeline_->play("BookPagegridComing", false);
    runSteps({act::wait(1), step([this] { openGrid(Page); })});
}

// --- picture: brushes --------------------------------------------------------------

void GamePlayScenePainting::pickBrush(int i) {
    // Makes any pulse that is still waiting from an earlier release out of date; see
    // pulseBrushLater.
    ++brushPickSerial_;
    reSetNode(brushes_[i]);
    showHand();
    brushDragging[i] = true;
}

void GamePlayScenePainting::colourBrush(int i) {
    if (sketchIndex < 0) return;
    // The layers are stored sketch by sketch, three to each. The second sketch (1) with the third
    // brush (2) uses paints_[3 * 1 + 2], which is paints_[5].
    engine::Node* layer = paints_[kBrushes * sketchIndex + i];
    if (!boxesMeet(brushes_[i], layer)) return;
    hideHand();
    // From opacity 0, moves 1 to 240 each add one and the pencil sound is started six times, at
    // 40, 80 and so on up to 240. Move 241 finds 240, skips this block and completes the layer.
    if (layer->opacity() < kColourFullAt) {
        if (++brushMoves[i] % kPencilEvery == 0) playEffect(kPencil, false);
        layer->setOpacity(layer->opacity() + 1);
        return;
    }
    stopAllEffect();
    layer->setOpacity(255);
    brushMoves[i] = 0;
    // Both flags are cleared while the finger may still be down. Further moves then leave the
    // brush alone, and lifting the finger does not send it home a second time or schedule a pulse.
    brushArmed[i] = false;
    brushDragging[i] = false;
    brushDone(i);
}

// Passes the turn to the next brush after one second, or, after the third, arms the sticker tool
// after 1 + 2 + 1 = 4 s. The finished brush is hidden first, so its way home is not seen.
void GamePlayScenePainting::brushDone(int i) {
    brushes_[i]->setVisible(false);
    brushes_[i]->runAction(act::moveTo(kFlyHomeSeconds, brushHome[i]));
    if (i + 1 < kBrushes) {
        const int next = i + 1;
        runSteps({act::wait(1), step([this, next] {
                      scaleUpDown(brushes_[next], kPulseSeconds, kPulseScale, 1.0f);
                      brushArmed[next] = true;
                      // On the third sketch the last area lies elsewhere, so the hand pointer is
                      // moved there before the brush is picked and the hand shows again.
                      if (next == kBrushes - 1 && sketchIndex == kCatSketch)
                          moveHand(kHandAtThirdCatArea);
                  })});
        return;
    }
    runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
              step([this] { workingTimeline_->play("BrushgridMove", false); }), act::wait(1),
              step([this] {
                  workingTimeline_->play("btnani2", true);
                  toolArmed[1] = true;
              })});
}

// A released brush pulses again 0.5 s later, unless it was picked again
// meanwhile or its colour was finished (it is then hidden and disarmed).
void GamePlayScenePainting::pulseBrushLater(int i) {
    // The number is copied at release. If it is 4 and the brush is picked again, the counter
    // becomes 5 and the waiting step gives up. This also covers a brush picked and released again
    // within the half second, when the dragging flag alone would look unchanged.
    const int serial = brushPickSerial_;
    runSteps({act::wait(0.5), step([this, i, serial] {
                  if (serial != brushPickSerial_ || !brushArmed[i] || brushDragging[i]) return;
                  scaleUpDown(brushes_[i], kPulseSeconds, kPulseScale, 1.0f);
              })});
}

// --- choice grids -----------------------------------------------------------------

void GamePlayScenePainting::openGrid(Grid grid) {
    // Choices 3 to 5 are left out because the grid opens on its first half; the second-half button
    // arms them.
    for (int k : {0, 1, 2, kFirstHalf, kSecondHalf, kClose}) gridArmed[grid][k] = true;
}

void GamePlayScenePainting::tapGridButton(Grid grid, int k) {
    if (k < kChoices) {
        choose(grid, k);
        return;
    }
    if (k == kClose) {
        closeGrid(grid);
        return;
    }
    // A choice is shown when its half is the one asked for. For button 7 firstHalf is false, so
    // choice 4 gives (4 < 3) == false, which is true, and choice 1 gives false. The armed flag
    // follows the visibility, so a hidden choice cannot be tapped.
    const bool firstHalf = k == kFirstHalf;
    for (int c = 0; c < kChoices; ++c) {
        const bool shown = (c < kHalf) == firstHalf;
        gridButtons_[grid][c]->setVisible(shown);
        gridArmed[grid][c] = shown;
    }
}

// Starts the move animation with the chosen picture at once and puts the picture on its target
// after kChoiceLands. The grid stays armed, so another choice can replace this one until the grid
// is closed.
void GamePlayScenePainting::choose(Grid grid, int k) {
    const int n = k + 1;
    const int serial = ++choiceSerial_[grid];
    switch (grid) {
        case Sticker:
        case Page: {
            const int m = grid == Sticker ? 0 : 1;
            const std::string image = picture(grid == Sticker ? kStickers : kPages, n);
            setPicture(boardMoveItems_[m], image);
            workingTimeline_->play(grid == Sticker ? "stickerMove" : "PageMove", false);
            (grid == Sticker ? itemIndex : pageIndex) = k;
            // The picture name is copied into the step, so it applies its own choice even if a
            // later tap has changed the indices.
            runSteps({act::wait(kChoiceLands), step([this, m, n, image] {
                          playEffect(sound(kDecoApplyPrefix, n).c_str(), false);
                          setPicture(appliedItems_[m], image);
                          appliedItems_[m]->setVisible(true);
                      })});
            return;
        }
        case Face: {
            // A new drawing starts the colouring afresh: the brush is stopped and put back, the
            // outline is made opaque but hidden until it lands, and the colour goes back to 0.
            faceBrush_->stopAllActions();
            faceBrush_->setPosition(kFaceBrushHome);
            const std::string drawing = picture(kFaceDrawings, n);
            setPicture(faceMoveItems_[0], drawing);
            setPicture(faceLayers_[0], drawing);
            faceLayers_[0]->setOpacity(255);
            faceLayers_[0]->setVisible(false);
            faceLayers_[1]->setOpacity(0);
            sceneTimeline->play("TatooMoveOnFace", false);
            itemIndex = k;
            // Only the latest choice lands; once the grid is closed the brush stays put away.
            runSteps({act::wait(kChoiceLands), step([this, n, serial] {
                          if (serial != choiceSerial_[Face]) return;
                          playEffect(sound(kDecoApplyPrefix, n).c_str(), false);
                          faceLayers_[0]->setVisible(true);
                          setPicture(faceLayers_[1], picture(kFaceColours, n));
                          // Cleared a second time because a brush armed by an earlier choice may
                          // have raised it during the wait.
                          faceLayers_[1]->setOpacity(0);
                          if (!gridOpen(Face)) return;
                          faceBrush_->setVisible(true);
                          faceBrushArmed = true;
                      })});
            return;
        }
        case Glasses: {
            const std::string image = picture(kGlasses, n);
            setPicture(faceMoveItems_[1], image);
            sceneTimeline->play("glassmove", false);
            itemIndex = k;
            runSteps({act::wait(kChoiceLands), step([this, n, image] {
                          playEffect(sound(kDecoApplyPrefix, n).c_str(), false);
                          setPicture(faceLayers_[2], image);
                          faceLayers_[2]->setVisible(true);
                      })});
            return;
        }
        // kGrids is the number of grids, not a grid; it is listed so that the switch names each
        // value of the enum.
        case kGrids:
            return;
    }
}

void GamePlayScenePainting::closeGrid(Grid grid) {
    // Clears all nine buttons in one go, so a second tap on close cannot start the follow-up
    // twice, and gridOpen turns false for a face choice that has yet to land.
    gridArmed[grid] = {};
    switch (grid) {
        case Sticker:
            workingTimeline_->play("stickergridremove", false);
            runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
                      step([this] {
                          workingTimeline_->play("btnani3", true);
                          toolArmed[2] = true;
                      })});
            return;
        case Page:
            workingTimeline_->play("BookPagegridOut", false);
            // The way to the face activity takes 1 + 2 + 1.3333 + 2.5 = 6.8333 s: the board
            // leaves, the popup comes, and then the button is armed.
            runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
                      step([this] { sceneTimeline->play("PaintBgOut1", false); }),
                      act::wait(1.3333), step([this] { sceneTimeline->play("PopUp1Come", false); }),
                      act::wait(2.5), step([this] {
                          sceneTimeline->play("btnAni", true);
                          activityArmed[1] = true;
                      })});
            return;
        case Face:
            sceneTimeline->play("gridremove", false);
            // Closing may come before the face is fully coloured, so the brush is hidden, disarmed
            // and taken off the finger here as well.
            faceBrush_->setVisible(false);
            faceBrushArmed = false;
            faceBrushDragging = false;
            runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
                      step([this] {
                          sceneTimeline->play("btnani2", true);
                          activityArmed[2] = true;
                      })});
            return;
        case Glasses:
            sceneTimeline->play("glassesgridremove", false);
            // The glasses are the last activity, so this chain ends the level after 3 s and arms
            // nothing.
            runSteps({act::wait(1), step([this] { ExplosionParticalPlay(); }), act::wait(2),
                      step([this] { openLevelUp(); })});
            return;
        case kGrids:
            return;
    }
}

// --- face design and glasses -------------------------------------------------------

void GamePlayScenePainting::tapFaceDesign() {
    activityArmed[1] = false;
    sceneTimeline->stopAt(kMainFaceFrame);
    sceneTimeline->play("gridMove", false);
    runSteps({act::wait(1.5), step([this] {
                  openGrid(Face);
                  playEffect(kFaceGridOpen, false);
                  // The pointer now has to show the face brush's target; pickFaceBrush makes it
                  // visible when the brush is picked.
                  moveHand(kHandAtFace);
                  if (handPointer) handPointer->setRotation(kHandAtFaceRotation);
              })});
}

void GamePlayScenePainting::pickFaceBrush() {
    // Ends a flight home that may still be running, which would otherwise pull the brush away from
    // the finger.
    faceBrush_->stopAllActions();
    showHand();
    faceBrushDragging = true;
}

void GamePlayScenePainting::colourFace() {
    if (!boxesMeet(faceBrush_, faceTarget_)) return;
    hideHand();
    engine::Node* outline = faceLayers_[0];
    engine::Node* colour = faceLayers_[1];
    // Crossfades the outline into the colour. After 240 moves the colour is at 240 and an outline
    // that began at 255 is at 15; the next move sets them to 255 and 0.
    if (colour->opacity() < kColourFullAt) {
        if (++faceBrushMoves % kPencilEvery == 0) playEffect(kPencil, false);
        colour->setOpacity(colour->opacity() + 1);
        if (outline->opacity() > 0) outline->setOpacity(outline->opacity() - 1);
        return;
    }
    stopAllEffect();
    outline->setOpacity(0);
    colour->setOpacity(255);
    faceBrushMoves = 0;
    // As with the picture brushes, the flags go before the follow-up, so moves of a finger still
    // on the screen have no effect.
    faceBrushArmed = false;
    faceBrushDragging = false;
    faceDone();
}

void GamePlayScenePainting::faceDone() {
    faceBrush_->runAction(act::moveTo(kFlyHomeSeconds, kFaceBrushHome));
    // Hiding waits half a second so that the brush is seen setting off home.
    runSteps({act::wait(0.5), step([this] { faceBrush_->setVisible(false); })});
}

void GamePlayScenePainting::tapGlasses() {
    activityArmed[2] = false;
    sceneTimeline->stopAt(kMainGlassesFrame);
    sceneTimeline->play("glassgridMove", false);
    // The grid is armed 1.5 s after the tap; from there choose and closeGrid carry the activity to
    // the end of the level.
    runSteps({act::wait(1.5), step([this] { openGrid(Glasses); })});
}

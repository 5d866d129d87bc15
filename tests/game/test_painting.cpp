// Level 9 played through by its QA script (every step's sounds and animations
// at their times, the colour layers filled, up to the popup), the colouring
// rules over a release, the choice grids, and the face drawing changed or
// closed mid-step.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/sprite.h"
#include "game/framework/level_registry.h"
#include "game/levels/painting.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlayScenePainting";
// Ties the level's name to its QA script: script() is the whole of it, until(line) the part before
// that line, and running() the level, or null when it is not the running scene.
const levelplay::ThisLevel kThis{kLevel, "level9.txt"};
constexpr const char* kMain = "PaintingScene.csb";
// The file has to be checked along with the animation's name, as both this one and kMain have a
// "btnani2".
constexpr const char* kWorking = "PaintingWorkingGirl1.csb";
constexpr const char* kPopup = "levelUpMenu.csb";
constexpr const char* kPencil = "sounds/PencilSounds.mp3";

// The expected course of the level, in playing order: an event, then what must follow it, with the
// delay in seconds from that event. An effect has its sound in the file's place and leaves the
// name blank. 0.6666 s is 20 frames at 30 to the second, the time a chosen item takes to land. The
// last entry leads to the popup, 3 s after the glasses' grid goes away.
std::vector<Step> steps() {
    return {
        {"anim",
         kMain,
         "PaintBgCome1",
         {{3.5, "effect", "sounds/grid-open-picture-choose.mp3", ""}}},
        {"effect", "sounds/ColourApply/1.mp3", "", {{1, "anim", kWorking, "btnani1", true}}},
        {"anim", kWorking, "BrushgridMove", {{1, "anim", kWorking, "btnani2", true}}},
        {"anim", kWorking, "stickergridComing", {}},
        {"anim", kWorking, "stickerMove", {{0.6666, "effect", "sounds/DecoApply/2.mp3", ""}}},
        {"anim", kWorking, "stickergridremove", {{3, "anim", kWorking, "btnani3", true}}},
        {"anim", kWorking, "BookPagegridComing", {}},
        {"anim", kWorking, "PageMove", {{0.6666, "effect", "sounds/DecoApply/3.mp3", ""}}},
        {"anim",
         kWorking,
         "BookPagegridOut",
         {{3, "anim", kMain, "PaintBgOut1"},
          {4.3333, "anim", kMain, "PopUp1Come"},
          {6.8333, "anim", kMain, "btnAni", true}}},
        {"anim", kMain, "gridMove", {{1.5, "effect", "sounds/grid-open-face-design.mp3", ""}}},
        {"anim", kMain, "TatooMoveOnFace", {{0.6666, "effect", "sounds/DecoApply/1.mp3", ""}}},
        {"anim", kMain, "gridremove", {{3, "anim", kMain, "btnani2", true}}},
        {"anim", kMain, "glassgridMove", {}},
        {"anim", kMain, "glassmove", {{0.6666, "effect", "sounds/DecoApply/3.mp3", ""}}},
        {"anim", kMain, "glassesgridremove", {{3, "anim", kPopup, "enter"}}},
    };
}

// Looks up a direct child of the painting board. It uses running() unchecked, so each callback
// tests that the level is running before it calls this or faceLayer.
engine::Node* board(const char* name) {
    return kThis.running()->sceneRoot->child("PaintBg1")->child(name);
}
// child() is called once for each level of the bone tree down to the face. In the checks below,
// layer 1 is the drawing's outline, 2 its colour and 3 the glasses.
engine::Node* faceLayer(int i) {
    return kThis.running()
        ->sceneRoot->child("Girl1")
        ->child("MainBone")
        ->child("BodyBone")
        ->child("faceBone")
        ->child(n("facetatoo", i));
}

}  // namespace

TEST(Painting, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    std::vector<int> paints;
    // The starting values differ from the expected ones, so the test fails if the callback leaves
    // early because the level is not running.
    int outline = -1, colour = -1;
    bool glasses = false, sticker = false, page = false;
    frames::Run run =
        levelplay::play(kThis.script(), levelsteps::atEnd([&] {
                            if (!kThis.running()) return;
                            // The temporary string from n() lives until the end of the full
                            // expression, so the pointer from c_str() stays valid during the call.
                            for (int p = 1; p <= 9; ++p)
                                paints.push_back(board(n("paint", p).c_str())->opacity());
                            outline = faceLayer(1)->opacity();
                            colour = faceLayer(2)->opacity();
                            glasses = faceLayer(3)->visible();
                            sticker = board("applyitem1")->visible();
                            page = board("applyitem2")->visible();
                        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    const int64_t r = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(r, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/Picnicstart.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "PopUpCome"}}, frameAfter(r, 3)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", "PaintingGirl1.csb"}, {"name", "Breath"}},
                      frameAfter(r, 0.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", "PaintingGirl2.csb"}, {"name", "Breath"}},
                      frameAfter(r, 0.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", "PaintingGirl1.csb"}, {"name", "EatBread"}},
                      frameAfter(r, 2.5)));
    // The girl goes back to breathing 3.5 s after she began to eat at 2.5 s.
    EXPECT_TRUE(
        hasAt(run, "anim", {{"file", "PaintingGirl1.csb"}, {"name", "Breath"}}, frameAfter(r, 6)));
    EXPECT_EQ(run.count("anim", {{"file", "HandAni2.csb"}, {"name", "HandAni"}, {"loop", "true"}}),
              1u);

    levelsteps::expectSteps(run, steps(), r);

    // Three brushes and the face brush: each finishes with the effects stopped
    // and its pencil sound on the 40th ... 240th counted move.
    const auto done = run.all("effects_stopped");
    // Also guards the access to done[2], the end of the third brush. The brushes' grid moves away
    // 3 s after that one, while the fourth stop belongs to the face brush.
    ASSERT_EQ(done.size(), 4u);
    EXPECT_EQ(run.first("anim", {{"file", kWorking}, {"name", "BrushgridMove"}}).frame,
              frameAfter(done[2].frame, 3));
    // One pencil sound for every 40 counted moves gives 240 / 40 = 6 for a brush, and four brushes
    // make 24.
    EXPECT_EQ(run.count("effect", {{"file", kPencil}}), 4u * 6u);

    // Three brushes fill the first three layers, and the other six stay clear. On the face the
    // outline ends at 0 and the colour at 255, the reverse of how a fresh drawing starts.
    EXPECT_EQ(paints, (std::vector<int>{255, 255, 255, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(outline, 0);
    EXPECT_EQ(colour, 255);
    EXPECT_TRUE(glasses && sticker && page);
}

// A brush released early flies home, pulses again 0.5 s later and keeps its
// opacity; picked again it goes on from there and completes on the first
// overlapping move after 240 counted ones. A pulse left pending by a release
// is dropped when the brush is picked again before it fires.
TEST(Painting, BrushReleasedEarlyKeepsItsColourAndCompletesLater) {
    int opacity = -1, moves = -1, pulsing = -1, heldPulsing = -1;
    bool armed = false, atHome = false, nextArmed = true;
    const std::string start = kThis.until("rub-node PaintBg1/Brush1");
    // The brush's place is dumped before the first rub, to compare with where it lies after flying
    // back.
    const std::string homeDump = testfolder::make() + "/home.json";
    frames::Run run = levelplay::play(
        start + "dump " + homeDump + "\nrub-node PaintBg1/Brush1 PaintBg1/paint1 100\nwait 1\n",
        levelsteps::atEnd([&] {
            if (!kThis.running()) return;
            engine::Node* brush = board("Brush1");
            opacity = board("paint1")->opacity();
            const PlayState state = kThis.running()->playState();
            // The state's keys count from 0 and the nodes from 1, so "brush0" is the node Brush1
            // and "brush1" is the brush after it.
            moves = state.counts.at("brush0");
            armed = levelplay::holds(state.armed, "brush0");
            nextArmed = levelplay::holds(state.armed, "brush1");
            const levelplay::Pose home = levelplay::findInDump(homeDump, "Brush1");
            atHome = home.found && brush->position() == engine::Vec2{home.x, home.y};
            // The pulse is the one action expected to be running. The wait of 1 s leaves time for
            // the flight home and for the 0.5 s before the pulse starts; a flight still under way
            // would spoil the position check as well.
            pulsing = brush->runningActionCount();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(opacity, 101);  // the move onto the layer and 100 more
    // Opacity and count agree, as each counted move makes the layer one step more opaque.
    EXPECT_EQ(moves, 101);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(nextArmed);
    EXPECT_TRUE(atHome);
    EXPECT_EQ(pulsing, 1);
    EXPECT_EQ(run.count("effects_stopped"), 0u);

    // Released, then held again within 0.5 s: no pulse while it is held.
    frames::Run held =
        levelplay::play(start +
                            "rub-node PaintBg1/Brush1 PaintBg1/paint1 10\nwait 0.35\n"
                            "down 898.63 458.53\nmove 890 450\nwait 1\n",
                        levelsteps::atEnd([&] {
                            if (kThis.running())
                                heldPulsing = board("Brush1")->runningActionCount();
                        }));
    ASSERT_EQ(held.result.status, 0) << held.result.error;
    EXPECT_EQ(heldPulsing, 0);

    // 139 more counts reach 240; the 140th overlapping move completes it.
    frames::Run more =
        levelplay::play(start +
                            "rub-node PaintBg1/Brush1 PaintBg1/paint1 100\nwait 1\n"
                            "rub-node PaintBg1/Brush1 PaintBg1/paint1 138\nwait 0.1\necho not yet\n"
                            "rub-node PaintBg1/Brush1 PaintBg1/paint1 0\nwait 1.1\n",
                        levelsteps::atEnd([&] {
                            if (!kThis.running()) return;
                            opacity = board("paint1")->opacity();
                            const PlayState state = kThis.running()->playState();
                            moves = state.counts.at("brush0");
                            nextArmed = levelplay::holds(state.armed, "brush1");
                        }));
    ASSERT_EQ(more.result.status, 0) << more.result.error;
    const int64_t last = more.first("mark", {{"text", "not yet"}}).frame;
    EXPECT_EQ(more.count("effects_stopped"), 1u);
    EXPECT_GT(more.first("effects_stopped").frame, last);
    // Completion sets the layer to full: one step per counted move would have left it near 240.
    EXPECT_EQ(opacity, 255);
    // The count is back at 0 once the brush is done, and the next brush is armed. The values left
    // by the first run (101, 101 and false) differ from all three expected here, so a skipped
    // callback is noticed.
    EXPECT_EQ(moves, 0);
    EXPECT_TRUE(nextArmed);
    // Six sounds over three separate rubs show that the count to the next sound carries on after a
    // release and does not start again.
    EXPECT_EQ(more.count("effect", {{"file", kPencil}}), 6u);
}

// Buttons 6 and 7 show and arm one half of the six choices in any order;
// a choice from the second half names its own files; 8 closes from either half.
TEST(Painting, GridHalvesSwitchInAnyOrderAndCloseFromEither) {
    struct Probe {
        std::vector<bool> armed, shown;
    };
    std::vector<Probe> probes;
    // Records for each of the nine buttons whether it is armed and whether it is visible, as these
    // are separate things that have to change together. Buttons 0 to 5 are the choices, 6 and 7
    // switch the halves, and 8 closes the grid.
    auto probe = [&] {
        auto* l = kThis.running();
        if (!l) return;
        Probe p;
        engine::Node* grid = board("stickergrid");
        for (int k = 0; k < 9; ++k) {
            p.armed.push_back(levelplay::holds(
                l->playState().armed,
                n("grid", GamePlayScenePainting::Sticker, "_") + std::to_string(k)));
            p.shown.push_back(grid->child(n("btn", k))->visible());
        }
        probes.push_back(p);
    };
    const std::string start = kThis.until("tap-node stickergrid/btn1");
    // Button 7 is tapped twice in a row, then 6, then 7 again: repeating a switch must change
    // nothing, and going back must work.
    frames::Run run = levelplay::play(
        start +
            "tap-node stickergrid/btn7\ntap-node stickergrid/btn7\ntap-node stickergrid/btn6\n"
            "tap-node stickergrid/btn7\ntap-node stickergrid/btn4\nwait 1\n",
        levelsteps::atEnd(probe));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The probe records nothing when the level is not running, so this must hold before probes[0]
    // is read.
    ASSERT_EQ(probes.size(), 1u);
    // The second half: choices 0 to 2 are off, 3 to 5 are on, and so are both switches and the
    // closing button. The grid is still in this state after a choice, so another can be made.
    const std::vector<bool> second = {false, false, false, true, true, true, true, true, true};
    EXPECT_EQ(probes[0].armed, second);
    EXPECT_EQ(probes[0].shown, second);
    // The sound's number is the button's index plus one: button 4 plays 5.mp3, just as button 1
    // plays 2.mp3 in the script.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/DecoApply/5.mp3"}}), 1u);

    probes.clear();
    // The wait of 3.1 s is just longer than the 3 s between the closing of the grid and the
    // "btnani3" checked below.
    frames::Run closed =
        levelplay::play(start + "tap-node stickergrid/btn7\ntap-node stickergrid/btn8\nwait 3.1\n",
                        levelsteps::atEnd(probe));
    ASSERT_EQ(closed.result.status, 0) << closed.result.error;
    ASSERT_EQ(probes.size(), 1u);
    // Closing disarms all nine, the two switches and the closing button included.
    EXPECT_EQ(probes[0].armed, std::vector<bool>(9, false));
    EXPECT_EQ(closed.count("anim", {{"file", kWorking}, {"name", "btnani3"}, {"loop", "true"}}),
              1u);
}

// Another drawing restarts the face colouring; closing the grid while a
// drawing is still landing leaves the face brush put away and disarmed.
TEST(Painting, FaceDrawingChangedOrClosedMidStep) {
    int outline = -1, colour = -1;
    bool brushArmed = true, brushShown = true;
    const std::string start = kThis.until("tap-node tatoogrid/btn0");
    // The first drawing needs about 0.67 s to land, so after 0.8 s the brush can be used. The rub
    // of 99 gives 100 counts, well short of the 240 that would finish the colouring, so the second
    // drawing arrives in the middle of it.
    frames::Run run = levelplay::play(
        start +
            "tap-node tatoogrid/btn0\nwait 0.8\nrub-node Brush Dummy 99\nwait 0.5\n"
            "echo second\ntap-node tatoogrid/btn2\nwait 0.8\n",
        levelsteps::atEnd([&] {
            if (!kThis.running()) return;
            outline = faceLayer(1)->opacity();
            colour = faceLayer(2)->opacity();
            brushArmed = levelplay::holds(kThis.running()->playState().armed, "faceBrush");
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The second drawing starts afresh, with its outline full and its colour clear, and nothing is
    // kept from the 100 counts spent on the first.
    EXPECT_EQ(outline, 255);
    EXPECT_EQ(colour, 0);
    EXPECT_TRUE(brushArmed);
    const int64_t second = run.first("mark", {{"text", "second"}}).frame;
    // Counted from the mark because the book page, chosen earlier in the script, lands with the
    // same 3.mp3.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/DecoApply/3.mp3"}}, second),
              1u);

    // The closing tap comes straight after the choice, before the drawing has landed. The wait of
    // 1 s runs past the landing, which would show if it still brought the brush out.
    frames::Run closed = levelplay::play(
        start + "tap-node tatoogrid/btn0\ntap-node tatoogrid/btn8\nwait 1\n",
        levelsteps::atEnd([&] {
            if (!kThis.running()) return;
            brushArmed = levelplay::holds(kThis.running()->playState().armed, "faceBrush");
            brushShown = kThis.running()->sceneRoot->child("Brush")->visible();
        }));
    ASSERT_EQ(closed.result.status, 0) << closed.result.error;
    EXPECT_FALSE(brushArmed);
    EXPECT_FALSE(brushShown);
}

TEST(Painting, HomeStoresNineAndLeavesAtOnce) {
    frames::Run run = levelplay::play(kThis.until("tap-node item1") +
                                      "tap-node item1\nwait 1\necho home\ntap-node homeButton\n"
                                      "wait 4\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t home = run.first("mark", {{"text", "home"}}).frame;
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "9"}}, home));
    // Leaving happens in the frame of the tap, with no delay such as the main menu's one second
    // after play.
    EXPECT_TRUE(hasAt(run, "scene", {{"screen", "GamePlaySceneSelection"}}, home));
    // The picture's sequence (the sketches' sound at +3.5 s) ends with the level.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/grid-open-picture-choose.mp3"}}), 0u);
}

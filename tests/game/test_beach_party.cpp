// Level 10 played through by its QA script (every step's sounds and animations
// at their times, the end-of-game menu, the capture and the 0.8 s fade to the
// photo screen), the end menu's home and replay, drags released off target,
// the paint and sand rub rules, the colour grid, and a photo that cannot be
// written.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <vector>

#include "engine/scene/sprite.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneBeachParty";
// Scripts are level10.txt or a part of it: until(line) gives the script up to but not including
// that line, so a test that wants the line as well appends it again. running() can give null,
// which is why each look at the level returns early on it.
const levelplay::ThisLevel kThis{kLevel, "level10.txt"};
constexpr const char* kMain = "BeachScene.csb";
constexpr const char* kSlide = "BeachSlideMaking.csb";
constexpr const char* kShip = "BeachShipMaking.csb";
constexpr const char* kNeck = "BeachNeckleMaking.csb";
constexpr const char* kHouse = "BeachHouseMaking.csb";
constexpr const char* kMenu = "levelUpMenuEnd.csb";

// The table is in playing order. Each row gives the event that starts a step (kind, file, name),
// then what must follow, in seconds counted from that starting event and not from the row before.
// A final true marks a looping animation or sound. An effect has no name, so that field is empty.
std::vector<Step> steps() {
    std::vector<Step> t;
    t.push_back({"anim", kMain, "seatBgComing", {{1.5, "anim", kSlide, "itemAni0", true}}});
    // The drop names count from 0 while the sound and the next hint count from 1. For i = 2 the
    // row is iDrop2, followed at 1 s by apply-on-pieces-join3.mp3 and the looping itemAni3.
    for (int i = 0; i < 3; ++i)
        t.push_back({"anim",
                     kSlide,
                     n("iDrop", i),
                     {{0, "effect", "sounds/join-pieces-of-slide.mp3", ""},
                      {1, "effect", n("sounds/apply-on-pieces-join", i + 1, ".mp3"), ""},
                      {1, "anim", kSlide, n("itemAni", i + 1), true}}});
    // The last slide step hands over to the main scene: its btnani1 hint loops there, and the next
    // row's ShipBg then brings the first hint of the ship board.
    t.push_back(
        {"anim",
         kSlide,
         "slideMoveOnBeach",
         {{2, "effect", "sounds/ship-making.mp3", ""}, {2, "anim", kMain, "btnani1", true}}});
    t.push_back({"anim", kMain, "ShipBg", {{1.5, "anim", kShip, "itemAni0", true}}});
    // The ship's sounds run downwards, so they can't be numbered from i + 1 as the slide's are:
    // iDrop0 plays join4, iDrop1 join3, iDrop2 join2, and the row after the loop finishes with
    // join1.
    const char* shipSounds[] = {"sounds/apply-on-pieces-join4.mp3",
                                "sounds/apply-on-pieces-join3.mp3",
                                "sounds/apply-on-pieces-join2.mp3"};
    for (int i = 0; i < 3; ++i)
        t.push_back({"anim",
                     kShip,
                     n("iDrop", i),
                     {{0, "effect", "sounds/join-pieces-of-ship.mp3", ""},
                      {1, "effect", shipSounds[i], ""},
                      {1, "anim", kShip, n("itemAni", i + 1), true}}});
    // The fourth piece stands outside the loop because no further piece hint follows it. The
    // colour grid comes instead, 3 s after the drop, and there is no joining sound at 0 s.
    t.push_back({"anim",
                 kShip,
                 "iDrop3",
                 {{1, "effect", "sounds/apply-on-pieces-join1.mp3", ""},
                  {3, "anim", kShip, "GridComing"}}});
    t.push_back({"anim",
                 kShip,
                 "gridRemove",
                 {{3, "anim", kMain, "ShipBgremove"},
                  {4.5, "effect", "sounds/fish-pickstr.mp3", ""},
                  {4.5, "anim", kMain, "btnani2", true}}});
    t.push_back({"anim",
                 kMain,
                 "PickerFish",
                 {{3.3333, "effect", "sounds/fish-move-in-bin.mp3", ""},
                  {7.3333, "effect", "sounds/shells-finding.mp3", ""},
                  {7.3333, "anim", kMain, "btnani3", true}}});
    // The digging sound loops, so it needs an explicit stop: started at 0.5 s and stopped at 4.5
    // s, it sounds for 4 s. The effects_stopped event names no sound, hence its empty fields.
    t.push_back({"anim",
                 kMain,
                 "DiggerWorking",
                 {{0.5, "effect", "sounds/diiging.mp3", "", true},
                  {4.5, "effects_stopped", "", ""},
                  {6.5, "anim", kMain, "NeckleBgComing"},
                  {8, "anim", kNeck, "itemAni0", true}}});
    for (int i = 0; i < 3; ++i)
        t.push_back({"anim",
                     kNeck,
                     n("iDrop", i),
                     {{0, "effect", "sounds/pick-shells.mp3", ""},
                      {1, "anim", kNeck, n("itemAni", i + 1), true}}});
    t.push_back({"anim",
                 kNeck,
                 "iDrop3",
                 {{3, "anim", kNeck, "NeckleMove"}, {5, "anim", kMain, "btnani4", true}}});
    // Another looped sound with its stop, 6 s apart (0.1 to 6.1). The brush comes 2 s after the
    // stop, and its looping hint 1.5 s after that.
    t.push_back({"anim",
                 kHouse,
                 "SandFallen",
                 {{0.1, "effect", "sounds/mud-drop-from-basket.mp3", "", true},
                  {6.1, "effects_stopped", "", ""},
                  {8.1, "anim", kHouse, "SandBrushcome"},
                  {9.6, "anim", kHouse, "SandBrushAni", true}}});
    // This step is timed from a sound and not from an animation: the brush leaves 1 s after it and
    // the grid comes 3 s after it.
    t.push_back({"effect",
                 "sounds/sand-home-done.mp3",
                 "",
                 {{1, "anim", kHouse, "SandBrushremove"}, {3, "anim", kHouse, "gridCome"}}});
    t.push_back({"anim",
                 kHouse,
                 "gridremove",
                 {{3, "anim", kMain, "MobileComing"}, {4, "anim", kMain, "btnani5", true}}});
    // The whole ending hangs on one event, so its times are running sums. The third popup leaves
    // at 15.3333, the menu comes 3.3333 s later at 18.6666, the first closing sound 0.6666 s later
    // at 19.3332 and the last 0.15 s after that at 19.4832. Moving one delay in the chain shifts
    // every later number.
    t.push_back({"anim",
                 kHouse,
                 "PopUpCome1",
                 {{0, "effect", "sounds/popup-come.mp3", ""},
                  {1, "effect", "sounds/lastlevel/popup1.mp3", ""},
                  {1, "anim", "BeachPopUp1.csb", "lipAni", true},
                  {3, "anim", kHouse, "PopUPout1"},
                  {4.3333, "effect", "sounds/popup-come.mp3", ""},
                  {4.3333, "anim", kHouse, "PopUpCome2"},
                  {5.3333, "effect", "sounds/lastlevel/popup2.mp3", ""},
                  {5.3333, "anim", "BeachPopUp2.csb", "lipAni", true},
                  {7.3333, "anim", kHouse, "PopUPout2"},
                  {8.3333, "anim", kHouse, "PopUpCome3"},
                  {9.3333, "effect", "sounds/last-popup.mp3", ""},
                  {15.3333, "anim", kHouse, "PopUPout3"},
                  {18.6666, "anim", kMenu, "inComingGE"},
                  {19.3332, "effect", "sounds/congratulation2.mp3", ""},
                  {19.4832, "effect", "sounds/game-completed.mp3", ""}}});
    return t;
}

}  // namespace

// Three runs are needed because the nodes are looked at when a script ends: one stops before the
// capture tap to see the end menu, one plays the whole script to time the photo screen, and one
// stops right on the tap to see the level as it is being captured.
TEST(BeachParty, PlaythroughPlaysEveryStepAtItsTimeThenTheCaptureLeadsToThePhotoScreen) {
    // The starting values are ones the checks below reject. If no level is running when the look
    // is taken, the flags stay false, popups stays -1 and scaleY stays 0, and the test fails
    // instead of passing unseen.
    bool menuShown = false, homeHidden = false, boardsHidden = false, frameShown = false;
    int popups = -1;
    float scaleY = 0;
    frames::Run run =
        levelplay::play(kThis.until("tap-node endMenu/capture"), levelsteps::atEnd([&] {
                            LevelScene* l = kThis.running();
                            if (!l) return;
                            // Armed and visible are separate things, so both are asked: the menu
                            // must take taps and also be on screen.
                            menuShown = levelplay::holds(l->playState().armed, "endMenu") &&
                                        levelplay::nodeAt("endMenu")->visible();
                            homeHidden = !l->homeButton->visible() && !l->cameraButton->visible();
                            popups = popupsOver(l);
                        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    // The opening is timed from the frame where the level reports ready. The assertion stops the
    // test when there is no such event, since every time below is added to this frame.
    const int64_t r = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(r, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/beachstart.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "btnani0"}, {"loop", "true"}},
                      frameAfter(r, 3)));
    // The girls' idle loops.
    const char* girl1 = "BeachGirl1.csb";
    const char* girl2 = "BeachGirl2.csb";
    EXPECT_TRUE(hasAt(run, "anim", {{"file", girl1}, {"name", "Breath"}}, frameAfter(r, 0.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", girl1}, {"name", "EatBread"}}, frameAfter(r, 2.5)));
    // Girl 1 is back at Breath 3.5 s after EatBread began, which shows that her sequence starts
    // over. Girl 2 needs longer: her painting runs from 2.5 s to 17.6666 s before Breath follows.
    EXPECT_TRUE(hasAt(run, "anim", {{"file", girl1}, {"name", "Breath"}}, frameAfter(r, 6)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", girl2}, {"name", "PaintinAni"}}, frameAfter(r, 2.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", girl2}, {"name", "Breath"}}, frameAfter(r, 17.6666)));

    // The ready frame goes in as the starting point, as the first step has no earlier step to come
    // after.
    levelsteps::expectSteps(run, steps(), r);

    EXPECT_TRUE(menuShown);
    EXPECT_TRUE(homeHidden);
    EXPECT_EQ(popups, 0);  // no level-up popup after the last level
    EXPECT_EQ(run.count("anim", {{"file", kMenu}, {"name", "inComingGE"}}), 1u);

    // The capture: the boards and controls go, the frame shows, the layer is
    // unsqueezed, and the photo screen comes through a 0.8 s fade.
    frames::Run photo = levelplay::play(kThis.script(), levelsteps::atEnd([] {}));
    ASSERT_EQ(photo.result.status, 0) << photo.result.error;
    // The mark is written by the script just ahead of the menu tap, so the camera sound is
    // expected on the mark's own frame.
    const int64_t mark = photo.first("mark", {{"text", "end menu"}}).frame;
    EXPECT_TRUE(hasAt(photo, "effect", {{"file", "sounds/camera.mp3"}}, mark));
    const auto capture = photo.first("capture", {{"ok", "true"}});
    ASSERT_GE(capture.frame, mark);
    const auto snap = photo.first("scene", {{"screen", "GamePlaySceneSnapShot"}});
    ASSERT_GE(snap.frame, capture.frame);
    // The photo screen has to be asked for on the frame of the capture or the one after it. A
    // later change would leave the level visible in its capture state.
    EXPECT_LE(snap.frame, capture.frame + 1);
    EXPECT_EQ(snap["fade"], "0.8");
    EXPECT_EQ(photo.count("scene", {{"screen", "GamePlaySceneSnapShot"}}), 1u);
    // The new screen may report ready only once the transition has had time to run, at least 24
    // frames after the scene change was asked for.
    EXPECT_GE(photo.first("ready", {{"screen", "GamePlaySceneSnapShot"}}).frame, snap.frame + 24);

    // What the capture saw.
    frames::Run seen =
        levelplay::play(kThis.until("tap-node endMenu/capture") + "tap-node endMenu/capture\n",
                        levelsteps::atEnd([&] {
                            LevelScene* l = kThis.running();
                            if (!l) return;
                            boardsHidden = !l->sceneRoot->child("SlideMakingBg")->visible() &&
                                           !l->sceneRoot->child("SandHouseBg")->visible() &&
                                           !levelplay::nodeAt("endMenu")->visible();
                            frameShown = l->photoFrame->visible();
                            scaleY = l->scaleY();
                        }));
    ASSERT_EQ(seen.result.status, 0) << seen.result.error;
    EXPECT_TRUE(boardsHidden);
    EXPECT_TRUE(frameShown);
    EXPECT_FLOAT_EQ(scaleY, 1.f);
}

// The end menu: home goes to the level selection without the loading screen
// and stores 0; replay starts level 10 again from its opening, flags cleared.
TEST(BeachParty, EndMenuHomeAndReplay) {
    const std::string toMenu = kThis.until("tap-node endMenu/capture");
    // Both runs share the same way to the menu and part only at the button, so what comes after
    // the "end menu" mark is the work of that button.
    frames::Run home = levelplay::play(toMenu + "tap-node endMenu/home\nwait 1\n");
    ASSERT_EQ(home.result.status, 0) << home.result.error;
    const int64_t m = home.first("mark", {{"text", "end menu"}}).frame;
    EXPECT_TRUE(hasAt(home, "setting", {{"key", "HandPointerPosition"}, {"value", "0"}}, m));
    EXPECT_TRUE(hasAt(home, "scene", {{"screen", "GamePlaySceneSelection"}}, m));
    // Counting begins one frame after the mark, so an animation started on the frame of the tap
    // itself is not held against it. After that the girl's loop must be silent, which shows that
    // the level stopped with its screen.
    EXPECT_EQ(levelplay::countFrom(home, "anim", {{"file", "BeachGirl1.csb"}}, m + 1), 0u);

    bool fresh = false;
    frames::Run replay = levelplay::play(
        toMenu + "tap-node endMenu/replay\nwait 4\n", levelsteps::atEnd([&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            const PlayState state = l->playState();
            // A fresh level offers its first activity and nothing from later on. The button states
            // and the hidden Backitem1 are checked too, because flags alone would not show nodes
            // left over from the finished game.
            fresh = levelplay::holds(state.armed, "activity0") &&
                    !levelplay::holds(state.armed, "activity5") &&
                    !levelplay::holds(state.armed, "endMenu") &&
                    !levelplay::nodeAt("endMenu")->visible() && l->homeButton->visible() &&
                    l->sceneRoot->child("BachBack")->child("Backitem1")->visible() == false;
        }));
    ASSERT_EQ(replay.result.status, 0) << replay.result.error;
    const int64_t rm = replay.first("mark", {{"text", "end menu"}}).frame;
    EXPECT_TRUE(hasAt(replay, "scene", {{"screen", kLevel}}, rm));
    // The first playthrough had its own btnani0, before the mark. Counting from the mark leaves
    // just the one of the replayed opening, and a second would mean that two openings ran.
    EXPECT_EQ(levelplay::countFrom(replay, "anim", {{"file", kMain}, {"name", "btnani0"}}, rm), 1u);
    EXPECT_TRUE(fresh);
}

// The skeleton's home stores 0 for level 10; the camera takes the photo at
// any time; the menu's buttons do nothing while the menu is still hidden.
TEST(BeachParty, HomeCameraAndTheHiddenMenu) {
    frames::Run home = levelplay::play("tap-node btn10\nwait 4\ntap-node homeButton\nwait 1\n");
    ASSERT_EQ(home.result.status, 0) << home.result.error;
    EXPECT_GE(home.first("setting", {{"key", "HandPointerPosition"}, {"value", "0"}}).frame, 0);
    // This count covers the whole run, so the value 10 may not be stored even briefly before the
    // 0.
    EXPECT_EQ(home.count("setting", {{"key", "HandPointerPosition"}, {"value", "10"}}), 0u);

    // The script is cut at the first ship piece, in the middle of the level, and the echo leaves a
    // mark from which the camera sound is timed.
    frames::Run camera = levelplay::play(kThis.until("drag-node shipbg/item0") +
                                         "echo camera\ntap-node cameraButton\nwait 2\n");
    ASSERT_EQ(camera.result.status, 0) << camera.result.error;
    const int64_t c = camera.first("mark", {{"text", "camera"}}).frame;
    EXPECT_TRUE(hasAt(camera, "effect", {{"file", "sounds/camera.mp3"}}, c));
    EXPECT_EQ(camera.count("capture", {{"ok", "true"}}), 1u);
    EXPECT_EQ(camera.first("scene", {{"screen", "GamePlaySceneSnapShot"}})["fade"], "0.8");

    frames::Run hidden = levelplay::play(
        "tap-node btn10\nwait 4\ntap-node endMenu/home\ntap-node endMenu/replay\n"
        "tap-node endMenu/capture\nwait 1\n");
    ASSERT_EQ(hidden.result.status, 0) << hidden.result.error;
    EXPECT_EQ(hidden.count("scene"), 2u);  // the selection and the level only
    EXPECT_EQ(hidden.count("capture"), 0u);
}

// A photo that can't be written (a folder stands at its name) brings the level
// back as it was before the tap, at the end menu and mid-level alike: the
// controls, boards, menu and squeeze come back, touches and the back key work.
TEST(BeachParty, UnwritablePhotoBringsTheLevelBack) {
    const std::string folder = testfolder::make();
    // A directory with the photo's name makes opening that name as a file for writing fail. It
    // stays in place, so the same folder serves every run of this test.
    std::filesystem::create_directories(folder + "/GalleryImageName.png");
    struct Seen {
        bool home = false, camera = false, sound = false, menu = false, frame = false;
        std::vector<bool> boards;
        float scaleY = 0;
        // The defaulted comparison goes member by member, with the boards in their order and
        // scaleY exactly equal, so a field added here is compared without further work.
        bool operator==(const Seen&) const = default;
    };
    // The returned look writes into the caller's Seen through a reference, so that object has to
    // live until play() has returned.
    auto look = [](Seen& seen) {
        return [&seen] {
            LevelScene* l = kThis.running();
            if (!l) return;
            seen.home = l->homeButton->visible();
            seen.camera = l->cameraButton->visible();
            // A level without a sound menu counts as one whose sound menu is not visible.
            seen.sound = l->soundMenu && l->soundMenu->visible();
            seen.menu = levelplay::nodeAt("endMenu")->visible();
            seen.frame = l->photoFrame->visible();
            // The boards are appended, not overwritten, so each run needs a Seen of its own. That
            // is why the two are declared inside the loop over the cases.
            for (const char* board : {"SlideMakingBg", "shipbg", "NeckleMakingBg", "SandHouseBg"})
                seen.boards.push_back(l->sceneRoot->child(board)->visible());
            seen.scaleY = l->scaleY();
        };
    };
    struct Case {
        const char* name;
        std::string before;  // the script up to the photo
        const char* camera;
        const char* leave;  // a tap that leaves the level afterwards
    };
    // The end menu has its own capture and home buttons, as the level's own are hidden by then.
    // Mid-level the level's own buttons are used, so both ways into the failed photo are covered.
    const Case cases[] = {
        {"end menu", kThis.until("tap-node endMenu/capture"), "tap-node endMenu/capture\n",
         "tap-node endMenu/home\n"},
        {"mid-level", kThis.until("drag-node shipbg/item0"), "tap-node cameraButton\n",
         "tap-node homeButton\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen expected, seen;
        // The plain run gives the expected state: same script, same folder and same wait, but no
        // photo tap. Whatever differs between the two looks was therefore left behind by the
        // failed photo.
        frames::Run plain = levelplay::play(
            c.before + "wait 1\n",
            {.start = "GamePlaySceneSelection", .atEnd = look(expected), .writable = folder});
        ASSERT_EQ(plain.result.status, 0) << plain.result.error;
        frames::Run failed = levelplay::play(
            c.before + "echo photo\n" + c.camera + "wait 1\n",
            {.start = "GamePlaySceneSelection", .atEnd = look(seen), .writable = folder});
        ASSERT_EQ(failed.result.status, 0) << failed.result.error;
        EXPECT_EQ(failed.count("capture", {{"ok", "false"}}), 1u);
        EXPECT_EQ(failed.count("log", {{"text", "photo not saved: the level goes on"}}), 1u);
        EXPECT_EQ(failed.count("scene", {{"screen", "GamePlaySceneSnapShot"}}), 0u);
        EXPECT_TRUE(seen == expected);
        // Equality would also hold if the frame showed in both runs, so its being hidden is asked
        // for outright.
        EXPECT_FALSE(seen.frame);

        // The back key opens and closes the exit dialog, then the level is left.
        frames::Run after =
            levelplay::play(c.before + c.camera + "wait 1\nkey back\nwait 1\nkey back\nwait 1\n" +
                                c.leave + "wait 1\n",
                            {.start = "GamePlaySceneSelection", .writable = folder});
        ASSERT_EQ(after.result.status, 0) << after.result.error;
        // The counts start at the failed capture, which leaves out the selection screen that the
        // run began on. One exitIn, one exitOut and one selection scene then belong to the two
        // back keys and the leaving tap.
        const int64_t photo = after.first("capture", {{"ok", "false"}}).frame;
        ASSERT_GE(photo, 0);
        EXPECT_EQ(levelplay::countFrom(after, "anim", {{"name", "exitIn"}}, photo), 1u);
        EXPECT_EQ(levelplay::countFrom(after, "anim", {{"name", "exitOut"}}, photo), 1u);
        EXPECT_EQ(
            levelplay::countFrom(after, "scene", {{"screen", "GamePlaySceneSelection"}}, photo),
            1u);
    }
}

// A piece released off its target flies home at its release scale and hints
// again 0.5 s later; picking it again restores its pick scale.
TEST(BeachParty, ReleasedPieceFliesHomeAndIsPickedAgain) {
    float releasedScale = 0, pickedScale = 0;
    engine::Vec2 at{};
    bool dragging = false, shadow = false;
    frames::Run run = levelplay::play(
        kThis.until("drag-node SlideMakingBg/item0") +
            "down 294.27 460.84\nmove 350 460\nmove 400 470\necho release\nup 400 470\nwait 1\n"
            "echo again\n",
        levelsteps::atEnd([&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            engine::Node* piece = levelplay::nodeAt("SlideMakingBg/item0");
            at = piece->position();
            releasedScale = piece->scaleX();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t rel = run.first("mark", {{"text", "release"}}).frame;
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kSlide}, {"name", "itemAni0"}, {"loop", "true"}},
                      frameAfter(rel, 0.5)));
    EXPECT_NEAR(at.x, 294.27f, 0.01f);
    EXPECT_NEAR(at.y, 460.84f, 0.01f);
    // The look can fall anywhere in the hint's pulse, so a scale from 0.13 to 0.19 is accepted.
    EXPECT_NEAR(releasedScale, 0.16f, 0.03f);  // the hint pulses around it

    // The 1 s wait outlasts the 0.5 s until the hint, so the second touch meets a piece that is
    // home and pulsing. The script ends without an up, which keeps the drag going when the look is
    // taken.
    frames::Run again = levelplay::play(
        kThis.until("drag-node SlideMakingBg/item0") +
            "down 294.27 460.84\nmove 350 460\nup 350 460\nwait 1\ndown 294.27 460.84\n"
            "move 300 460\n",
        levelsteps::atEnd([&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            pickedScale = levelplay::nodeAt("SlideMakingBg/item0")->scaleX();
            dragging = levelplay::holds(l->playState().dragged, "slide0");
            shadow = levelplay::nodeAt("SlideMakingBg/Shadow1")->visible();
        }));
    ASSERT_EQ(again.result.status, 0) << again.result.error;
    // The scale must be exactly 0.4 here: a hint still running on the held piece would pull it
    // away from that value.
    EXPECT_FLOAT_EQ(pickedScale, 0.4f);
    EXPECT_TRUE(dragging);
    EXPECT_TRUE(shadow);
}

// Painting counts only moves over the slide; the brush sound plays on every
// 40th count. Sand layers are brushed one by one, each on its own.
TEST(BeachParty, PaintAndSandRubRules) {
    int count = -1, plain = -1, painted = -1;
    bool armed = false;
    frames::Run paint = levelplay::play(
        kThis.until("rub-node SlideMakingBg/item3") +
            "down 291.69 202.76\nmove 291 150\nmove 200 120\nup 200 120\nwait 1\n"
            "echo rub\nrub-node SlideMakingBg/item3 SlideMakingBg/ApplyItem1 99\nwait 1\n",
        levelsteps::atEnd([&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            count = l->playState().counts["paint"];
            plain = levelplay::nodeAt("SlideMakingBg/ApplyItem1")->opacity();
            painted = levelplay::nodeAt("SlideMakingBg/ApplyItem2")->opacity();
            armed = levelplay::holds(l->playState().armed, "slide3");
        }));
    ASSERT_EQ(paint.result.status, 0) << paint.result.error;
    // Each count moves one step of opacity from the plain picture to the painted one: after 100
    // counts the plain one is at 255 - 100 = 155 and the painted one at 100. The slide is still
    // armed, so 100 counts do not finish the painting.
    EXPECT_EQ(count, 100);
    EXPECT_EQ(plain, 155);
    EXPECT_EQ(painted, 100);
    EXPECT_TRUE(armed);
    const int64_t rub = paint.first("mark", {{"text", "rub"}}).frame;
    // With 100 counts the sound falls on the 40th and the 80th, which makes two. The next line
    // shows that the short stroke before the mark did not reach the 40th.
    EXPECT_EQ(levelplay::countFrom(paint, "effect", {{"file", "sounds/paint-brush.mp3"}}, 0), 2u);
    EXPECT_GT(paint.first("effect", {{"file", "sounds/paint-brush.mp3"}}).frame, rub);

    std::array<int, 3> sand{};
    bool brushArmed = false;
    // The script stops before the rub of sandpic2, so only the first layer has been brushed. Index
    // 0 stands for sandpic1, which must be fully clear while the other two keep their full 255.
    frames::Run brush = levelplay::play(
        kThis.until("rub-node SandHouseBg/sandRemove SandHouseBg/sandpic2") + "wait 1\n",
        levelsteps::atEnd([&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            for (int i = 0; i < 3; ++i)
                sand[i] = l->sceneRoot->child("SandHouseBg")->child(n("sandpic", i + 1))->opacity();
            brushArmed = levelplay::holds(l->playState().armed, "sandBrush");
        }));
    ASSERT_EQ(brush.result.status, 0) << brush.result.error;
    EXPECT_EQ(sand[0], 0);
    EXPECT_EQ(sand[1], 255);
    EXPECT_EQ(sand[2], 255);
    EXPECT_TRUE(brushArmed);
    EXPECT_EQ(brush.count("anim", {{"file", kHouse}, {"name", "gridCome"}}), 0u);
}

// The colour grid pages three colours at a time; button 8 closes it for good.
TEST(BeachParty, ShipColourGridPagesAndCloses) {
    std::array<bool, 9> armedPaged{}, armedClosed{};
    bool shownPaged[6] = {};
    int colour = -1;
    // Each run gets its own armed array, but shownPaged and colour are shared by both looks. The
    // second run overwrites them, so their checks have to stay ahead of it.
    auto grab = [&](std::array<bool, 9>& armed) {
        return [&] {
            LevelScene* l = kThis.running();
            if (!l) return;
            const PlayState state = l->playState();
            for (int k = 0; k < 9; ++k) armed[k] = levelplay::holds(state.armed, n("shipGrid", k));
            for (int k = 0; k < 6; ++k)
                shownPaged[k] = levelplay::nodeAt(n("shipbg/grid/btn", k))->visible();
            colour = state.counts.at("colour");
        };
    };
    frames::Run paged = levelplay::play(kThis.until("tap-node shipbg/grid/btn8"),
                                        levelsteps::atEnd(grab(armedPaged)));
    ASSERT_EQ(paged.result.status, 0) << paged.result.error;
    // After paging, the first three colours no longer take taps and the next three do, along with
    // buttons 6 to 8. The visible buttons must agree: 0 to 2 hidden, 3 to 5 shown.
    const std::array<bool, 9> expected = {false, false, false, true, true, true, true, true, true};
    EXPECT_EQ(armedPaged, expected);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(shownPaged[k], k >= 3) << k;
    EXPECT_EQ(colour, 4);
    EXPECT_EQ(paged.count("anim", {{"file", kShip}, {"name", "ShipMove"}}), 2u);
    const auto moves = paged.all("anim", {{"file", kShip}, {"name", "ShipMove"}});
    EXPECT_TRUE(hasAt(paged, "effect", {{"file", "sounds/colour-change.mp3"}},
                      frameAfter(moves.back().frame, 0.6666)));

    // The first tap on button 8 closes the grid, and the two taps after it must do nothing. A live
    // colour button would add a third ShipMove, and a live button 8 a second gridRemove.
    frames::Run closed =
        levelplay::play(kThis.until("tap-node shipbg/grid/btn8") +
                            "tap-node shipbg/grid/btn8\ntap-node shipbg/grid/btn3\n"
                            "tap-node shipbg/grid/btn8\nwait 1\n",
                        levelsteps::atEnd(grab(armedClosed)));
    ASSERT_EQ(closed.result.status, 0) << closed.result.error;
    // An empty initialiser makes all nine values false. The outer parentheses are needed because
    // the macro would otherwise split its arguments at the comma inside the template brackets.
    EXPECT_EQ(armedClosed, (std::array<bool, 9>{}));
    EXPECT_EQ(closed.count("anim", {{"file", kShip}, {"name", "gridRemove"}}), 1u);
    EXPECT_EQ(closed.count("anim", {{"file", kShip}, {"name", "ShipMove"}}), 2u);
}

// Level 3 played through by its QA script (every step's sounds and animations
// at their times, up to the popup), the build-up and wipe rub rules, next while
// the registry withholds level 4, and home.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/level_registry.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneTwinSpa";
// Pairs the scene name with its QA script. The tests go through it to get the whole script, a
// script cut at a given line, the frame at which the level is ready, and the running scene.
const levelplay::ThisLevel kThis{kLevel, "level3.txt"};
constexpr const char* kMain = "TwinSpa.csb";
constexpr const char* kShelf = "TwinSpa2.csb";
constexpr const char* kEar = "TwinSpaEarCleaning.csb";
constexpr const char* kPopup = "levelUpMenu.csb";
// Compared with the text of the journal's log events, so rewording the game's message makes the
// counts of refusals drop to zero.
constexpr const char* kNotBuilt = "level 4 not built";
// Path below a girl's node, not below the scene root. Both girls are built alike, so the one path
// finds the tangle of girl1 and of girl2.
constexpr const char* kTangle = "MainBone/BodyBone/faceBone/HairBone/hairKha";

// The expected sequence as data, in playing order: what starts a step, then what must follow and
// after how many seconds. In each entry but the last, the closing follow is an animation with its
// flag set; the last one ends with the popup's entrance.
std::vector<Step> steps() {
    const char* kShowerRun = "sounds/showerrun.mp3";
    const char* kDrop = "sounds/shampoo-drop.mp3";
    const char* kPicker = "sounds/leaf-picker.mp3";
    // Four showers open alike, with the water sound at 0.5 s and the stop of all effects at 5.5 s.
    // The caller's own follows are appended behind these, so they should lie later (here 6.5 s) to
    // keep the list in time order.
    auto shower = [&](const char* anim, std::vector<levelsteps::Follow> then) {
        std::vector<levelsteps::Follow> f = {{0.5, "effect", kShowerRun, "", true},
                                             {5.5, "effects_stopped", "", ""}};
        f.insert(f.end(), then.begin(), then.end());
        return Step{"anim", kMain, anim, f};
    };
    // Same scheme as the shower but shorter: the drop sound starts at 0.5 s, effects stop at 2.5
    // s, and the caller's follows come at 3.5 s.
    auto shampoo = [&](const char* anim, std::vector<levelsteps::Follow> then) {
        std::vector<levelsteps::Follow> f = {{0.5, "effect", kDrop, "", true},
                                             {2.5, "effects_stopped", "", ""}};
        f.insert(f.end(), then.begin(), then.end());
        return Step{"anim", kMain, anim, f};
    };
    return {
        shower("ShowerWorking1", {{6.5, "effect", "sounds/showerstr.mp3", ""},
                                  {6.5, "anim", kMain, "ShowerAni2", true}}),
        shower("ShowerWorking2", {{6.5, "anim", kMain, "TowalAni", true}}),
        shampoo("ShamooWorking1", {{3.5, "effect", "sounds/shampoostr.mp3", ""},
                                   {3.5, "anim", kMain, "ShampooAni2", true}}),
        shampoo("ShamooWorking2", {{3.5, "anim", kMain, "HandRubAni1", true}}),
        shower("ShowerWorking1Again", {{6.5, "effect", "sounds/showerstr.mp3", ""},
                                       {6.5, "anim", kMain, "ShowerAni2Again", true}}),
        shower("ShowerWorking2Again", {{6.5, "anim", kMain, "TowalAniAgain", true}}),
        {"anim",
         kShelf,
         "pulkerWorking1",
         {{0.5, "effect", kPicker, ""},
          {1.1666, "effect", kPicker, ""},
          {2.6666, "effect", kPicker, ""},
          {3.3332, "effect", kPicker, ""},
          {5.3332, "anim", kShelf, "pulkerAni2", true}}},
        {"anim",
         kShelf,
         "pulkerWorking2",
         {{0.5, "effect", kPicker, ""},
          {1.1666, "effect", kPicker, ""},
          {3.1666, "effect", kPicker, ""},
          {3.8332, "effect", kPicker, ""},
          {6.8332, "anim", kShelf, "earStickAni", true}}},
        {"anim",
         kMain,
         "EarBgComing",
         {{1.3333, "effect", "sounds/ears-cleaningstr.mp3", ""},
          {1.3333, "anim", kEar, "itemAni0", true}}},
        {"anim",
         kEar,
         "itemWorkink",
         {{0.5, "effect", kDrop, "", true},
          {2.5, "effects_stopped", "", ""},
          {2.5, "effect", "sounds/germs1.mp3", ""},
          {3, "effect", kDrop, "", true},
          {5, "effect", "sounds/germs2.mp3", ""},
          {7, "anim", kEar, "stickCome"},
          {8, "anim", kEar, "StickAni", true}}},
        {"effect",
         "sounds/ears-clean-dust.mp3",
         "",
         {{0.5, "anim", kMain, "EarBgOut"},
          {2, "effect", "sounds/combingstr.mp3", ""},
          {2, "anim", kShelf, "CombAni", true}}},
        {"effect", "sounds/combing-done.mp3", "", {{2, "anim", kPopup, "enter"}}},
    };
}

}  // namespace

TEST(TwinSpa, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    frames::Run run = levelplay::play(kThis.script());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    // Time zero for the intro checks and for the step table. It is negative if the level never
    // became ready, and then none of the later frames would mean anything.
    const int64_t r = kThis.ready(run);
    ASSERT_GE(r, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/spastart.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/popup-come.mp3"}}, frameAfter(r, 3)));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/spaScene/popup.mp3"}}, frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", "TwinSpaPopUp.csb"}, {"name", "lipAni"}, {"loop", "true"}},
                      frameAfter(r, 4)));
    // The times are seconds from the ready frame. At 30 frames per second 7.3333 s is frame 220,
    // and the soap line and the soap animation must both fall on it.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/soapstr.mp3"}}, frameAfter(r, 7.3333)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "soapAni"}, {"loop", "true"}},
                      frameAfter(r, 7.3333)));
    // Breath is expected twice for each girl, at 0.5 s and again at 9 s, with WipperAni between
    // them at 2.5 s.
    for (const char* girl : {"TwinSpaGirl1.csb", "TwinSpaGirl2.csb"}) {
        EXPECT_TRUE(hasAt(run, "anim", {{"file", girl}, {"name", "Breath"}}, frameAfter(r, 0.5)));
        EXPECT_TRUE(
            hasAt(run, "anim", {{"file", girl}, {"name", "WipperAni"}}, frameAfter(r, 2.5)));
        EXPECT_TRUE(hasAt(run, "anim", {{"file", girl}, {"name", "Breath"}}, frameAfter(r, 9)));
    }

    levelsteps::expectSteps(run, steps(), r);
    // Each rub pass ends once: the hint of the next pass starts once after it.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/shampoostr.mp3"}}), 2u);
    // Two tangles are combed, yet the closing sound may come only once, after the second.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/combing-done.mp3"}}), 1u);
}

// With level 4 not built, next (in the level and in the popup) says so before
// any leaving step, and the level goes on as if nothing happened.
TEST(TwinSpa, NextToTheUnbuiltLevelFourIsRefusedAndTheLevelStaysUsable) {
    // Has to be in place before the run starts, and it lives to the end of the test, so level 4
    // stays withheld for both taps.
    const levels::WithheldLevel hidden(4);
    std::string played = kThis.script();
    const std::string intro = "wait 8.5";
    // Puts the first tap directly after the intro's wait, while the level is still unplayed. The
    // position is derived from the text "wait 8.5", so level3.txt must keep that line. The newline
    // that already followed the wait now ends the inserted command.
    played.insert(played.find(intro) + intro.size(), "\ntap-node nextButton");
    int popups = 0;
    // The script then plays on to the popup, where the second tap is made on the popup's own
    // button. The popups are counted at the end of the run, while the scene can still be
    // inspected.
    frames::Run run =
        levelplay::play(played + "tap-node next\nwait 1\n",
                        levelsteps::atEnd([&] { popups = popupsOver(kThis.running()); }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("log", {{"text", kNotBuilt}}), 2u);
    EXPECT_EQ(run.count("scene"), 2u);  // the selection, then level 3; nothing after
    // No leaving step closes the gate; only the exit dialogs do, when the map
    // and the level come.
    const int64_t level = run.first("entered", {{"screen", "GamePlaySceneTwinSpa"}}).frame;
    size_t closed = 0;
    // Adds 1 for each closing after the level was entered; those up to that frame belong to the
    // dialogs on the way in.
    for (const auto& e : run.all("setting", {{"key", "touchState"}, {"value", "false"}}))
        closed += e.frame > level;
    EXPECT_EQ(closed, 0u);
    const auto popup = run.first("anim", {{"file", kPopup}, {"name", "enter"}});
    ASSERT_GE(popup.frame, 0);
    // The last refusal comes after the popup's entrance, which shows that one of the two came from
    // the popup and not both from the level's button.
    EXPECT_GT(run.all("log", {{"text", kNotBuilt}}).back().frame, popup.frame);
    EXPECT_EQ(popups, 1);
}

// Build-up: from 0 the soap counts 240 contacts, the next one completes the
// pass. Wipe: from 255 the towel counts 235, the next one finds it clean.
// A release keeps the counter and the overlay.
TEST(TwinSpa, BuildUpAndWipeRubsCountToTheirThresholds) {
    // A rub with the number n makes n + 1 contacts, so 239 gives 240 and 0 gives a single one.
    // Each contact moves the overlay's opacity by 1: the soap climbs from 0 to 240, the towel
    // falls from 255 to 255 - 235 = 20. The finishing contact takes it to 255 or to 0.
    struct Case {
        const char* stopLine;
        std::string rub;  // the first rub, released short of the end
        const char* overlay;
        int opacityBefore, countBefore;
        std::string finish;  // the one further contact
        int opacityAfter;
    };
    const std::vector<Case> cases = {
        {"rub-node item0 dummy0", "rub-node item0 dummy0 239", "dummy0", 240, 240,
         "rub-node item0 dummy0 0", 255},
        {"rub-node item2 dummy1", "rub-node item2 dummy1 234", "dummy1", 20, 235,
         "rub-node item2 dummy1 0", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.overlay);
        // The starting values are the opposite of what the first run must find, so an inspection
        // that meets no level fails the checks. The first run in turn leaves values that the
        // second must change.
        int opacity = -1, count = -1;
        bool passArmed = false, nextArmed = true;
        auto inspect = [&] {
            LevelScene* level = levelplay::runningLevel(kLevel);
            if (!level) return;
            opacity = level->sceneRoot->child(c.overlay)->opacity();
            const bool soap = std::string(c.overlay) == "dummy0";
            const std::string item = soap ? "soap" : "towel";
            const PlayState state = level->playState();
            // The suffix 0 names the pass being rubbed and 1 the pass after it. An unknown counter
            // name throws here instead of reading as zero.
            count = state.counts.at(item + "0");
            passArmed = levelplay::holds(state.armed, item + "0");
            nextArmed = levelplay::holds(state.armed, item + "1");
        };
        // The script is cut before its own rub, and the shorter one is put in its place. The echo
        // leaves a mark in the journal, so that sounds can be counted from this rub on.
        const std::string start = kThis.until(c.stopLine) + "echo rub\n" + c.rub + "\nwait 1\n";
        frames::Run part = levelplay::play(start, levelsteps::atEnd(inspect));
        ASSERT_EQ(part.result.status, 0) << part.result.error;
        EXPECT_EQ(opacity, c.opacityBefore);
        EXPECT_EQ(count, c.countBefore);
        EXPECT_TRUE(passArmed);
        EXPECT_FALSE(nextArmed);
        const int64_t rub = part.first("mark", {{"text", "rub"}}).frame;
        // One rub sound for every 40 contacts, in whole numbers: 240 / 40 = 6 for the soap, 235 /
        // 40 = 5 for the towel.
        EXPECT_EQ(levelplay::countFrom(part, "effect", {{"file", "sounds/towelrub.mp3"}}, rub),
                  size_t(c.countBefore / 40));

        // Plays everything again from launch with one more contact added. As that is a rub of its
        // own, the pass can only complete if the counter survived the release in between.
        frames::Run done =
            levelplay::play(start + c.finish + "\nwait 2.2\n", levelsteps::atEnd(inspect));
        ASSERT_EQ(done.result.status, 0) << done.result.error;
        EXPECT_EQ(opacity, c.opacityAfter);
        // Completing the pass resets its counter, disarms it and arms the next one.
        EXPECT_EQ(count, 0);
        EXPECT_FALSE(passArmed);
        EXPECT_TRUE(nextArmed);
    }
}

// The comb must clear both tangles: after the first one the level waits.
TEST(TwinSpa, CombingEndsOnlyWhenBothTanglesAreClean) {
    int tangle1 = -1, tangle2 = -1, popups = -1;
    bool combArmed = false;
    // The script rubs girl1's tangle first, by way of dummy2. Cutting it before the dummy0 rub
    // leaves girl2's tangle untouched at 255, and the three seconds of waiting give a wrongly
    // early ending time to show.
    frames::Run run = levelplay::play(
        kThis.until("rub-node SpaBg/item6 dummy0") + "wait 3\n", levelsteps::atEnd([&] {
            LevelScene* level = levelplay::runningLevel(kLevel);
            if (!level) return;
            engine::Node* tub = level->sceneRoot->child("tubback");
            tangle1 = tub->child("girl1")->childPath(kTangle)->opacity();
            tangle2 = tub->child("girl2")->childPath(kTangle)->opacity();
            combArmed = levelplay::holds(level->playState().armed, "comb");
            popups = popupsOver(level);
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(tangle1, 0);
    EXPECT_EQ(tangle2, 255);
    EXPECT_TRUE(combArmed);
    EXPECT_EQ(popups, 0);
    EXPECT_EQ(run.count("effect", {{"file", "sounds/combing-done.mp3"}}), 0u);
}

// Touching a tangle that is already clean again stops all effects and restarts
// the shared comb counter; the other tangle keeps what it lost.
TEST(TwinSpa, ContactWithACleanTangleRestartsTheSharedCounter) {
    int countBefore = -1, countAfter = -1, tangle1 = -1, tangle2 = -1;
    // Builds an inspection that writes into the caller's variable. It holds a reference, so that
    // variable must outlive the run.
    auto combCount = [](int& out) {
        return [&out] {
            if (LevelScene* level = levelplay::runningLevel(kLevel))
                out = level->playState().counts.at("comb");
        };
    };
    const std::string rubbed =
        kThis.until("rub-node SpaBg/item6 dummy0") + "rub-node SpaBg/item6 dummy0 49\nwait 1\n";
    frames::Run part = levelplay::play(rubbed, levelsteps::atEnd(combCount(countBefore)));
    ASSERT_EQ(part.result.status, 0) << part.result.error;
    // 49 asks for 50 contacts, still short of cleaning girl2's tangle.
    EXPECT_EQ(countBefore, 50);

    // dummy2 lies on girl1's tangle, which is clean by now, so the single added contact is the one
    // under test.
    frames::Run run = levelplay::play(
        rubbed + "echo clean\nrub-node SpaBg/item6 dummy2 0\nwait 1\n", levelsteps::atEnd([&] {
            LevelScene* level = levelplay::runningLevel(kLevel);
            if (!level) return;
            countAfter = level->playState().counts.at("comb");
            engine::Node* tub = level->sceneRoot->child("tubback");
            tangle1 = tub->child("girl1")->childPath(kTangle)->opacity();
            tangle2 = tub->child("girl2")->childPath(kTangle)->opacity();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t clean = run.first("mark", {{"text", "clean"}}).frame;
    EXPECT_EQ(countAfter, 0);
    EXPECT_EQ(tangle1, 0);
    // The 50 contacts made before the restart stay taken off, leaving 205; only the counter goes
    // back to 0.
    EXPECT_EQ(tangle2, 255 - 50);
    // Counted from the mark, because the showers and shampoos before it stop the effects as well.
    EXPECT_EQ(levelplay::countFrom(run, "effects_stopped", {}, clean), 1u);
    EXPECT_EQ(run.count("effect", {{"file", "sounds/combing-done.mp3"}}), 0u);
}

TEST(TwinSpa, HomeDuringAShowerStoresThreeAndStopsTheSequence) {
    // Home is tapped one second into the shower, with the water sound already running. The eight
    // seconds after it reach past the 6.5 s at which ShowerAni2 would start, so its absence below
    // proves that the sequence was cancelled.
    frames::Run run = levelplay::play(kThis.until("tap-node item1") +
                                      "tap-node item1\nwait 1\necho home\n"
                                      "tap-node homeButton\nwait 8\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t home = run.first("mark", {{"text", "home"}}).frame;
    // The stored position, the stop of the effects and the change to the selection must all fall
    // on the frame of the tap, with no delay between them.
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "3"}}, home));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, home));
    EXPECT_TRUE(hasAt(run, "scene", {{"screen", "GamePlaySceneSelection"}}, home));
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ShowerAni2"}}), 0u);
}

// Level 1 played through by its QA script: every step's sounds and animations
// at their times up to the level-up popup, a fruit released off its target, and
// the hand pointer by the offered item. The end, next and the storm are in
// test_every_level.cpp.
#include <gtest/gtest.h>
#include <jansson.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "game/framework/level_registry.h"
#include "level_play.h"
#include "level_steps.h"

using levelplay::findInDump;
using levelplay::frameAfter;
using levelplay::hasAt;
using levelplay::Pose;

namespace {

constexpr const char* kMain = "BreakFastMaking.csb";
constexpr const char* kJuice = "BreakFastJuice.csb";
constexpr const char* kEating = "BreakFastEating.csb";
constexpr const char* kGirl2 = "BreakFastGirl2.csb";
constexpr const char* kPopUp = "BreakFastPopUp.csb";

// What follows one step, in seconds after the step's own animation started.
struct Follow {
    double at;
    const char* ev;    // "effect", "anim" or "effects_stopped"
    const char* file;  // sound, or timeline file of the animation
    const char* name;  // animation name (anim only)
    bool loop = false;
};

struct Step {
    const char* file;  // the step's own animation: where its sequence starts
    const char* anim;
    std::vector<Follow> follows;
};

const std::vector<Step>& steps() {
    static const std::vector<Step> table = {
        {kMain,
         "ItemWorking1",
         {{0.5, "effect", "sounds/oil-drop.mp3", "", true},
          {2, "effects_stopped", "", ""},
          {3, "anim", kMain, "ItemAni2", true}}},
        {kMain,
         "ItemWorking2",
         {{0.6666, "effect", "sounds/egg-crack.mp3", ""},
          {1.3332, "effects_stopped", "", ""},
          {1.3332, "effect", "sounds/eggdropselection.mp3", ""},
          {2.6665, "effect", "sounds/egg-cracking.mp3", ""}}},
        {kMain,
         "OvenWorking",
         {{0, "effect", "sounds/stove-1.mp3", "", true},
          {3.8888, "effects_stopped", "", ""},
          {4.8888, "effect", "sounds/egg-done.mp3", ""},
          {4.8888, "anim", kGirl2, "Ani"},
          {10.8888, "anim", kMain, "ItemBack"}}},
        {kMain,
         "SliceMoveonPlate",
         {{0.5, "effect", "sounds/oil-drop.mp3", ""},
          {2, "effect", "sounds/toasts-in-toasterstr.mp3", ""},
          {2, "anim", kMain, "ItemAni5", true}}},
        {kMain,
         "SliceDropInMachine1",
         {{0, "effect", "sounds/put-in-maker.mp3", ""}, {1, "anim", kMain, "ItemAni6", true}}},
        {kMain, "SliceDropInMachine2", {{0, "effect", "sounds/put-in-maker.mp3", ""}}},
        {kMain,
         "TosterMachineWorking",
         {{0, "effect", "sounds/toast-maker.mp3", "", true},
          {3, "effects_stopped", "", ""},
          {4, "anim", kGirl2, "Ani"}}},
        {kMain,
         "SliceMoveonPlateAgain",
         {{0.5, "effect", "sounds/oil-drop.mp3", ""},
          {2, "anim", kMain, "RemoveToster"},
          {6, "anim", kMain, "juiceBgComing"},
          {8.5, "effect", "sounds/milk-add.mp3", ""},
          {8.5, "anim", kJuice, "itemAni0", true}}},
        {kJuice,
         "milkDrop",
         {{0.5, "effect", "sounds/pouring-liquid.mp3", "", true},
          {2.5, "effects_stopped", "", ""},
          {5.5, "effect", "sounds/suger-added.mp3", ""},
          {5.5, "anim", kJuice, "itemAni1", true}}},
        {kJuice,
         "sugarDrop",
         {{0.5, "effect", "sounds/put-in-maker.mp3", "", true},
          {5.5, "effect", "sounds/apple-added.mp3", ""},
          {5.5, "anim", kJuice, "itemAni2", true}}},
        {kJuice,
         "itemDrop2",
         {{0, "effect", "sounds/fruits-added.mp3", ""}, {1, "anim", kJuice, "itemAni3", true}}},
        {kJuice, "itemDrop3", {{1, "anim", kJuice, "itemAni4", true}}},
        {kJuice, "itemDrop4", {{1, "anim", kJuice, "itemAni5", true}}},
        {kJuice, "itemDrop5", {{1, "anim", kJuice, "itemAni6", true}}},
        {kJuice,
         "itemDrop6",
         {{0, "effect", "sounds/fruits-added.mp3", ""},
          {3, "effect", "sounds/when-all-fruits-done.mp3", ""}}},
        {kJuice,
         "MachineWorking",
         {{0, "effect", "sounds/grander.mp3", "", true},
          {3, "effects_stopped", "", ""},
          {4, "anim", kGirl2, "Ani"}}},
        {kJuice,
         "JuiceMoveOnGlass",
         {{0, "effect", "sounds/pouring-liquid.mp3", "", true},
          {3, "effect", "sounds/when-shake-glass-done.mp3", ""},
          {6, "anim", kMain, "juiceBgOut"},
          {8, "anim", kEating, "ItemComing"},
          {10, "anim", kEating, "itemAni1", true}}},
        {kEating,
         "eat1",
         {{0.5, "effect", "sounds/girl-eating.mp3", ""}, {1.5, "anim", kEating, "itemAni2", true}}},
        {kEating,
         "eat2",
         {{0.5, "effect", "sounds/drinkjuice.mp3", ""},
          {2.5, "effects_stopped", "", ""},
          {4.5, "anim", "levelUpMenu.csb", "enter"}}},
    };
    return table;
}

std::map<std::string, std::string> fieldsOf(const Follow& f) {
    const std::string ev = f.ev;
    if (ev == "effect") return {{"file", f.file}, {"loop", f.loop ? "true" : "false"}};
    if (ev == "anim")
        return {{"file", f.file}, {"name", f.name}, {"loop", f.loop ? "true" : "false"}};
    return {};
}

}  // namespace

TEST(BreakfastMaking, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    frames::Run run = levelplay::play(levelplay::readScript("level1.txt"));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    for (const auto& missing : run.all("missing"))  // the loading screen's pictures are not ours
        EXPECT_EQ(missing["name"].rfind("Adloading/", 0), 0u) << missing["name"];

    // The intro, timed from the end of the enter transition.
    const auto ready = run.first("ready", {{"screen", "GamePlaySceneBreakFastMaking"}});
    ASSERT_GE(ready.frame, 0);
    const int64_t r = ready.frame;
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/Breakfaststart.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/popup-come.mp3"}}, frameAfter(r, 3)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "PopUpCome"}}, frameAfter(r, 3)));
    EXPECT_TRUE(
        hasAt(run, "effect", {{"file", "sounds/breakfastmaking/popup.mp3"}}, frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kPopUp}, {"name", "lipAni"}, {"loop", "true"}},
                      frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "PopUpOut"}}, frameAfter(r, 9)));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/oilstr.mp3"}}, frameAfter(r, 10.3333)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni1"}, {"loop", "true"}},
                      frameAfter(r, 10.3333)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", "BreakFastGirl1.csb"}, {"name", "Breath"}},
                      frameAfter(r, 0.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", "BreakFastGirl1.csb"}, {"name", "EatBread"}},
                      frameAfter(r, 2.5)));

    // Every step in order, each followed by its sequence at its times.
    int64_t previous = r;
    for (const Step& step : steps()) {
        SCOPED_TRACE(step.anim);
        const auto started = run.all("anim", {{"file", step.file}, {"name", step.anim}});
        ASSERT_EQ(started.size(), 1u) << "the step ran " << started.size() << " times";
        const int64_t s = started.front().frame;
        EXPECT_GT(s, previous);
        previous = s;
        for (const Follow& f : step.follows)
            EXPECT_TRUE(hasAt(run, f.ev, fieldsOf(f), frameAfter(s, f.at)))
                << f.ev << " " << f.file << " " << f.name << " at +" << f.at << " s";
    }
}

// A fruit released off the hand pointer flies home and replays its own hint
// 0.3 s later; it stays armed, and dropped afterwards the chain goes on.
TEST(BreakfastMaking, FruitReleasedOffTargetReplaysItsHintAndCanStillBeDropped) {
    bool armedAfterRelease = false;
    frames::Run run = levelplay::play(
        levelplay::scriptUntil("level1.txt", "drag-node juiceBg/item4") +
            "echo release\ndrag-node juiceBg/item4 homeButton 4\nwait 0.5\n",
        {.atEnd = [&] {
            const PlayState state = levelplay::stateOf("GamePlaySceneBreakFastMaking");
            armedAfterRelease = levelplay::holds(state.armed, "juice3") && state.dragged.empty();
        }});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The mark shares the down's frame; four moves, then the release.
    const int64_t release = run.first("mark", {{"text", "release"}}).frame + 5;
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kJuice}, {"name", "itemAni3"}, {"loop", "true"}},
                      frameAfter(release, 0.3)));
    EXPECT_EQ(run.count("anim", {{"file", kJuice}, {"name", "itemDrop3"}}), 0u);
    EXPECT_TRUE(armedAfterRelease);

    frames::Run dropped = levelplay::play(
        levelplay::scriptUntil("level1.txt", "drag-node juiceBg/item4") +
        "drag-node juiceBg/item4 homeButton 4\nwait 0.5\ndrag-node juiceBg/item4 HandPointer\n"
        "wait 1.5\n");
    ASSERT_EQ(dropped.result.status, 0) << dropped.result.error;
    const auto drop = dropped.first("anim", {{"file", kJuice}, {"name", "itemDrop3"}});
    ASSERT_GE(drop.frame, 0);
    EXPECT_TRUE(hasAt(dropped, "anim", {{"file", kJuice}, {"name", "itemAni4"}, {"loop", "true"}},
                      frameAfter(drop.frame, 1)));
}

namespace {}  // namespace

// The hand pointer after every step of the playthrough (and during a drag):
// shown by the item offered next, hidden where the step hides it; the sister
// stands in the kitchen in the middle of her visit.
TEST(BreakfastMaking, HandPointerStandsByTheOfferedItemAfterEveryStep) {
    const std::string dir = testfolder::make();
    std::istringstream in(levelplay::readScript("level1.txt"));
    std::string line, script;
    int dumps = 0;
    bool onMap = true;  // the map's own wait (its touch hold) gets no dump
    auto dump = [&](const std::string& name) { script += "dump " + dir + "/" + name + ".json\n"; };
    while (std::getline(in, line)) {
        if (line.rfind("tap-node item3", 0) == 0) {
            // The oven: 6 s in, the sister has walked in and tastes.
            script += line + "\nwait 6\n";
            dump("girlIn");
            std::getline(in, line);  // its "wait 14"
            script += "wait 8\n";
            dump(std::to_string(dumps++));
            continue;
        }
        if (line.rfind("drag-node item5", 0) == 0) {
            // Slice 1 by hand: picked (hand shown), then dropped on the hand.
            script += "down 671 219\nmove 650 250\n";
            dump("dragging");
            script += "move 231 448\nup 231 448\n";
            continue;
        }
        script += line + "\n";
        if (line.rfind("tap-node btn1", 0) == 0) onMap = false;
        if (line.rfind("wait", 0) == 0 && !onMap) dump(std::to_string(dumps++));
    }
    frames::Run run = levelplay::play(script);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(dumps, 20);

    const Pose start = findInDump(dir + "/0.json", "HandPointer");
    ASSERT_TRUE(start.found);
    struct Want {
        bool visible;
        float x, y;
    };
    const Want want[] = {
        {false, start.x, start.y},  // oil offered
        {false, start.x, start.y},  // egg
        {true, start.x, start.y},   // oven: shown where it stands
        {true, 815, 437},           // bread
        {false, 231, 448},          // slice 1
        {false, 231, 448},          // slice 2 (hidden on the drop)
        {true, 125, 367},           // toaster
        {true, 231, 500},           // toast
        {false, 231, 500},          // milk
        {false, 231, 500},          // sugar
        {false, 683, 611},          // fruit 1 (moved, not shown)
        {false, 683, 611},          // fruit 2
        {false, 683, 611},          // fruit 3
        {false, 683, 611},          // fruit 4
        {false, 683, 611},          // fruit 5
        {true, 865, 435},           // blender
        {true, 704, 382},           // glass
        {false, 704, 382},          // eating
        {false, 704, 382},          // drinking
        {false, 704, 382},          // level-up popup
    };
    for (int i = 0; i < dumps; ++i) {
        SCOPED_TRACE("after wait " + std::to_string(i + 1));
        const Pose hand = findInDump(dir + "/" + std::to_string(i) + ".json", "HandPointer");
        ASSERT_TRUE(hand.found);
        EXPECT_EQ(hand.visible, want[i].visible);
        EXPECT_NEAR(hand.x, want[i].x, 1e-3);
        EXPECT_NEAR(hand.y, want[i].y, 1e-3);
    }
    const Pose dragging = findInDump(dir + "/dragging.json", "HandPointer");
    EXPECT_TRUE(dragging.visible);
    EXPECT_NEAR(dragging.x, 231, 1e-3);
    EXPECT_NEAR(dragging.y, 448, 1e-3);
    const Pose girl = findInDump(dir + "/girlIn.json", "Girl2");
    ASSERT_TRUE(girl.found);
    EXPECT_NEAR(girl.x, 125.68, 1e-3);
    EXPECT_NEAR(girl.y, 229.86, 1e-3);
    const Pose girlOut = findInDump(dir + "/3.json", "Girl2");
    EXPECT_NEAR(girlOut.x, -125.68, 1e-3);
    EXPECT_NEAR(girlOut.y, 229.86, 1e-3);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "SliceDropInMachine1"}}), 1u);
    EXPECT_EQ(run.count("anim", {{"file", "levelUpMenu.csb"}, {"name", "enter"}}), 1u);
}

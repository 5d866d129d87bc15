// The level skeleton, driven through level 1: leaving by home and next from the
// middle of a step, cancelled and repeated drags, touches on items that are not
// armed, and a seeded storm of random touches.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/app/settings_keys.h"
#include "game/levels/breakfast_making.h"
#include "game/levels/level_scene.h"
#include "game/menus/level_selection.h"
#include "level_play.h"

using levelplay::countFrom;
using levelplay::frameAfter;
using levelplay::hasAt;

namespace {

constexpr const char* kLevel = "GamePlaySceneBreakFastMaking";
constexpr const char* kMain = "BreakFastMaking.csb";
// From a fresh level 1: the oil is offered 10.33 s after the 0.5 s fade.
constexpr const char* kUntilOil = "wait 11.5\n";
// From the oil to the first slice being offered (the script's own steps).
const std::string& untilFirstSlice() {
    static const std::string text = [] {
        std::string s = levelplay::scriptUntil("level1.txt", "drag-node item5");
        return s.substr(s.find("wait 12"));  // the level is started directly
    }();
    return text;
}

levelplay::Setup atLevel(std::function<void()> atEnd = {}) {
    return {.start = kLevel, .seed = 1, .atEnd = std::move(atEnd)};
}

int armedCount(const GamePlaySceneBreakFastMaking& level) {
    auto n = [](const auto& flags) { return int(std::count(flags.begin(), flags.end(), true)); };
    return n(level.mainArmed) + n(level.juiceArmed) + n(level.eatingArmed);
}

}  // namespace

TEST(LevelSkeleton, HomeInTheMiddleOfAStepLeavesAtOnce) {
    engine::Vec2 hand, expectedHand;
    int stored = -1;
    frames::Run run = levelplay::play(
        std::string(kUntilOil) + "tap-node item1\nwait 1\ntap-node homeButton\nwait 4\n",
        atLevel([&] {
            stored = engine::runtime().settings.getInt(keys::kHandPointerPosition, -1);
            if (auto* sel = levelplay::runningLayer<GamePlaySceneSelection>()) {
                hand = sel->handPointer->position();
                expectedHand = sel->handPositions[GamePlaySceneSelection::handIndex(1)];
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;

    // The oil is pouring (looped) when home is touched.
    const auto working = run.first("anim", {{"file", kMain}, {"name", "ItemWorking1"}});
    ASSERT_GE(working.frame, 0);
    const auto leave = run.first("scene", {{"screen", "GamePlaySceneSelection"}});
    ASSERT_GT(leave.frame, working.frame);
    // Gate closed, effects stopped, click, hand position, all in the touch's frame.
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "touchState"}, {"value", "false"}}, leave.frame));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, leave.frame));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/selection.mp3"}}, leave.frame));
    EXPECT_TRUE(
        hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "1"}}, leave.frame));
    // The oil step's pending calls never run: no stop at +2 s, no egg offered.
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemAni2"}}), 0u);
    EXPECT_EQ(countFrom(run, "effects_stopped", {}, leave.frame + 1), 0u);
    EXPECT_EQ(countFrom(run, "effect", {{"file", "sounds/oil-drop.mp3"}}, leave.frame + 1), 0u);
    // The selection shows its hand at level 1's hint position.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(hand, expectedHand);
}

TEST(LevelSkeleton, NextDuringTheLastStepOpensNoPopupOverTheNextLevel) {
    std::string script = levelplay::scriptUntil("level1.txt", "wait 5 ");
    script = script.substr(script.find("wait 12"));
    // Next 0.4 s before the popup is due: the old scene still runs during the fade.
    frames::Run run = levelplay::play(script + "wait 4\ntap-node nextButton\nwait 3\n", atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_GE(run.first("anim", {{"file", "BreakFastEating.csb"}, {"name", "eat2"}}).frame, 0);
    EXPECT_EQ(run.count("anim", {{"file", "levelUpMenu.csb"}}), 0u);
    EXPECT_GE(run.first("scene", {{"screen", "GamePlaySceneKitchenCleaning"}}).frame, 0);
}

TEST(LevelSkeleton, NextDuringAnAnimationLeavesForLevelTwo) {
    frames::Run run = levelplay::play(
        std::string(kUntilOil) + "tap-node item1\nwait 2.7\ntap-node nextButton\nwait 3\n",
        atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto next = run.first("scene", {{"screen", "GamePlaySceneKitchenCleaning"}});
    ASSERT_GE(next.frame, 0);
    // Click first, then the click is cut with every effect, and the gate closes.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/selection.mp3"}}, next.frame));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, next.frame));
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "touchState"}, {"value", "false"}}, next.frame));
    // Level 1's pending steps end with the leaving (the egg was due during the fade).
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemAni2"}}), 0u);
}

TEST(LevelSkeleton, TouchesOnItemsThatAreNotArmedDoNothing) {
    // Everything is tapped during the intro (nothing armed yet), then the oil twice.
    std::string early;
    for (const char* path : {"item1", "item2", "item3", "item4", "item5", "item6", "item7", "item8",
                             "juiceBg/item1", "juiceBg/item8", "Item1", "Item2"})
        early += std::string("tap-node ") + path + "\n";
    frames::Run run = levelplay::play(
        "wait 1\n" + early + "wait 10\ntap-node item1\ntap-node item1\ntap-node item2\nwait 4\n",
        atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto oil = run.all("anim", {{"file", kMain}, {"name", "ItemWorking1"}});
    ASSERT_EQ(oil.size(), 1u);
    // Only the one accepted tap clicked; the egg was not armed yet when tapped.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/selection.mp3"}}), 1u);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemWorking2"}}), 0u);
    for (const char* anim : {"OvenWorking", "SliceMoveonPlate", "TosterMachineWorking"})
        EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", anim}}), 0u) << anim;
    EXPECT_EQ(run.count("anim", {{"file", "BreakFastJuice.csb"}}), 0u);
}

TEST(LevelSkeleton, CancelledDragFliesHomeAndTheSliceCanBeDraggedAgain) {
    engine::Vec2 slicePosition;
    bool armed = false, dragging = true, handShown = true;
    frames::Run run = levelplay::play(
        untilFirstSlice() +
            "echo cancel\n"
            "down 671 219\nmove 600 300\nmove 500 350\ncancel 500 350\nwait 1\n"
            "echo release-and-repick\n"
            "down 671 219\nmove 640 250\nup 640 250\nwait 0.1\ndown 655 235\nwait 0.5\nup 655 235\n"
            "wait 1\n",
        atLevel([&] {
            if (auto* level = levelplay::runningLayer<GamePlaySceneBreakFastMaking>()) {
                slicePosition = level->sceneRoot->child("item5")->position();
                armed = level->mainArmed[GamePlaySceneBreakFastMaking::kFirstSlice];
                dragging = level->sliceDragging[0];
                handShown = level->handPointer->visible();
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The mark's frame is the frame of the down; the cancel comes three frames later.
    const int64_t cancel = run.first("mark", {{"text", "cancel"}}).frame + 3;
    // Released off target: the hint loop replays 0.3 s after the cancel.
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni5"}, {"loop", "true"}},
                      frameAfter(cancel, 0.3)));
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "SliceDropInMachine1"}}), 0u);
    // Released and picked again within 0.3 s: the stale hint does not fire.
    const int64_t repick = run.first("mark", {{"text", "release-and-repick"}}).frame;
    EXPECT_EQ(countFrom(run, "anim", {{"file", kMain}, {"name", "ItemAni5"}}, repick + 1), 1u)
        << "only the final release replays the hint";
    EXPECT_FLOAT_EQ(slicePosition.x, 671.26f);
    EXPECT_FLOAT_EQ(slicePosition.y, 219.14f);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(dragging);
    EXPECT_FALSE(handShown);

    // And the slice still drops when dragged onto the hand.
    frames::Run again = levelplay::play(untilFirstSlice() +
                                            "down 671 219\nmove 500 350\ncancel 500 350\nwait 1\n"
                                            "drag-node item5 HandPointer\nwait 1.5\n",
                                        atLevel());
    ASSERT_EQ(again.result.status, 0) << again.result.error;
    EXPECT_EQ(again.count("anim", {{"file", kMain}, {"name", "SliceDropInMachine1"}}), 1u);
    EXPECT_EQ(again.count("anim", {{"file", kMain}, {"name", "ItemAni6"}}), 1u);
}

TEST(LevelSkeleton, TouchStormNeverBreaksTheLevel) {
    const std::string storm = levelplay::touchStorm(5000, 20240607, 90, 638);
    int armed = -1;
    frames::Run stormOnly = levelplay::play(
        "wait 1\n" + storm, atLevel([&] {
            if (auto* level = levelplay::runningLayer<GamePlaySceneBreakFastMaking>())
                armed = armedCount(*level);
        }));
    ASSERT_EQ(stormOnly.result.status, 0) << stormOnly.result.error;
    EXPECT_LE(armed, 1);
    EXPECT_LE(stormOnly.count("anim", {{"file", "levelUpMenu.csb"}, {"name", "enter"}}), 1u);
    EXPECT_EQ(stormOnly.count("scene"), 1u) << "the storm never left the level";

    // After the storm: home, the level's button again, and the playthrough finishes.
    frames::Run run = levelplay::play(
        "wait 1\n" + storm + "tap-node homeButton\nwait 1\ninclude level1.txt\n", atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto fresh = run.all("scene", {{"screen", kLevel}});
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(countFrom(run, "anim", {{"file", "levelUpMenu.csb"}, {"name", "enter"}},
                        fresh.back().frame),
              1u);
}

TEST(LevelSkeleton, MissingLevelContentIsReportedNeverACrash) {
    // A copy of the content without the level's own scene files.
    namespace fs = std::filesystem;
    const fs::path content = fs::path(frames::freshFolder()) / "content";
    fs::copy(MP_CONTENT_DIR, content, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(content / "scenes"))
        if (entry.path().filename().string().rfind("BreakFast", 0) == 0) fs::remove(entry.path());

    levelplay::Setup setup = atLevel();
    setup.resources = content.string();
    frames::Run run = levelplay::play(
        "wait 12\ndown 480 320\nmove 300 300\nup 300 300\ntap-node homeButton\nwait 1\n", setup);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_GE(run.count("missing", {{"kind", "file"}, {"name", "BreakFastMaking.csb"}}), 1u);
    EXPECT_GE(run.count("missing", {{"kind", "node"}, {"name", "item1"}}), 1u);
    // The buttons still work: home leads to the selection.
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
}

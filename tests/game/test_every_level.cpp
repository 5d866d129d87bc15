// What every level does alike, one table row per level: its QA playthrough
// ends as the level ends (the level-up popup with its number, or none) and
// leads on to the next screen, and a seeded touch storm neither leaves nor
// breaks the level, after which a fresh playthrough still ends the same way.
// What only one level has stays in that level's own test file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "level_play.h"
#include "level_steps.h"

using levelplay::countFrom;

namespace {

constexpr const char* kPopupFile = "levelUpMenu.csb";

struct LevelRow {
    int number;
    const char* screen;      // the level's class name
    const char* nextScreen;  // where its end leads: the popup's next, next (4, 5), the photo (10)
    int popup;               // the level-up popup's number; 0: the level has none
    bool photo;              // the playthrough hands one photo to the gallery (4, 5)
    // The storm: the script from the map into the level, where it touches
    // ("X0 Y0 X1 Y1" in design points), its seed, and how many items may still
    // be armed after it (-1: not checked).
    const char* stormStart;
    const char* stormArea;
    uint64_t stormSeed;
    int maxArmed;
    const char* stormEnd = "wait 2\n";  // after the storm, before its checks
    // An animation of the level's end that a storm may start once at the most.
    const char* onceFile = nullptr;
    const char* onceName = nullptr;
};

// Storm areas keep clear of each level's button bar.
constexpr const char* kLeftOfColumn = "2 2 860 638";
constexpr const char* kRightOfColumn = "100 2 958 638";
constexpr const char* kAboveBar = "2 90 958 638";
// Gestures in each level's storm (about 5,000 touch events).
constexpr int kStormGestures = 1250;

// clang-format off
const LevelRow kLevels[] = {
    {1, "GamePlaySceneBreakFastMaking", "GamePlaySceneKitchenCleaning", 1, false,
     "tap-node btn1\nwait 1.5\n", kAboveBar, 20240607, 1},
    {2, "GamePlaySceneKitchenCleaning", "GamePlaySceneTwinSpa", 2, false,
     "tap-node btn2\nwait 12.5\n", kLeftOfColumn, 2, 1},
    {3, "GamePlaySceneTwinSpa", "GamePlayScenceDressUp", 3, false,
     "tap-node btn3\nwait 8.5\n", "2 2 850 638", 3, 1},
    {4, "GamePlayScenceDressUp", "GamePlaySceneMakeUp", 0, true,
     "tap-node btn4\nwait 13\n", "2 100 958 640", 4, -1},
    {5, "GamePlaySceneMakeUp", "GamePlaySceneCarInside", 0, true,
     "tap-node btn5\nwait 8\n", kLeftOfColumn, 5, -1},
    {6, "GamePlaySceneCarInside", "GamePlaySceneShopping", 6, false,
     "tap-node btn6\nwait 12.5\n", kRightOfColumn, 6, -1},
    // Level 7's storm may finish the level: its popup then closes the gate.
    {7, "GamePlaySceneShopping", "GamePlayScenePicnic", 7, false,
     "tap-node btn7\nwait 16.5\n", "2 2 958 500", 7, -1,
     "wait 8\nset touchState bool true\n", "ShoppingScne.csb", "gridMove"},
    {8, "GamePlayScenePicnic", "GamePlayScenePainting", 8, false,
     "tap-node btn8\nwait 5\n", kRightOfColumn, 8, 1},
    {9, "GamePlayScenePainting", "GamePlaySceneBeachParty", 9, false,
     "tap-node btn9\nwait 6.2\n", kAboveBar, 9, -1},
    {10, "GamePlaySceneBeachParty", "GamePlaySceneSnapShot", 0, false,
     "tap-node btn10\nwait 4\n", kAboveBar, 10, -1, "wait 2\n", "levelUpMenuEnd.csb",
     "inComingGE"},
};
// clang-format on

std::string scriptOf(const LevelRow& row) {
    return levelplay::readScript("level" + std::to_string(row.number) + ".txt");
}

// The playthrough's end, appended to `before`: a dump of the scene, then the
// popup's next where the level has a popup (the other scripts end on their own).
std::string playthrough(const LevelRow& row, const std::string& dump) {
    return scriptOf(row) + "dump " + dump + "\n" + (row.popup ? "tap-node next\nwait 1\n" : "");
}

// The playthrough that starts after the mark `from` (or at the start) ended as
// the level ends and went on to the next screen once.
void expectPlaythroughEnd(const frames::Run& run, const LevelRow& row, const std::string& dump,
                          const std::string& from = "") {
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);
    const int64_t start = from.empty() ? 0 : run.first("mark", {{"text", from}}).frame;
    ASSERT_GE(start, 0);
    EXPECT_EQ(countFrom(run, "scene", {{"screen", row.screen}}, start), 1u);

    // The popup over the finished level, with the level's number, and only one.
    const auto numbers = levelplay::allInDump(dump, "levelNo");
    EXPECT_EQ(countFrom(run, "anim", {{"file", kPopupFile}, {"name", "enter"}}, start),
              row.popup ? 1u : 0u);
    if (row.popup) {
        ASSERT_EQ(numbers.size(), 1u);
        EXPECT_EQ(numbers[0].texture, "levelupNumebrs/" + std::to_string(row.popup) + ".png");
    } else {
        EXPECT_TRUE(numbers.empty());
    }

    // The photo of the camera levels reaches the gallery once.
    const char* savePhoto = "{\"calling_method_name\":\"savePhoto\"}";
    EXPECT_EQ(countFrom(run, "bridge_out", {{"json", savePhoto}}, start), row.photo ? 1u : 0u);

    // Then the next screen, once, and after the popup.
    const auto next = run.all("scene", {{"screen", row.nextScreen}});
    ASSERT_EQ(next.size(), 1u);
    EXPECT_GT(next[0].frame, start);
    if (row.popup) {
        EXPECT_GT(next[0].frame,
                  run.first("anim", {{"file", kPopupFile}, {"name", "enter"}}).frame);
    }
    EXPECT_GE(run.first("ready", {{"screen", row.nextScreen}}).frame, next[0].frame + 15);
}

class EveryLevel : public testing::TestWithParam<LevelRow> {};

}  // namespace

TEST_P(EveryLevel, PlaythroughEndsAsTheLevelEndsAndGoesOn) {
    const LevelRow& row = GetParam();
    const std::string dump = frames::freshFolder() + "/end.json";
    expectPlaythroughEnd(levelplay::play(playthrough(row, dump)), row, dump);
}

TEST_P(EveryLevel, TouchStormNeitherLeavesNorBreaksTheLevel) {
    const LevelRow& row = GetParam();
    const std::string stormed = row.stormStart + std::string("storm ") +
                                std::to_string(kStormGestures) + " " + row.stormArea + "\n" +
                                row.stormEnd;

    PlayState state;
    int popups = -1;
    levelplay::Setup setup = levelsteps::atEnd([&] {
        state = levelplay::stateOf(row.screen);
        popups = levelsteps::popupsOver(levelplay::runningLevel(row.screen));
    });
    setup.stormSeed = row.stormSeed;
    frames::Run run = levelplay::play(stormed, setup);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("scene"), 2u) << "the storm left the level";
    EXPECT_TRUE(state.dragged.empty()) << state.dragged.front();
    if (row.maxArmed >= 0) {
        EXPECT_LE(int(state.armed.size()), row.maxArmed);
    }
    EXPECT_LE(popups, row.popup ? 1 : 0);
    EXPECT_LE(run.count("anim", {{"file", kPopupFile}, {"name", "enter"}}), 1u);
    if (row.onceFile) {
        EXPECT_LE(run.count("anim", {{"file", row.onceFile}, {"name", row.onceName}}), 1u);
    }

    // The same storm, then home, the level's map button again and the whole playthrough.
    const std::string dump = frames::freshFolder() + "/end.json";
    expectPlaythroughEnd(levelplay::play(stormed + "tap-node homeButton\nwait 1\necho again\n" +
                                             playthrough(row, dump),
                                         {.stormSeed = row.stormSeed}),
                         row, dump, "again");
}

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel, testing::ValuesIn(kLevels),
                         [](const testing::TestParamInfo<LevelRow>& info) {
                             return "Level" + std::to_string(info.param.number);
                         });

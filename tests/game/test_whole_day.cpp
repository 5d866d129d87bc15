// The whole day in one run, as a player goes through it: launch, splash, main
// menu, play, then every level from the map's first button on, each entered
// from the previous level's popup or next button, up to level 10's photo and
// back to the main menu from the photo screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "level_play.h"
#include "tests/temp_folder.h"

namespace {

// A level's playthrough without its map button (the level is entered from the
// previous one).
std::string afterMapButton(const std::string& name) {
    const std::string text = levelplay::readScript(name);
    const size_t tap = text.find("\ntap-node btn");
    return text.substr(text.find('\n', tap + 1) + 1);
}

// The day's script: launch to the map, every level in turn, the photo screen
// and back to the main menu.
std::string wholeDay() {
    const std::string popupNext = "tap-node next\n";
    std::string script = "wait 7.5\ntap-node Play\nwait 2.5\n";  // launch to the map
    script += levelplay::readScript("level1.txt") + popupNext;
    script += afterMapButton("level2.txt") + popupNext;
    script += afterMapButton("level3.txt") + popupNext;
    script += afterMapButton("level4.txt");  // ends with its next button
    script += afterMapButton("level5.txt");  // likewise
    script += afterMapButton("level6.txt") + popupNext;
    script += afterMapButton("level7.txt") + popupNext;
    script += afterMapButton("level8.txt") + popupNext;
    script += afterMapButton("level9.txt") + popupNext;
    script += afterMapButton("level10.txt");  // ends on the photo screen
    script += "wait 1\ntap-node homeItem\nwait 1\n";
    return script;
}

struct Day {
    frames::Run run;
    std::string writable;
};

// The day played from `resources` ("" = the build's content folder).
Day playDay(const std::string& resources) {
    Day day{{}, testfolder::make("mp_day")};
    day.run = frames::play(wholeDay(), {.writable = day.writable, .resources = resources});
    return day;
}

// The journal with the run's writable folder (in the photo's path) named alike.
std::vector<std::string> journalOf(const Day& day) {
    std::vector<std::string> lines = day.run.result.journal;
    for (std::string& line : lines)
        for (size_t at; (at = line.find(day.writable)) != std::string::npos;)
            line.replace(at, day.writable.size(), "WRITABLE");
    return lines;
}

// The folder's day, played once for the tests that look at it.
const Day& folderDay() {
    static const Day day = playDay("");
    return day;
}

}  // namespace

TEST(WholeDay, EveryScreenAndLevelFollowsTheLastFromLaunchToThePhoto) {
    const frames::Run& run = folderDay().run;
    ASSERT_EQ(run.result.status, 0) << run.result.error;

    std::vector<std::string> screens;
    for (const auto& e : run.all("scene")) screens.push_back(e["screen"]);
    EXPECT_EQ(screens, (std::vector<std::string>{
                           "Policy", "Splash", "MainMenu", "GamePlaySceneSelection",
                           "GamePlaySceneBreakFastMaking", "GamePlaySceneKitchenCleaning",
                           "GamePlaySceneTwinSpa", "GamePlayScenceDressUp", "GamePlaySceneMakeUp",
                           "GamePlaySceneCarInside", "GamePlaySceneShopping", "GamePlayScenePicnic",
                           "GamePlayScenePainting", "GamePlaySceneBeachParty",
                           "GamePlaySceneSnapShot", "MainMenu"}));
    // Popups for the seven levels that end with one; photos for the two that
    // hand them to the gallery; nothing the game asked for was missing.
    EXPECT_EQ(run.count("anim", {{"file", "levelUpMenu.csb"}, {"name", "enter"}}), 7u);
    EXPECT_EQ(run.count("bridge_out", {{"json", "{\"calling_method_name\":\"savePhoto\"}"}}), 2u);
    EXPECT_EQ(run.count("capture", {{"ok", "true"}}), 3u);
    EXPECT_EQ(run.count("missing"), 0u);
    EXPECT_FALSE(run.logged("scene change refused: transition running"));
    // The content's loudness leaves the mix headroom: the music, voices and
    // effects of the whole day sum without a clipped sample.
    EXPECT_EQ(run.result.saturatedSamples, 0u);
}

// The same day from the APK-shaped pack the build writes: every event alike.
TEST(WholeDay, PlaysFromTheContentPackAsFromTheFolder) {
    const Day& folder = folderDay();
    ASSERT_EQ(folder.run.result.status, 0) << folder.run.result.error;
    const Day pack = playDay(MP_CONTENT_PACK);
    ASSERT_EQ(pack.run.result.status, 0) << pack.run.result.error;
    const std::vector<std::string> a = journalOf(folder), b = journalOf(pack);
    EXPECT_GT(b.size(), 1500u);
    auto firstDifference = [&] {
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) return a[i] + "\n" + b[i];
        return std::string("(one journal is longer)");
    };
    EXPECT_TRUE(a == b) << "the journals differ, first at:\n" << firstDifference();
}

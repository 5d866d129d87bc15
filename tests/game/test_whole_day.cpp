// The whole day in one run, as a player goes through it: launch, splash, main
// menu, play, then every level from the map's first button on, each entered
// from the previous level's popup or next button, up to level 10's photo and
// back to the main menu from the photo screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "level_play.h"

namespace {

// A level's playthrough without its map button (the level is entered from the
// previous one).
std::string afterMapButton(const std::string& name) {
    const std::string text = levelplay::readScript(name);
    const size_t tap = text.find("\ntap-node btn");
    return text.substr(text.find('\n', tap + 1) + 1);
}

}  // namespace

TEST(WholeDay, EveryScreenAndLevelFollowsTheLastFromLaunchToThePhoto) {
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

    const frames::Run run = levelplay::play(script, {.start = ""});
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
}

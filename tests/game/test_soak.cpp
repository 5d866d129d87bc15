// The whole day by its QA scripts, chained with `include`, and storms over
// every screen: touches (the host's `storm`), trips to the background and
// bridge messages. After a storm in a level, home and the
// level's playthrough still finish; after a storm on a menu, the menu still
// leads on to the level selection. MP_STORM_GESTURES sets the storm size
// (default 1,000; scripts/soak runs 5,000).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "level_play.h"

namespace {

struct Played {
    frames::Run run;
    int tries = 0;
};

// Plays `script` from `start`. Should a storm still end the game (a "yes" in
// an exit dialog), the journaled `exit` is an allowed end: the run starts again
// with the next storm seed.
Played play(const std::string& script, const std::string& start) {
    Played p;
    for (uint64_t stormSeed = 1; stormSeed <= 5; ++stormSeed) {
        HostOptions o;
        o.headless = true;
        o.quiet = true;
        o.promoServer = promo_test::noServerBase();
        o.netTimeout = 1;
        o.javaSide = "none";
        o.startScreen = start;
        o.stormSeed = stormSeed;
        o.writable = frames::freshFolder();
        o.scriptFile = levelplay::scriptPath("soak_test.txt");  // base of `include`
        p.run.result = runScript(script, o);
        p.run.events = frames::parse(p.run.result.journal);
        std::filesystem::remove_all(o.writable);
        ++p.tries;
        if (p.run.count("exit") == 0) break;
    }
    return p;
}

int stormGestures() {
    const char* env = std::getenv("MP_STORM_GESTURES");
    return env ? std::max(1, std::atoi(env)) : 1000;
}

// `gestures` storm gestures inside the area, in chunks of 25, each chunk
// followed now and then by a trip to the background or a bridge message (the
// banner's height, an interstitial closed, a broken message). Back keys stay
// out: they open the exit dialogs, whose "yes" a storm would soon tap.
std::string mixedStorm(int gestures, const std::string& area, uint32_t seed) {
    static const char* const kMessages[] = {
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"adSize":"120"}})",
        R"({"calling_method_name":"onCloseReturn"})",
        R"({"calling_method_name":"returnFromAD","calling_method_params":{"ok":true}})",
        R"({"calling_method_name":)",
    };
    std::mt19937 random(seed);
    std::string out;
    for (int done = 0; done < gestures; done += 25) {
        out += "storm " + std::to_string(std::min(25, gestures - done)) + " " + area + "\n";
        switch (random() % 3) {
            case 0:
                out += "background\nwait 0.3\nforeground\n";
                break;
            case 1:
                out += std::string("bridge ") + kMessages[random() % 4] + "\n";
                break;
            default:
                break;
        }
    }
    return out + "wait 2\necho stormed\n";
}

// Missing content other than the photo (the photo screen is started without one).
size_t missing(const frames::Run& run) {
    size_t n = 0;
    for (const auto& e : run.all("missing"))
        n += e["name"].find("GalleryImageName") == std::string::npos;
    return n;
}

int64_t stormedAt(const frames::Run& run) {
    return run.first("mark", {{"text", "stormed"}}).frame;
}

struct LevelStorm {
    int level;
    double intro;      // seconds from the map button to the storm
    const char* area;  // clear of the level's buttons
    // What ends the playthrough: the popup, or the scene that follows.
    const char* endScene;
};

const LevelStorm kLevels[] = {
    {1, 12, "2 90 958 638", nullptr},
    {2, 12.5, "2 2 860 638", nullptr},
    {3, 8.5, "2 2 850 638", nullptr},
    {4, 13, "2 100 958 640", "GamePlaySceneMakeUp"},
    {5, 8, "2 2 860 638", "GamePlaySceneCarInside"},
    {6, 12.5, "100 2 958 638", nullptr},
    {7, 16.5, "2 2 958 500", nullptr},
    {8, 5, "100 2 958 638", nullptr},
    {9, 6.2, "2 90 958 638", nullptr},
    {10, 4, "2 90 958 638", "GamePlaySceneSnapShot"},
};

class LevelStormTest : public ::testing::TestWithParam<LevelStorm> {};

}  // namespace

TEST(Soak, DayByItsQaScriptsEndsOnTheMainMenu) {
    const Played p = play("wait 7.5\ninclude day.txt\necho day\n", "");
    const frames::Run& run = p.run;
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(missing(run), 0u);
    EXPECT_EQ(run.count("anim", {{"file", "levelUpMenu.csb"}, {"name", "enter"}}), 7u);
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSnapShot"}}), 1u);
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 10u);
    const auto scenes = run.all("scene");
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back()["screen"], "MainMenu");
    EXPECT_LT(scenes.back().frame, run.first("mark", {{"text", "day"}}).frame);
}

TEST_P(LevelStormTest, HomeAndThePlaythroughStillFinish) {
    const LevelStorm& c = GetParam();
    const std::string n = std::to_string(c.level);
    const Played p = play("tap-node btn" + n + "\nwait " + std::to_string(c.intro) + "\n" +
                              mixedStorm(stormGestures(), c.area, uint32_t(c.level)) +
                              "tap-node homeButton\nwait 1.5\ninclude level" + n + ".txt\n",
                          "GamePlaySceneSelection");
    const frames::Run& run = p.run;
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t after = stormedAt(run);
    ASSERT_GT(after, 0);
    EXPECT_EQ(levelplay::countFrom(run, "scene", {{"screen", "GamePlaySceneSelection"}}, after),
              1u);
    if (c.endScene)
        EXPECT_EQ(levelplay::countFrom(run, "scene", {{"screen", c.endScene}}, after), 1u);
    else
        EXPECT_EQ(levelplay::countFrom(run, "anim",
                                       {{"file", "levelUpMenu.csb"}, {"name", "enter"}}, after),
                  1u);
    EXPECT_EQ(missing(run), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, LevelStormTest, ::testing::ValuesIn(kLevels),
                         [](const auto& info) {
                             return "Level" + std::to_string(info.param.level);
                         });

// The menus: the launch (first-start scene, splash, main menu) stormed clear
// of Play, the level selection clear of its buttons, the photo screen clear of
// its own; each then still leads on to the level selection and a level.
TEST(Soak, MenusStillLeadOnToTheLevelSelectionAfterAStorm) {
    const struct {
        const char* name;
        const char* start;
        const char* area;
        const char* after;
    } cases[] = {
        {"launch", "", "0 215 960 640", "tap-node Play\nwait 1.5\n"},
        {"selection", "GamePlaySceneSelection", "120 0 300 360", ""},
        {"photo", "GamePlaySceneSnapShot", "170 0 960 640",
         "tap-node homeItem\nwait 1.5\ntap-node Play\nwait 1.5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Played p = play(
            mixedStorm(stormGestures(), c.area, 77) + c.after + "wait 3\ntap-node btn1\nwait 1.5\n",
            c.start);
        const frames::Run& run = p.run;
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        const int64_t after = stormedAt(run);
        ASSERT_GT(after, 0);
        const auto scenes = run.all("scene");
        ASSERT_GE(scenes.size(), 2u);
        EXPECT_EQ(scenes.back()["screen"], "GamePlaySceneBreakFastMaking");
        if (std::string(c.name) != "selection") {
            EXPECT_EQ(scenes[scenes.size() - 2]["screen"], "GamePlaySceneSelection");
            EXPECT_GT(scenes[scenes.size() - 2].frame, after);
        }
        EXPECT_EQ(missing(run), 0u);
    }
}

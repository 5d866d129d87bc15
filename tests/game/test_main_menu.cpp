// The main menu: entered steps, idle cycle, more-fun, play, the sound button
// and the touch gate, driven through the headless host.
#include <gtest/gtest.h>

#include <set>

#include "engine/runtime.h"
#include "engine/scene/menu.h"
#include "frame_journal.h"
#include "game/framework/settings_keys.h"
#include "game/menus/main_menu.h"

using frames::play;

namespace {

// The menu is found by type among the direct children of the running scene, as the stage hands out
// a plain engine::Scene. The result is null when no scene runs or when the running one holds no
// MainMenu, for example after the change to the level selection.
MainMenu* runningMenu() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* menu = dynamic_cast<MainMenu*>(child.get())) return menu;
    return nullptr;
}

}  // namespace

TEST(MainMenu, EnteredStepsInOrderThenWelcomeAndButtons) {
    frames::Run run = play("wait 1.5\n", {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto scene = run.first("scene", {{"screen", "MainMenu"}});
    ASSERT_EQ(scene.frame, 0);

    // From the scene event on: the entered steps, in their order.
    std::vector<std::string> steps;
    // Set by the scene event itself, so settings and bridge calls that the launch wrote before the
    // menu appeared stay out of the list. The frame test then cuts off whatever follows frame 0.
    bool after = false;
    for (const auto& e : run.events) {
        if (e.ev == "scene") after = true;
        if (!after || e.frame != 0) continue;
        // Each kind of event becomes one line of text, so a single vector comparison checks order,
        // values and repeats together. A music event counts when it starts a track; volume changes
        // are skipped.
        if (e.ev == "music" && e["op"] == "play") steps.push_back("music " + e["file"]);
        if (e.ev == "setting") steps.push_back(e["key"] + "=" + e["value"]);
        if (e.ev == "bridge_out") steps.push_back(e["json"]);
        if (e.ev == "effect") steps.push_back("effect " + e["file"]);
    }
    // The promotion panel is made between "bannerAllowed" and "isAdShowing": its
    // constructor opens the touch gate, it closes it, and its exit dialog (built
    // at once without an exit picture) opens it again.
    const std::vector<std::string> expected = {"music sounds/bg.mp3",
                                               "bannerAllowed=true",
                                               "touchState=true",
                                               "isAdShowing=false",
                                               "touchState=false",
                                               "touchState=true",
                                               "isAdShowing=false",
                                               "isAdShowing=false",
                                               "isOnMain=true",
                                               R"({"calling_method_name":"hideAd"})",
                                               "effect sounds/welcome.mp3"};
    EXPECT_EQ(steps, expected);

    // The car drives at once; play, more-fun and title loop 1 s after ready.
    EXPECT_LE(run.first("anim", {{"name", "CarANi"}}).frame, 0);
    EXPECT_EQ(run.first("anim", {{"name", "CarANi"}})["loop"], "true");
    for (const char* name : {"playAni", "moreAni", "TitleAni"}) {
        // The journal counts 30 frames to the second, so 1 s after a ready at frame 0 is frame 30.
        EXPECT_EQ(run.first("anim", {{"name", name}}).frame, 30) << name;
        EXPECT_EQ(run.first("anim", {{"name", name}})["loop"], "true") << name;
    }
    EXPECT_EQ(run.count("setting", {{"key", "HandPointerPosition"}, {"value", "0"}}), 1u);
}

TEST(MainMenu, IdleCycleRepeatsEvery23Point67Seconds) {
    frames::Run run = play("wait 50\n", {.start = "MainMenu", .seed = 7});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // This local name hides the namespace only for plain uses. In frames::Event below, the lookup
    // before :: considers just namespaces, types and templates, so it still finds the namespace.
    auto frames = [&](const char* name) {
        std::vector<int64_t> out;
        // The node filter is needed because "Breath" plays on girl2 as well, which would put a
        // second set of frames into the list.
        for (const auto& e : run.all("anim", {{"name", name}, {"node", "girl1"}}))
            out.push_back(e.frame);
        return out;
    };
    // One cycle is 710 frames, and 710 / 30 = 23.67 s: 15 + 710 = 725, and 725 + 710 = 1435. The
    // 50 s run ends near frame 1500, just late enough for the third "PaintinAni" at 1495.
    EXPECT_EQ(frames("Breath"), (std::vector<int64_t>{15, 725, 1435}));
    EXPECT_EQ(frames("PaintinAni"), (std::vector<int64_t>{75, 785, 1495}));
    // Two entries and not three, as the next would come at 1225 + 710 = 1935, after the run has
    // ended.
    EXPECT_EQ(frames("waterThorw"), (std::vector<int64_t>{515, 1225}));
    EXPECT_EQ(run.count("anim", {{"name", "Breath"}, {"node", "girl2"}}), 3u);

    // 1.5 s after "waterThorw", one of the three expression sounds.
    std::vector<frames::Event> expressions;
    for (const auto& e : run.all("effect"))
        if (e["file"].rfind("sounds/expressions/", 0) == 0) expressions.push_back(e);
    ASSERT_EQ(expressions.size(), 2u);
    // 1.5 s is 45 frames: 515 + 45 = 560 and 1225 + 45 = 1270.
    EXPECT_EQ(expressions[0].frame, 560);
    EXPECT_EQ(expressions[1].frame, 1270);
}

TEST(MainMenu, ExpressionSoundFollowsTheSeed) {
    // Gives the first expression sound of a fresh run. 19 s is 570 frames, just past frame 560
    // where that sound is due, so a shorter wait would find nothing.
    auto picks = [](uint64_t seed) {
        frames::Run run = play("wait 19\n", {.start = "MainMenu", .seed = seed});
        for (const auto& e : run.all("effect"))
            if (e["file"].rfind("sounds/expressions/", 0) == 0) return e["file"];
        return std::string();
    };
    // Two separate runs with one seed must agree, so the choice may depend on the seed but not on
    // anything left over from an earlier run.
    EXPECT_EQ(picks(3), picks(3));
    std::set<std::string> seen;
    // Twelve seeds have to reach all three files between them. The comparison of whole sets also
    // fails on a file outside the three, or on a run that played none.
    for (uint64_t seed = 1; seed <= 12; ++seed) seen.insert(picks(seed));
    EXPECT_EQ(seen, (std::set<std::string>{"sounds/expressions/0.mp3", "sounds/expressions/1.mp3",
                                           "sounds/expressions/2.mp3"}));
}

TEST(MainMenu, PlaySequenceAndOneSceneChangeForRapidTaps) {
    frames::Run run = play(
        "wait 1\n"
        "tap-node Play\n"
        "tap-node Play\n"
        "tap-node Play\n"
        "wait 2\n",
        {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;

    // The promotion panel's own closing of the gate (frame 0) is not the touch's.
    std::vector<frames::Event> closings;
    for (const auto& e : run.all("setting", {{"key", "touchState"}, {"value", "false"}}))
        if (e.frame > 0) closings.push_back(e);
    // Stops the test here if no closing was found, since front() on an empty vector is undefined.
    ASSERT_FALSE(closings.empty());
    const auto gateClosed = closings.front();
    // The first tap follows a wait of 1 s, so the closing it causes cannot come before frame 30.
    // That frame is the zero point for the checks below.
    ASSERT_GE(gateClosed.frame, 30);
    const int64_t touch = gateClosed.frame;
    EXPECT_EQ(run.first("effect", {{"file", "sounds/selection.mp3"}}).frame, touch);
    EXPECT_EQ(run.count("effect", {{"file", "sounds/selection.mp3"}}), 1u);

    // One second later: banner request, "isOnMain" false, "showAd", the fade.
    EXPECT_EQ(run.first("setting", {{"key", "isOnMain"}, {"value", "false"}}).frame, touch + 30);
    EXPECT_EQ(run.first("bridge_out", {{"json", R"({"calling_method_name":"showAd"})"}}).frame,
              touch + 30);
    const auto next = run.first("scene", {{"screen", "GamePlaySceneSelection"}});
    EXPECT_EQ(next.frame, touch + 30);
    EXPECT_EQ(next["fade"], "0.5");
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
    // Closed once by the touch; the level selection's exit dialog closes it again.
    size_t beforeSelection = 0;
    // The comparison adds 1 for each closing before the scene change and 0 for the others. Three
    // taps must give 1, as the gate closed by the first keeps out the other two.
    for (const auto& e : closings) beforeSelection += e.frame < next.frame;
    EXPECT_EQ(beforeSelection, 1u);
}

TEST(MainMenu, PlayRemovesEveryListenerAtOnce) {
    size_t before = 0, after = 0;
    play("wait 1\n", {.start = "MainMenu",
                      .atEnd = [&] { before = engine::runtime().dispatcher.listenerCount(); }});
    // 0.3 s is about 9 frames, well short of the 30 after which the scene changes. The menu is
    // therefore still running when the listeners are counted, and the zero is not the work of a
    // scene change.
    play("wait 1\ntap-node Play\nwait 0.3\n",
         {.start = "MainMenu",
          .atEnd = [&] { after = engine::runtime().dispatcher.listenerCount(); }});
    // Without this check the zero below would prove nothing, as a menu that had registered no
    // listener would pass too.
    EXPECT_GT(before, 0u);
    EXPECT_EQ(after, 0u);
}

TEST(MainMenu, MoreFunOpensTheStoreAndStays) {
    frames::Run run = play("wait 1\ntap-node moreFun\nwait 1\n", {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(run.count("url"), 1u);
    EXPECT_EQ(run.first("url")["url"], "market://search?q=pub:zumkits+Studio");
    EXPECT_EQ(run.first("effect", {{"file", "sounds/selection.mp3"}}).frame,
              run.first("url").frame);
    // The one scene event is the menu's own entry, so opening the link changed no screen.
    EXPECT_EQ(run.count("scene"), 1u);
    // Only the promotion panel's closing when the menu came, none by the link.
    size_t closings = 0;
    for (const auto& e : run.all("setting", {{"key", "touchState"}, {"value", "false"}}))
        closings += e.frame > 0;
    EXPECT_EQ(closings, 0u);
}

TEST(MainMenu, SoundButtonTwoPressesRestoreEverything) {
    std::string pictureAfterOne, pictureAfterTwo;
    frames::Run one = play("wait 1\ntap-node soundItem\n",
                           {.start = "MainMenu", .atEnd = [&] {
                                // The picture is read in atEnd, while the menu is still the
                                // running scene. The settings and music are checked later from the
                                // journal.
                                pictureAfterOne = runningMenu()->soundItem->textureFile();
                            }});
    frames::Run two = play("wait 1\ntap-node soundItem\ntap-node soundItem\n",
                           {.start = "MainMenu", .atEnd = [&] {
                                pictureAfterTwo = runningMenu()->soundItem->textureFile();
                            }});
    ASSERT_EQ(one.result.status, 0) << one.result.error;
    ASSERT_EQ(two.result.status, 0) << two.result.error;

    EXPECT_EQ(one.count("setting", {{"key", "soundState"}, {"value", "false"}}), 1u);
    // The last volume event is the one that counts, as entering the menu may log others before the
    // press.
    EXPECT_EQ(one.all("music", {{"op", "volume"}}).back()["volume"], "0");
    EXPECT_EQ(pictureAfterOne, "soundOff.png");

    const auto writes = two.all("setting", {{"key", "soundState"}});
    // Guards the access to the last two writes. They are taken from the end because the launch
    // writes soundState too, before any press.
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2]["value"], "false");
    EXPECT_EQ(writes.back()["value"], "true");
    EXPECT_EQ(two.all("music", {{"op", "volume"}}).back()["volume"], "1");
    EXPECT_EQ(pictureAfterTwo, "soundOn.png");
    // The track kept running at volume 0: no stop, no second start.
    EXPECT_EQ(two.count("music", {{"op", "stop"}}), 0u);
    EXPECT_EQ(two.count("music", {{"op", "play"}}), 1u);
}

TEST(MainMenu, ClosedGateIgnoresPlayAndSoundButton) {
    // The script closes the gate itself through the setting, with no touch involved. The closing
    // wait of 2 s is longer than the 1 s that play takes to change the scene, so a tap that got
    // through would show.
    frames::Run run =
        play("wait 1\nset touchState bool false\ntap-node soundItem\ntap-node Play\nwait 2\n",
             {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("setting", {{"key", "soundState"}}), 1u);  // only the launch value
    EXPECT_EQ(run.count("effect", {{"file", "sounds/selection.mp3"}}), 0u);
    EXPECT_EQ(run.count("scene"), 1u);
}

TEST(MainMenu, SoundOffAtEntryStartsNoMusic) {
    // Started on a screen after a press turned the music off; the next menu stays silent.
    frames::Run run =
        play("wait 1\ntap-node soundItem\ntap-node Play\nwait 2\ntap-node homeButton\nwait 1\n",
             {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Makes sure that the way over the level selection and back did reach a second menu; otherwise
    // the single start of the music would say nothing about it.
    ASSERT_EQ(run.count("scene", {{"screen", "MainMenu"}}), 2u);
    // The one start belongs to the first menu, entered with the sound on. A second would mean that
    // the new menu ignored the stored soundState.
    EXPECT_EQ(run.count("music", {{"op", "play"}}), 1u);
}

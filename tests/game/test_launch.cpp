// The launch chain: start-up writes, the first-start scene, the splash and the
// change to the main menu, plus the shell rules every screen shares.
#include <gtest/gtest.h>

#include <utility>

#include "engine/runtime.h"
#include "frame_journal.h"
#include "game/framework/settings_keys.h"

using frames::play;

namespace {

// The pairs keep the journal's order, repeats included, so a caller can compare them with an exact
// list. The frame limit is inclusive: writes made in the same frame as the scene still count.
std::vector<std::pair<std::string, std::string>> settingWrites(const frames::Run& run,
                                                               int64_t beforeFrame) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : run.all("setting"))
        if (e.frame <= beforeFrame) out.emplace_back(e["key"], e["value"]);
    return out;
}

}  // namespace

// Only the launch itself is under test, so the script does nothing but let time pass. The second
// is enough for Policy, its 0.4 s and the whole fade to the splash.
TEST(Launch, StartUpWritesThenPolicyRunsAsFirstScene) {
    frames::Run run = play("wait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;

    const auto policy = run.first("scene", {{"screen", "Policy"}});
    // Every later check is an offset from this frame, so the test stops here if the scene never
    // came.
    ASSERT_GE(policy.frame, 0);
    EXPECT_EQ(policy["fade"], "0");
    // With a fade of 0 there is nothing to wait for: entered and ready fall in the scene's own
    // frame. The splash below shows the other case.
    EXPECT_EQ(run.first("entered", {{"screen", "Policy"}}).frame, policy.frame);
    EXPECT_EQ(run.first("ready", {{"screen", "Policy"}}).frame, policy.frame);

    // The gate opened by the base constructor, Policy's ten writes, then "isAdLoaded".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"touchState", "true"},  {"scaleY", "false"},
        {"adData", "0"},         {"soundState", "true"},
        {"effectState", "true"}, {"firstStart", "true"},
        {"touchState", "true"},  {"bannerAllowed", "false"},
        {"useCase", "2"},        {"load", "5"},
        {"show", "1"},           {"isAdLoaded", "false"}};
    // The whole list is compared, so a missing, extra or reordered write fails. That is why
    // touchState stands in it twice.
    EXPECT_EQ(settingWrites(run, policy.frame), expected);

    // Every write of the launch comes before the scene event.
    size_t sceneIndex = 0, lastWrite = 0;
    // Frame numbers can't settle this order, since the writes may share the scene's frame. The
    // position in the journal does.
    for (size_t i = 0; i < run.events.size(); ++i) {
        // Zero doubles as "no scene seen yet", which keeps the first scene and ignores the splash
        // that follows.
        if (run.events[i].ev == "scene" && sceneIndex == 0) sceneIndex = i;
        if (run.events[i].ev == "setting" && run.events[i]["key"] == "isAdLoaded") lastWrite = i;
    }
    // If no scene was found its index stays 0, and no unsigned index is less than that, so the
    // check fails.
    EXPECT_LT(lastWrite, sceneIndex);

    // 0.4 s after Policy is ready, the 0.5 s fade to the splash.
    const auto splash = run.first("scene", {{"screen", "Splash"}});
    // The journal runs at 30 frames a second: 0.4 s is 12 frames.
    EXPECT_EQ(splash.frame, policy.frame + 12);
    EXPECT_EQ(splash["fade"], "0.5");
    EXPECT_EQ(run.first("entered", {{"screen", "Splash"}}).frame, splash.frame);
    // Entered comes when the fade starts and ready when it is over, 0.5 s or 15 frames later.
    EXPECT_EQ(run.first("ready", {{"screen", "Splash"}}).frame, splash.frame + 15);
}

// Two launches share one folder. The first leaves both settings at the opposite of what a launch
// should write, so the second has to overwrite them to pass.
TEST(Launch, IsAdLoadedIsFalseAfterEveryLaunch) {
    const std::string folder = testfolder::make();
    play("set isAdLoaded bool true\nset soundState bool false\n", {.writable = folder});
    // The starting values and the defaults given to getBool are all the wrong answers, so a
    // missing key can't pass by accident.
    bool adLoaded = true, sound = false;
    play("wait 0.1\n", {.writable = folder, .atEnd = [&] {
                            adLoaded = engine::runtime().settings.getBool(keys::kIsAdLoaded, true);
                            sound = engine::runtime().settings.getBool(keys::kSoundState, false);
                        }});
    EXPECT_FALSE(adLoaded);
    EXPECT_TRUE(sound);  // music is on again at every launch
}

TEST(Launch, SplashWritesTimingsAndMainMenuAboutSixSecondsLater) {
    std::map<std::string, std::string> stored;
    frames::Run run = play(
        "wait 8\n", {.atEnd = [&] {
            // The store is read at the end of the run, to show that the values written with the
            // splash are still there once the main menu has come. The empty default makes an
            // absent key differ from "NULL".
            auto& s = engine::runtime().settings;
            for (const char* key : {keys::kRulesMetaResponce, keys::kRulesExitMetaResponce,
                                    keys::kExitImagePath, keys::kAdImagePath, keys::kNewImagePath})
                stored[key] = s.getString(key, "");
        }});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto splash = run.first("scene", {{"screen", "Splash"}});
    ASSERT_GE(splash.frame, 0);

    // The nine promotion writes, in order, in the frame the splash is built.
    const std::vector<std::pair<std::string, std::string>> nine = {
        {"rulesMetaResponce", "NULL"},
        {"rulesExitMetaResponce", "NULL"},
        {"exitImagePath", "NULL"},
        {"adImagePath", "NULL"},
        {"newImagePath", "NULL"},
        {"laodingImages", "true"},
        {"downloadAdImageComplete", "false"},
        {"downloadExitImageComplete", "false"},
        {"downloadThumbImageComplete", "false"}};
    std::vector<std::pair<std::string, std::string>> written;
    // touchState is left out because the gate is written in this frame too and is not one of the
    // promotion values.
    for (const auto& e : run.all("setting"))
        if (e.frame == splash.frame && e["key"] != "touchState")
            written.emplace_back(e["key"], e["value"]);
    EXPECT_EQ(written, nine);

    // Logo at ready, jingle 1 s later, the timer at 5 s, the main menu 1 s after that.
    const int64_t ready = run.first("ready", {{"screen", "Splash"}}).frame;
    EXPECT_EQ(run.first("anim", {{"name", "timeLineSN"}}).frame, ready);
    EXPECT_EQ(run.first("effect", {{"file", "allPubSounds/zumkit.mp3"}}).frame, ready + 30);
    EXPECT_EQ(run.first("log", {{"text", "load next scene crash"}}).frame, splash.frame + 150);
    EXPECT_EQ(run.count("log", {{"text", "load next scene crash"}}), 1u);
    const auto menu = run.first("scene", {{"screen", "MainMenu"}});
    EXPECT_EQ(menu.frame, splash.frame + 180);
    EXPECT_EQ(menu["fade"], "0.5");
    EXPECT_EQ(run.count("scene", {{"screen", "MainMenu"}}), 1u);
    for (const auto& [key, value] : stored) EXPECT_EQ(value, "NULL") << key;
}

TEST(Launch, TouchesDuringPolicyAndFadesChangeNothing) {
    // Taps during Policy's 0.4 s and during the fade to the splash.
    frames::Run run = play("tap 480 320\nwait 0.3\ntap 480 320\ntap 200 200\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("scene"), 2u);  // Policy, then the splash once
    // The same 12 frames as in an untouched launch: the taps neither hurry the change nor hold it
    // back.
    EXPECT_EQ(run.first("scene", {{"screen", "Splash"}}).frame,
              run.first("ready", {{"screen", "Policy"}}).frame + 12);
}

// Naming a start screen replaces Policy as the first scene, but the launch values must be written
// all the same, by frame 0.
TEST(Launch, StartScreenStillWritesLaunchValues) {
    frames::Run run = play("wait 0.2\n", {.start = "MainMenu"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("scene"), 1u);
    EXPECT_EQ(run.first("scene")["screen"], "MainMenu");
    EXPECT_EQ(run.count("setting", {{"key", "firstStart"}}), 1u);
    EXPECT_LT(run.first("setting", {{"key", "isAdLoaded"}}).frame, 1);
}

// Frames are counted only while the loop runs. Policy gets 0.2 s, or 6 frames, before the pause
// and needs 6 more after it, which the last 0.3 s (9 frames) covers. Had the 5 s in the background
// counted, the splash would be far later than 12 frames.
TEST(Launch, BackgroundStopsTimeAndForegroundResumesTheSameScene) {
    frames::Run run = play("wait 0.2\nbackground\nwait 5\nforeground\nwait 0.3\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(run.count("frame_loop"), 2u);
    EXPECT_EQ(run.all("frame_loop")[0]["running"], "false");
    EXPECT_EQ(run.all("frame_loop")[1]["running"], "true");
    // Policy's 0.4 s ran across the pause without restarting the scene.
    EXPECT_EQ(run.count("scene", {{"screen", "Policy"}}), 1u);
    EXPECT_EQ(run.first("scene", {{"screen", "Splash"}}).frame,
              run.first("ready", {{"screen", "Policy"}}).frame + 12);
}

// The journals are compared as whole texts, so anything that varies between runs, such as a
// wall-clock time or the name of a fresh folder, would break this if it were written there.
TEST(Launch, SameSeedSameJournal) {
    const auto a = play("wait 3\n").result.journal;
    const auto b = play("wait 3\n").result.journal;
    EXPECT_EQ(a, b);
}

// Level 4 played through by its QA script (the intro's steps at their times,
// every category's choice and landing, a photo, next into level 5), the
// choices' rules, and photos that succeed or fail.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/sprite.h"
#include "level_play.h"
#include "level_steps.h"

using levelplay::frameAfter;
using levelplay::hasAt;

namespace {

constexpr const char* kLevel = "GamePlayScenceDressUp";
const levelplay::ThisLevel kThis{kLevel, "level4.txt"};
constexpr const char* kMain = "DressUp.csb";
constexpr const char* kStage = "DressUpGirl.csb";
constexpr const char* kPopUp = "DressUpPopUp1.csb";
constexpr const char* kLanded = "Dressselection.mp3";
constexpr const char* kOpened = "sounds/DressUpselection.mp3";
constexpr const char* kCamera = "sounds/camera.mp3";
constexpr const char* kSavePhoto = "{\"calling_method_name\":\"savePhoto\"}";

constexpr int kCategories = 8;

bool shown(const std::string& path) {
    engine::Node* node = levelplay::nodeAt(path);
    return node && node->visible();
}

// The wearable sprite of category c (girl 1: 0-3, girl 2: 4-7).
engine::Sprite* target(int c) {
    const char* paths[] = {"MainBone/BodyBone/DressBone1/dress1",
                           "MainBone/BodyBone/RightHandBone1/RightHandBone2/barselt",
                           "MainBone/BodyBone/faceBone/HairBone/earring",
                           "MainBone/BodyBone/DressBone1/neckle"};
    return dynamic_cast<engine::Sprite*>(
        levelplay::nodeAt(levelsteps::n("girl", c / 4 + 1, "/") + paths[c % 4]));
}

// A run that starts on the level itself (12.5 s: the intro is over).
frames::Run playLevel(const std::string& script, std::function<void()> atEnd = {},
                      const std::string& writable = {}) {
    return frames::play("wait 12.5\n" + script,
                        {.start = kLevel, .writable = writable, .atEnd = std::move(atEnd)});
}

}  // namespace

TEST(DressUp, PlaythroughChoosesEveryCategoryTakesAPhotoAndGoesOn) {
    frames::Run run = levelplay::play(kThis.script());
    EXPECT_EQ(run.count("missing"), 0u);

    // Intro, from the end of the enter transition.
    const int64_t ready = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(ready, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/DressUpstart.mp3"}}, ready));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/popup-come.mp3"}}, frameAfter(ready, 3)));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/Dresspopup.mp3"}}, frameAfter(ready, 4)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kPopUp}, {"name", "lipAni"}, {"loop", "true"}},
                      frameAfter(ready, 4)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "FirstButtonComing"}},
                      frameAfter(ready, 8.5)));
    EXPECT_TRUE(
        hasAt(run, "anim", {{"file", kStage}, {"name", "firstGirlCome"}}, frameAfter(ready, 10)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "AniButton"}, {"loop", "true"}},
                      frameAfter(ready, 12)));

    // Each category once; its item lands 0.7 s after the choice.
    for (int c = 0; c < kCategories; ++c) {
        SCOPED_TRACE(c);
        const auto chosen =
            run.all("effect", {{"file", levelsteps::n("sounds/DressUp/", c, ".mp3")}});
        ASSERT_EQ(chosen.size(), 1u);
        EXPECT_TRUE(hasAt(run, "effect", {{"file", kLanded}}, frameAfter(chosen[0].frame, 0.7)));
    }
    EXPECT_EQ(run.count("effect", {{"file", kLanded}}), 8u);
    EXPECT_EQ(run.count("anim", {{"file", kStage}, {"name", "firstGirlOut"}}), 1u);
    EXPECT_EQ(run.count("anim", {{"file", kStage}, {"name", "ScondGirlCome"}}), 1u);

    // One photo: the click, the capture, then "savePhoto".
    ASSERT_EQ(run.count("capture", {{"ok", "true"}}), 1u);
    const int64_t captured = run.first("capture").frame;
    EXPECT_EQ(run.first("effect", {{"file", kCamera}}).frame, captured);
    ASSERT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 1u);
    EXPECT_GE(run.first("bridge_out", {{"json", kSavePhoto}}).frame, captured);
    EXPECT_GT(run.first("scene", {{"screen", "GamePlaySceneMakeUp"}}).frame, captured);
}

TEST(DressUp, ChosenItemsAreWornAndButtonsComeBackAfterThePhoto) {
    bool seen = false;
    levelplay::play(
        kThis.until("tap-node nextButton"), levelsteps::atEnd([&] {
            LevelScene* d = kThis.running();
            if (!d) return;
            seen = true;
            // Choices of the script: category -> item number.
            const int items[] = {2, 4, 3, 1, 1, 2, 3, 1};
            for (int c = 0; c < kCategories; ++c) {
                ASSERT_TRUE(target(c));
                EXPECT_EQ(target(c)->textureFile(),
                          levelsteps::n("DressUp/AppledItem", c + 1, "/") +
                              std::to_string(items[c]) + ".png");
                EXPECT_TRUE(target(c)->visible());
            }
            auto lowerDress = [](int girl) {
                auto* sprite = dynamic_cast<engine::Sprite*>(levelplay::nodeAt(
                    levelsteps::n("girl", girl, "/MainBone/BodyBone/DressBone2/dress2")));
                return sprite ? sprite->textureFile() : std::string();
            };
            EXPECT_EQ(lowerDress(1), "DressUp/Gril1DownDress/2.png");
            EXPECT_EQ(lowerDress(2), "DressUp/Gril2DownDress/1.png");
            // After the photo every button is back, the frame gone, and
            // only girl 1's categories answer (she is in front again).
            for (int c = 1; c <= kCategories; ++c) EXPECT_TRUE(shown(levelsteps::n("btn", c)));
            EXPECT_TRUE(shown("girlBtn1") && shown("girlBtn2"));
            EXPECT_TRUE(d->homeButton->visible() && d->nextButton->visible() &&
                        d->cameraButton->visible());
            EXPECT_FALSE(d->photoFrame->visible());
            EXPECT_FALSE(shown("grid"));
            const PlayState state = d->playState();
            EXPECT_TRUE(levelplay::holds(state.armed, "cameraButton"));
            for (int c = 0; c < kCategories; ++c)
                EXPECT_EQ(levelplay::holds(state.armed, levelsteps::n("category", c)), c < 4) << c;
        }));
    EXPECT_TRUE(seen);
}

TEST(DressUp, ButtonsAnswerOnlyWhenTheirRulesAllow) {
    // Before the intro ends no category answers; then girl 2's categories and
    // the camera (no item yet) do nothing.
    frames::Run early = frames::play(
        "wait 11\ntap-node btn1\nwait 1.5\n"
        "tap-node btn5\ntap-node cameraButton\nwait 0.5\n",
        {.start = kLevel});
    EXPECT_EQ(early.count("effect", {{"file", kOpened}}), 0u);
    EXPECT_EQ(early.count("effect", {{"file", kCamera}}), 0u);

    // The page is kept across categories and the arrows wrap both ways.
    bool page1Shown = false, wrappedToPage1 = false;
    playLevel(
        "tap-node btn2\nwait 0.2\ntap-node girdbtn1\nwait 0.2\n"
        "tap-node gridItem_1_1_0\nwait 1\ntap-node btn3\nwait 0.2\n"
        "echo reopened\n",
        [&] { page1Shown = shown("gridItem_2_1_0") && !shown("gridItem_2_0_0"); });
    EXPECT_TRUE(page1Shown);
    playLevel(
        "tap-node btn1\nwait 0.2\ntap-node girdbtn2\nwait 0.2\ntap-node girdbtn2\nwait 0.2\n"
        "tap-node girdbtn2\nwait 0.2\n",
        [&] { wrappedToPage1 = shown("gridItem_0_1_0") && !shown("gridItem_0_0_0"); });
    EXPECT_TRUE(wrappedToPage1);

    // Switching girls with the grid open hides it; its icons cannot be chosen.
    bool gridHidden = false;
    frames::Run switched = playLevel(
        "tap-node btn1\nwait 0.2\ntap-node girlBtn2\nwait 0.2\ntap 98 193\nwait 1\n", [&] {
            gridHidden = kThis.running() && !shown("grid") &&
                         !levelplay::holds(kThis.running()->playState().armed, "cameraButton");
        });
    EXPECT_TRUE(gridHidden);
    EXPECT_EQ(switched.count("effect", {{"file", "sounds/DressUp/0.mp3"}}), 0u);
}

TEST(DressUp, EveryPhotoOverwritesTheFileAndSendsSavePhotoOnce) {
    const std::string choose = "tap-node btn1\nwait 0.2\ntap-node gridItem_0_0_0\nwait 1\n";
    frames::Run run = playLevel(choose +
                                "tap-node cameraButton\nwait 0.3\n"
                                "tap-node cameraButton\nwait 0.3\n");
    const auto captures = run.all("capture", {{"ok", "true"}});
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0]["path"], captures[1]["path"]);
    EXPECT_EQ(std::filesystem::path(captures[0]["path"]).filename(), "GalleryImageName.png");
    EXPECT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 2u);
    EXPECT_EQ(run.count("effect", {{"file", kCamera}}), 2u);

    // A grid left open by the photo is hidden with it: its icons hand out nothing.
    frames::Run hiddenGrid = playLevel(choose +
                                       "tap-node btn1\nwait 0.2\ntap-node cameraButton\n"
                                       "wait 0.3\ntap 98 193\nwait 1\n");
    EXPECT_EQ(hiddenGrid.count("bridge_out", {{"json", kSavePhoto}}), 1u);
    EXPECT_EQ(hiddenGrid.count("effect", {{"file", "sounds/DressUp/0.mp3"}}), 1u);
}

TEST(DressUp, FailedPhotoLeavesButtonsHiddenAndHomeStillLeaves) {
    // A folder where the photo file cannot be written: its name is taken by a folder.
    const std::string folder = testfolder::make();
    std::filesystem::create_directories(folder + "/GalleryImageName.png");
    bool hidden = false;
    frames::Run run = playLevel(
        "tap-node btn1\nwait 0.2\ntap-node gridItem_0_0_0\nwait 1\ntap-node cameraButton\n"
        "wait 0.3\ntap-node cameraButton\nwait 0.3\n",
        [&] {
            LevelScene* d = kThis.running();
            if (!d) return;
            hidden = !d->homeButton->visible() && !d->cameraButton->visible() && !shown("btn1") &&
                     d->photoFrame->visible() &&
                     !levelplay::holds(d->playState().armed, "cameraButton");
        },
        folder);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(run.count("capture", {{"ok", "false"}}), 1u);
    EXPECT_EQ(run.count("effect", {{"file", kCamera}}), 1u);  // the camera does not answer again
    EXPECT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 0u);

    frames::Run left = playLevel(
        "tap-node btn1\nwait 0.2\ntap-node gridItem_0_0_0\nwait 1\ntap-node cameraButton\n"
        "wait 0.3\ntap 680 50\nwait 1\n",
        {}, folder);
    EXPECT_EQ(left.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
}

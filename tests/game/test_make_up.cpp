// Level 5 played through by its QA script (intro times, the four make-up
// choices with their sounds and landings, the photo), paging, the eyes that
// follow every touch, and leaving during a flight.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/sprite.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneMakeUp";
const levelplay::ThisLevel kThis{kLevel, "level5.txt"};
constexpr const char* kMain = "MakeUp.csb";
constexpr const char* kSavePhoto = "{\"calling_method_name\":\"savePhoto\"}";
constexpr const char* kStart = "tap-node btn5\nwait 8\n";

// The face sprite that category c puts its item on.
engine::Sprite* target(LevelScene*, int c) {
    const char* paths[] = {"lip1", "Mak2", "lenBone/len", "eyeBrowBone/eyebrow"};
    return dynamic_cast<engine::Sprite*>(
        levelplay::nodeAt(std::string("Makegirl/MainBone/BodyBone/faceBone/") + paths[c]));
}
bool shown(const std::string& path) {
    engine::Node* node = levelplay::nodeAt(path);
    return node && node->visible();
}
std::string icon(int c, int p, int s) {
    return "gridItem_" + std::to_string(c) + "_" + std::to_string(p) + "_" + std::to_string(s);
}

}  // namespace

TEST(MakeUp, PlaythroughChoosesFourItemsTakesAPhotoAndGoesOn) {
    struct Look {
        std::string texture;
        float scale;
        bool visible;
    };
    std::vector<Look> looks;
    bool buttonsBack = false, frameHidden = false, gridHidden = false;
    // The script up to next, so the level is still running at its end.
    frames::Run run = levelplay::play(
        kThis.until("tap-node nextButton"), levelsteps::atEnd([&] {
            auto* l = kThis.running();
            if (!l) return;
            for (int c = 0; c < 4; ++c)
                looks.push_back(
                    {target(l, c)->textureFile(), target(l, c)->scaleX(), target(l, c)->visible()});
            buttonsBack =
                l->homeButton->visible() && l->nextButton->visible() && l->cameraButton->visible();
            for (int c = 1; c <= 4; ++c)
                buttonsBack =
                    buttonsBack && l->sceneRoot->child(levelsteps::n("btn", c))->visible();
            frameHidden = !l->photoFrame->visible();
            gridHidden = !l->sceneRoot->child("grid")->visible();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    const int64_t r = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(r, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/MakeUpstart.mp3"}}, r));
    EXPECT_TRUE(
        hasAt(run, "anim", {{"file", "MakeUpGirl.csb"}, {"name", "Breath"}, {"loop", "true"}}, r));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemComing"}, {"loop", "false"}},
                      frameAfter(r, 5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ButtonAni"}, {"loop", "true"}},
                      frameAfter(r, 7)));

    // Each choice: its sound (item n asks for n - 2) at once, the landing sound 0.7 s later.
    struct Choice {
        const char* chosen;
        const char* landed;
    };
    const std::vector<Choice> choices = {{"sounds/MakeUp/0.mp3", "sounds/MakeUp/1.mp3"},
                                         {"sounds/MakeUp/2.mp3", "sounds/MakeUp/2.mp3"},
                                         {"sounds/MakeUp/1.mp3", "sounds/MakeUp/3.mp3"},
                                         {"sounds/MakeUp/-1.mp3", "sounds/MakeUp/4.mp3"}};
    const auto opened = run.all("effect", {{"file", "sounds/Makeselection.mp3"}});
    ASSERT_EQ(opened.size(), 4u);
    for (size_t i = 0; i < choices.size(); ++i) {
        SCOPED_TRACE(choices[i].chosen);
        const int64_t from = opened[i].frame;
        const int64_t to = i + 1 < opened.size() ? opened[i + 1].frame : INT64_MAX;
        int64_t chosen = -1;
        for (const auto& e : run.all("effect", {{"file", choices[i].chosen}}))
            if (e.frame > from && e.frame < to && chosen < 0) chosen = e.frame;
        ASSERT_GT(chosen, 0);
        EXPECT_TRUE(hasAt(run, "effect", {{"file", choices[i].landed}}, frameAfter(chosen, 0.7)));
    }

    ASSERT_EQ(looks.size(), 4u);
    const std::vector<Look> expected = {{"MakeUp/AppledItem1/2.png", 1.32f, true},
                                        {"MakeUp/AppledItem2/4.png", 1.0f, true},
                                        {"MakeUp/AppledItem3/3.png", 1.35f, true},
                                        {"MakeUp/AppledItem4/1.png", 1.21f, true}};
    for (size_t c = 0; c < 4; ++c) {
        EXPECT_EQ(looks[c].texture, expected[c].texture) << c;
        EXPECT_FLOAT_EQ(looks[c].scale, expected[c].scale) << c;
        EXPECT_TRUE(looks[c].visible) << c;
    }

    // The photo: the camera sound and the capture in the tap's frame, one "savePhoto", all back.
    const auto camera = run.first("effect", {{"file", "sounds/camera.mp3"}});
    ASSERT_GE(camera.frame, 0);
    EXPECT_TRUE(hasAt(run, "capture", {{"ok", "true"}}, camera.frame));
    EXPECT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 1u);
    EXPECT_GE(run.first("bridge_out", {{"json", kSavePhoto}}).frame, camera.frame);
    EXPECT_TRUE(buttonsBack);
    EXPECT_TRUE(frameHidden);
    EXPECT_TRUE(gridHidden);
}

// Nothing but home and next answers during the 7 s intro; the camera works
// before any item was chosen, and again at once.
TEST(MakeUp, IntroGatesTheButtonsAndTheCameraAnswersAtOnce) {
    bool gridShown = true;
    frames::Run run = levelplay::play(
        "tap-node btn5\nwait 7\ntap-node cameraButton\ntap-node btn1\nwait 0.6\necho ready\n"
        "tap-node cameraButton\nwait 0.1\ntap-node cameraButton\nwait 0.5\n",
        levelsteps::atEnd([&] {
            gridShown = kThis.running() && kThis.running()->sceneRoot->child("grid")->visible();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t ready = run.first("mark", {{"text", "ready"}}).frame;
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/camera.mp3"}}, 0),
              levelplay::countFrom(run, "effect", {{"file", "sounds/camera.mp3"}}, ready));
    EXPECT_EQ(run.count("effect", {{"file", "sounds/Makeselection.mp3"}}), 0u);
    EXPECT_FALSE(gridShown);
    EXPECT_EQ(run.count("capture", {{"ok", "true"}}), 2u);
    EXPECT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 2u);
}

// The page arrows wrap over four pages both ways, and a category opens on the
// page last shown.
TEST(MakeUp, PagingWrapsOverFourPages) {
    struct Case {
        const char* taps;
        int page;
    };
    const std::vector<Case> cases = {
        {"", 0},
        {"tap-node girdbtn1\n", 1},
        {"tap-node girdbtn1\ntap-node girdbtn1\ntap-node girdbtn1\n", 3},
        {"tap-node girdbtn1\ntap-node girdbtn1\ntap-node girdbtn1\n"
         "tap-node girdbtn1\n",
         0},
        {"tap-node girdbtn2\n", 3},
        {"tap-node girdbtn2\ntap-node btn3\n", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.taps);
        int page = -1, shown = -1;
        bool shownOnPage = false;
        frames::Run run = levelplay::play(
            std::string(kStart) + "tap-node btn1\n" + c.taps + "wait 0.1\n", levelsteps::atEnd([&] {
                if (!kThis.running()) return;
                // The page shown is the one whose icons are visible: all three of them.
                shown = 0;
                for (int cat = 0; cat < 4; ++cat)
                    for (int p = 0; p < 4; ++p)
                        for (int s = 0; s < 3; ++s)
                            if (::shown(icon(cat, p, s))) {
                                shown += 1;
                                page = p;
                                shownOnPage = ::shown(icon(cat, p, 0)) &&
                                              ::shown(icon(cat, p, 1)) && ::shown(icon(cat, p, 2));
                            }
            }));
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        EXPECT_EQ(page, c.page);
        EXPECT_EQ(shown, 3);
        EXPECT_TRUE(shownOnPage);
    }
}

// The lens leans towards the finger on touch and while it moves, and rests
// again when the finger lifts.
TEST(MakeUp, EyeLensFollowsTheFingerAndReturnsOnLift) {
    engine::Vec2 during{}, after{};
    const std::string restDump = testfolder::make() + "/rest.json";
    frames::Run held = levelplay::play(
        std::string(kStart) + "dump " + restDump + "\ndown 700 500\nmove 720 520\nwait 0.1\n",
        levelsteps::atEnd([&] {
            if (auto* l = kThis.running()) during = target(l, 2)->position();
        }));
    const levelplay::Pose lens = levelplay::findInDump(restDump, "len");
    ASSERT_TRUE(lens.found);
    const engine::Vec2 rest{lens.x, lens.y};
    ASSERT_EQ(held.result.status, 0) << held.result.error;
    EXPECT_GT(during.x, rest.x);
    EXPECT_GT(during.y, rest.y);
    EXPECT_TRUE(held.logged("1"));  // the quadrant: the finger up and to the right

    frames::Run lifted = levelplay::play(
        std::string(kStart) + "down 700 500\nmove 720 520\nup 720 520\n", levelsteps::atEnd([&] {
            if (auto* l = kThis.running()) after = target(l, 2)->position();
        }));
    ASSERT_EQ(lifted.result.status, 0) << lifted.result.error;
    EXPECT_EQ(after, rest);
}

// A second lipstick keeps the landing scale; home during a flight leaves at
// once and the flight lands nothing.
TEST(MakeUp, SecondLipstickKeepsScaleAndHomeStopsAFlight) {
    float scale = 0;
    bool exploding = false;
    frames::Run twice = levelplay::play(std::string(kStart) +
                                            "tap-node btn1\ntap-node gridItem_0_0_0\nwait "
                                            "1\ntap-node btn1\ntap-node gridItem_0_0_1\nwait 0.1\n",
                                        levelsteps::atEnd([&] {
                                            if (auto* l = kThis.running())
                                                exploding = l->explosionParticle->active();
                                        }));
    ASSERT_EQ(twice.result.status, 0) << twice.result.error;
    EXPECT_TRUE(exploding);
    frames::Run landed = levelplay::play(std::string(kStart) +
                                             "tap-node btn1\ntap-node gridItem_0_0_0\nwait "
                                             "1\ntap-node btn1\ntap-node gridItem_0_0_1\nwait 1\n",
                                         levelsteps::atEnd([&] {
                                             if (auto* l = kThis.running())
                                                 scale = target(l, 0)->scaleX();
                                         }));
    ASSERT_EQ(landed.result.status, 0) << landed.result.error;
    EXPECT_FLOAT_EQ(scale, 1.32f);
    EXPECT_EQ(landed.count("effect", {{"file", "sounds/MakeUp/1.mp3"}}), 2u);

    frames::Run home =
        levelplay::play(std::string(kStart) +
                        "tap-node btn1\ntap-node gridItem_0_0_0\nwait 0.2\necho home\n"
                        "tap-node homeButton\nwait 2\n");
    ASSERT_EQ(home.result.status, 0) << home.result.error;
    const int64_t left = home.first("mark", {{"text", "home"}}).frame;
    EXPECT_TRUE(hasAt(home, "setting", {{"key", "HandPointerPosition"}, {"value", "5"}}, left));
    EXPECT_TRUE(hasAt(home, "scene", {{"screen", "GamePlaySceneSelection"}}, left));
    EXPECT_EQ(home.count("effect", {{"file", "sounds/MakeUp/1.mp3"}}), 0u);
}

// The photo hides an open grid without closing it: its icons no longer answer
// until a category opens the grid again.
TEST(MakeUp, IconsOfAGridHiddenByThePhotoDoNotAnswer) {
    frames::Run run = levelplay::play(std::string(kStart) +
                                      "tap-node btn1\nwait 0.1\ntap-node cameraButton\nwait 0.2\n"
                                      "tap-node gridItem_0_0_1\nwait 1\necho reopen\n"
                                      "tap-node btn1\nwait 0.1\ntap-node gridItem_0_0_1\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t reopen = run.first("mark", {{"text", "reopen"}}).frame;
    EXPECT_EQ(run.count("bridge_out", {{"json", kSavePhoto}}), 1u);
    EXPECT_EQ(run.count("effect", {{"file", "sounds/MakeUp/0.mp3"}}), 1u);
    EXPECT_GT(run.first("effect", {{"file", "sounds/MakeUp/0.mp3"}}).frame, reopen);
}

// The eyes turn towards a touch on the camera, home or next too, before the
// button answers: a dump between down and up shows the lens off its rest.
TEST(MakeUp, EyesFollowATouchOnEveryButton) {
    struct Case {
        const char* button;
        engine::Vec2 at;
    };
    for (const Case& c : {Case{"cameraButton", {920, 390}}, Case{"homeButton", {920, 550}},
                          Case{"nextButton", {920, 310}}}) {
        SCOPED_TRACE(c.button);
        const std::string dir = testfolder::make();
        const std::string at = std::to_string(c.at.x) + " " + std::to_string(c.at.y);
        frames::Run run =
            levelplay::play(std::string(kStart) + "dump " + dir + "/rest.json\ndown " + at +
                            "\ndump " + dir + "/held.json\nup " + at + "\nwait 0.5\n");
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        const levelplay::Pose rest = levelplay::findInDump(dir + "/rest.json", "len");
        const levelplay::Pose held = levelplay::findInDump(dir + "/held.json", "len");
        ASSERT_TRUE(rest.found && held.found);
        EXPECT_TRUE(held.x != rest.x || held.y != rest.y) << held.x << "," << held.y;
    }
}

// The level-up popup, opened over a small test screen the way a level opens it.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "engine/runtime.h"
#include "frame_journal.h"
#include "game/app/screen_registry.h"
#include "game/framework/level_registry.h"
#include "game/framework/load_ad.h"
#include "game/framework/screen.h"
#include "game/menus/level_up.h"

using frames::play;

namespace {

// What the next test screen does: the popup's level and whether it is shown.
int gPopupLevel = 1;
// Both globals are set by playPopup before the run starts, because the screen is built through a
// registered function and takes no arguments from the test.
bool gShowPopup = true;

// Stands in for a finished level: opens the popup once it is ready.
class PopupTestScreen : public loadAd {
public:
    using loadAd::loadAd;
    bool init() { return initLayer(); }
    void onReady() override {
        popup = LevelUp::createLevelUp(ctx(), nullptr, this, gPopupLevel);
        addChild(popup, 20);
        // With gShowPopup false the popup is already a child of the screen but showLevel has not
        // run, which is the state TouchBeforeShowLevelDoesNothing needs.
        if (gShowPopup) popup->showLevel();
    }
    engine::Ref<LevelUp> popup;
};

// The level and show flag must be stored before play, since onReady reads them during the run.
// They keep their values afterwards, so each call sets both again.
frames::Run playPopup(int level, const std::string& script, bool show = true, uint64_t seed = 1,
                      std::function<void()> atEnd = {}) {
    screens::registerScreen("PopupTestScreen", &createPlainScene<PopupTestScreen>);
    gPopupLevel = level;
    gShowPopup = show;
    return play(script, {.start = "PopupTestScreen", .seed = seed, .atEnd = std::move(atEnd)});
}

// Gives null when no scene is running or the running scene has no PopupTestScreen child, for
// example once home has led to the selection. The pointer is borrowed from the screen's Ref, so
// use it only inside atEnd and don't keep it.
LevelUp* runningPopup() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* s = dynamic_cast<PopupTestScreen*>(child.get())) return s->popup.get();
    return nullptr;
}

}  // namespace

TEST(LevelUp, ShowLevelPlaysEnterAndStarsAndPlacesThePopup) {
    std::string number;
    int z = 0;
    float globalZ = 0;
    // ASSERT_NE in here returns from the lambda only. The test body then goes on with z at 0 and
    // an empty number, so the checks below fail as well.
    frames::Run run = playPopup(7, "wait 0.5\n", true, 1, [&] {
        LevelUp* popup = runningPopup();
        ASSERT_NE(popup, nullptr);
        z = popup->popupRoot->z();
        globalZ = popup->popupRoot->globalZ();
        number = popup->background->findChild("levelNo")->textureFile();
    });
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto enter = run.first("anim", {{"name", "enter"}});
    ASSERT_GE(enter.frame, 0);
    EXPECT_EQ(enter["loop"], "false");
    EXPECT_EQ(run.first("effect", {{"file", "congratulation.mp3"}}).frame, enter.frame);
    // The two counts must add up to one: a popup plays either star1 or star2, never both and never
    // neither.
    EXPECT_EQ(run.count("anim", {{"name", "star1"}}) + run.count("anim", {{"name", "star2"}}), 1u);
    EXPECT_EQ(number, "levelupNumebrs/7.png");
    EXPECT_EQ(z, 15);
    EXPECT_FLOAT_EQ(globalZ, 10);
}

TEST(LevelUp, BothStarAnimationsAppearOverManyPopups) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
        // Particles of each star emitter shortly after showLevel.
        std::array<int, 3> particles{-1, -1, -1};
        // A star without a popup or emitter keeps its -1, so a missing first star fails the "> 0"
        // check and a missing third fails the "== 0" check instead of passing as an idle emitter.
        frames::Run run = playPopup(1, "wait 0.2\n", true, seed, [&] {
            if (LevelUp* popup = runningPopup())
                for (int i = 0; i < 3; ++i)
                    if (popup->particleStars[i])
                        particles[i] = popup->particleStars[i]->particleCount();
        });
        for (const char* star : {"star1", "star2"})
            if (run.count("anim", {{"name", star}})) seen.insert(star);
        // The first star always bursts, the second only with "star2", the third never.
        const bool two = run.count("anim", {{"name", "star2"}}) > 0;
        EXPECT_GT(particles[0], 0) << seed;
        EXPECT_EQ(particles[1] > 0, two) << seed;
        EXPECT_EQ(particles[2], 0) << seed;
    }
    // Which animation plays depends on the seed, so one run can't show both; seeds 1 to 10
    // together must have produced each at least once.
    EXPECT_EQ(seen, (std::set<std::string>{"star1", "star2"}));
}

TEST(LevelUp, TouchBeforeShowLevelDoesNothing) {
    frames::Run run = playPopup(1, "wait 0.5\ntap-node home\nwait 1\n", false);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // No file is named, so this rules out the congratulation sound of showLevel as well as the
    // click.
    EXPECT_EQ(run.count("effect"), 0u);
    // The one scene event is the test screen's own start.
    EXPECT_EQ(run.count("scene"), 1u);
}

TEST(LevelUp, ClickOnEveryTouchButAMissChangesNothing) {
    frames::Run run = playPopup(1, "wait 0.5\ntap 40 600\nwait 0.5\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The tap lands on no button yet still clicks once, while the scene count stays at the
    // starting screen.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/selection.mp3"}}), 1u);
    EXPECT_EQ(run.count("scene"), 1u);
}

TEST(LevelUp, HomeLeadsToTheSelectionOnce) {
    frames::Run run = playPopup(1, "wait 0.5\ntap-node home\ntap-node home\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
    // The start of the test screen plus one change to the selection; a second accepted tap on home
    // would make it three.
    EXPECT_EQ(run.count("scene"), 2u);
}

TEST(LevelUp, ReplayAndNextGoThroughTheLevelRegistry) {
    frames::Run replay = playPopup(1, "wait 0.5\ntap-node refresh\nwait 1\n");
    // Replay from level 1 opens level 1's own screen, and next below opens level 2's.
    EXPECT_EQ(replay.count("scene", {{"screen", "GamePlaySceneBreakFastMaking"}}), 1u);
    frames::Run forward = playPopup(1, "wait 0.5\ntap-node next\nwait 1\n");
    EXPECT_EQ(forward.count("scene", {{"screen", "GamePlaySceneKitchenCleaning"}}), 1u);
}

TEST(LevelUp, NextAfterTenOrIntoAnUnbuiltLevelLeavesThePopupWorking) {
    // Level 10's popup: there is no level 11, so next does nothing and home still works.
    frames::Run run = playPopup(10, "wait 0.5\ntap-node next\nwait 1\ntap-node home\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Start and selection only: had next changed the screen too, there would be a third event.
    EXPECT_EQ(run.count("scene"), 2u);
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);

    // Every level is built: the registry withholds one to show the refusal.
    const int unbuilt = 8;
    const levels::WithheldLevel hidden(unbuilt);
    // The popup is opened for level 7, so its next button asks for the withheld level 8.
    frames::Run refused =
        playPopup(unbuilt - 1, "wait 0.5\ntap-node next\nwait 1\ntap-node home\nwait 1\n");
    EXPECT_TRUE(refused.logged("level " + std::to_string(unbuilt) + " not built"));
    EXPECT_EQ(refused.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
}

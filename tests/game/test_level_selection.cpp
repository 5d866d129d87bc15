// The level selection: the hand's hint position, level buttons through the
// level registry, home, and taps during the fade.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/runtime.h"
#include "frame_journal.h"
#include "game/framework/level_registry.h"
#include "game/menus/level_selection.h"

using frames::play;

namespace {

// The map's exit dialog holds touches for 3 s after the map comes.
const std::string kAfterHold = "wait 3.2\n";

// The selection is a child of the running scene, not the scene itself, hence the search by type.
// The result is null on another screen. The scene keeps ownership, so use the pointer only while
// that scene is up, as the atEnd callbacks do.
GamePlaySceneSelection* runningSelection() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return nullptr;
    for (const auto& child : scene->children())
        if (auto* s = dynamic_cast<GamePlaySceneSelection*>(child.get())) return s;
    return nullptr;
}

// The hand's position when the selection is opened with `stored` in the store.
engine::Vec2 handFor(const std::string& storedLine, bool* shown = nullptr,
                     frames::Run* out = nullptr) {
    // Two runs share a new folder: the first only stores the value, the second opens the selection
    // and reads it back. A fresh folder for each call keeps an earlier case's value out.
    const std::string folder = testfolder::make();
    play(storedLine + "\n", {.writable = folder});
    // No hint stands at -1, -1, so a run that never reached the selection fails the caller's
    // comparison.
    engine::Vec2 at{-1, -1};
    frames::Run run =
        play("wait 0.1\n", {.start = "GamePlaySceneSelection", .writable = folder, .atEnd = [&] {
                                auto* s = runningSelection();
                                if (!s) return;
                                // The position is copied out here because the hand goes away with
                                // its scene.
                                at = s->handPointer->position();
                                if (shown) *shown = s->handPointer->visible();
                            }});
    if (out) *out = run;
    return at;
}

}  // namespace

TEST(LevelSelection, HandStandsAtTheStoredHintPosition) {
    struct Case {
        const char* stored;
        engine::Vec2 expected;
    };
    // 0 and 9 are the two ends of the range. The echo line writes no setting, so the last case
    // shows that an absent value gives the same place as 0.
    const Case cases[] = {
        {"set HandPointerPosition int 3", {219.72f, 629.3f}},
        {"set HandPointerPosition int 0", {68.27f, 235.67f}},
        {"set HandPointerPosition int 9", {561.26f, 318.82f}},
        {"echo nothing stored", {68.27f, 235.67f}},
    };
    for (const Case& c : cases) {
        bool shown = false;
        // Each case starts the game twice through handFor. The stored line is added to the failure
        // message to tell which case it was.
        const engine::Vec2 at = handFor(c.stored, &shown);
        EXPECT_FLOAT_EQ(at.x, c.expected.x) << c.stored;
        EXPECT_FLOAT_EQ(at.y, c.expected.y) << c.stored;
        EXPECT_TRUE(shown) << c.stored;
    }
}

// Values beyond either end take the nearest valid hint: 42 becomes 9 and -5 becomes 0, so the
// expected places are those of 9 and 0 in the test above. The log line must name both the stored
// value and the one used.
TEST(LevelSelection, OutOfRangeStoredValueIsClampedAndLogged) {
    frames::Run run;
    engine::Vec2 at = handFor("set HandPointerPosition int 42", nullptr, &run);
    EXPECT_FLOAT_EQ(at.x, 561.26f);
    EXPECT_FLOAT_EQ(at.y, 318.82f);
    EXPECT_TRUE(run.logged("HandPointerPosition 42 out of range, using 9"));
    at = handFor("set HandPointerPosition int -5");
    EXPECT_FLOAT_EQ(at.x, 68.27f);
    EXPECT_FLOAT_EQ(at.y, 235.67f);
}

TEST(LevelSelection, EveryLevelIsBuiltUnderItsClassName) {
    // No game is started here, so the registry has to be filled by hand before it is asked.
    registerBuiltLevels();
    // The order is the level number, with level n at index n - 1. The uneven spellings must stay
    // as they are, because the names are compared letter by letter and scene events in the journal
    // are looked up by them.
    const char* classes[] = {"GamePlaySceneBreakFastMaking", "GamePlaySceneKitchenCleaning",
                             "GamePlaySceneTwinSpa",         "GamePlayScenceDressUp",
                             "GamePlaySceneMakeUp",          "GamePlaySceneCarInside",
                             "GamePlaySceneShopping",        "GamePlayScenePicnic",
                             "GamePlayScenePainting",        "GamePlaySceneBeachParty"};
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(levels::exists(n)) << n;
        EXPECT_STREQ(levels::className(n), classes[n - 1]);
    }
    // One past the last level, to show that the registry ends at ten.
    EXPECT_FALSE(levels::exists(11));
}

TEST(LevelSelection, LevelButtonStartsItsLevelOnceDespiteRapidTaps) {
    const std::string cls = "GamePlaySceneBreakFastMaking";
    // The third tap goes to another level on purpose: after the first accepted tap neither the
    // same button nor a different one may start anything.
    frames::Run run = play(kAfterHold + "tap-node btn1\ntap-node btn1\ntap-node btn2\nwait 1\n",
                           {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto scene = run.first("scene", {{"screen", cls}});
    ASSERT_GE(scene.frame, 0);
    EXPECT_EQ(scene["fade"], "0.5");
    EXPECT_EQ(run.count("scene"), 2u);  // the selection, then the level once
    EXPECT_EQ(run.count("log", {{"text", "touch is working"}}), 1u);
    // The log line, the sound and the scene change all belong to one accepted tap, so they share a
    // frame.
    EXPECT_EQ(run.first("log", {{"text", "touch is working"}}).frame, scene.frame);
    EXPECT_EQ(run.first("effect", {{"file", "sounds/selection.mp3"}}).frame, scene.frame);
}

TEST(LevelSelection, UnbuiltLevelIsRefusedAndTheMapStaysUsable) {
    // Every level is built: the registry withholds one to show the refusal.
    const int missing = 7;
    // The level is withheld for as long as this object lives, so it needs a name: an unnamed
    // temporary would be gone before the runs below.
    const levels::WithheldLevel hidden(missing);
    const std::string btn = "btn" + std::to_string(missing);
    size_t listeners = 0;
    bool handShown = false;
    // The same refused tap is played twice. This run goes on to the home button, while the next
    // one stops on the map so that its listeners and hand can be looked at before the scene is
    // gone.
    frames::Run run =
        play(kAfterHold + "tap-node " + btn + "\nwait 0.5\ntap-node homeButton\nwait 1\n",
             {.start = "GamePlaySceneSelection"});
    frames::Run stay = play(kAfterHold + "tap-node " + btn + "\nwait 0.5\n",
                            {.start = "GamePlaySceneSelection", .atEnd = [&] {
                                 listeners = engine::runtime().dispatcher.listenerCount();
                                 handShown = runningSelection()->handPointer->visible();
                             }});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const std::string line = "level " + std::to_string(missing) + " not built";
    EXPECT_TRUE(stay.logged(line));
    // A refused level must leave no trace of an accepted tap: no log line, no sound and no second
    // scene.
    EXPECT_FALSE(stay.logged("touch is working"));
    EXPECT_EQ(stay.count("effect", {{"file", "sounds/selection.mp3"}}), 0u);
    EXPECT_EQ(stay.count("scene"), 1u);
    EXPECT_GT(listeners, 0u);
    EXPECT_TRUE(handShown);
    // Home still works afterwards.
    EXPECT_EQ(run.count("scene", {{"screen", "MainMenu"}}), 1u);
}

TEST(LevelSelection, HomeLeadsToTheMainMenuOnce) {
    frames::Run run =
        play("wait 1\ntap-node homeButton\ntap-node homeButton\ntap-node btn1\nwait 1\n",
             {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The selection and the main menu. A second home tap or the level button after it would add a
    // third scene.
    EXPECT_EQ(run.count("scene"), 2u);
    const auto menu = run.first("scene", {{"screen", "MainMenu"}});
    ASSERT_GE(menu.frame, 0);
    EXPECT_EQ(run.first("effect", {{"file", "sounds/selection.mp3"}}).frame, menu.frame);
    EXPECT_EQ(run.count("log", {{"text", "touch is working"}}), 0u);
}

TEST(LevelSelection, ClosedGateIgnoresLevelButtons) {
    frames::Run run = play("wait 1\nset touchState bool false\ntap-node btn1\nwait 1\n",
                           {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("scene"), 1u);
    EXPECT_FALSE(run.logged("touch is working"));
}

// The 6 is stored while the first selection is already open. After going home and back through
// Play the hand must stand at the place for 0, so the stored 6 must not survive the trip.
TEST(LevelSelection, ComingFromTheMainMenuShowsTheFirstHint) {
    engine::Vec2 at{-1, -1};
    frames::Run run = play(
        "set HandPointerPosition int 6\ntap-node homeButton\nwait 1\n"
        "tap-node Play\nwait 2\n",
        {.start = "GamePlaySceneSelection", .atEnd = [&] {
             if (auto* s = runningSelection()) at = s->handPointer->position();
         }});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Two visits prove that the position was read from the second selection, not from the one the
    // run began with.
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 2u);
    EXPECT_FLOAT_EQ(at.x, 68.27f);
    EXPECT_FLOAT_EQ(at.y, 235.67f);
}

TEST(LevelSelection, SceneFileWithoutAButtonStillWorks) {
    // A copy of the content whose map lacks "btn7".
    namespace fs = std::filesystem;
    // The edit is made in a private copy, so the content that the other tests load stays whole.
    const fs::path content = fs::path(testfolder::make()) / "content";
    fs::copy(MP_CONTENT_DIR, content, fs::copy_options::recursive);
    const fs::path file = content / "scenes" / "SelectionScene.csb";
    // The scene file is read as JSON in spite of its ending.
    json_t* scene = json_load_file(file.c_str(), 0, nullptr);
    ASSERT_NE(scene, nullptr);
    // Both lookups return borrowed references into the tree, so only the root is released below.
    json_t* children = json_object_get(json_object_get(scene, "root"), "children");
    size_t i;
    json_t* child;
    json_array_foreach(children, i, child) {
        if (std::string(json_string_value(json_object_get(child, "name"))) == "btn7") {
            // Removing an entry shifts the ones behind it and makes the loop's index stale, so the
            // loop ends at once.
            json_array_remove(children, i);
            break;
        }
    }
    // The changed tree has to be on disk before the game starts, since the run loads its scenes
    // from this folder.
    ASSERT_EQ(json_dump_file(scene, file.c_str(), 0), 0);
    json_decref(scene);

    frames::Run run = play(kAfterHold + "tap-node btn1\nwait 1\n",
                           {.start = "GamePlaySceneSelection", .resources = content.string()});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The absent button is reported once, and the checks after it show that btn1 still starts its
    // level.
    EXPECT_EQ(run.count("missing", {{"kind", "node"}, {"name", "btn7"}}), 1u);
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneBreakFastMaking"}}), 1u);
    EXPECT_TRUE(run.logged("touch is working"));
}

// Level 2 played through by its QA script (every step's sounds and animations
// at their times, up to the popup), the rub rules, the ways of leaving mid-step,
// and drags released or cancelled.
#include <gtest/gtest.h>

#include <vector>

#include "game/menus/level_selection.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneKitchenCleaning";
// The tests take three things from this object: the whole QA script, the frame at which the level
// is ready in a run, and the script cut off just before a given command, so that a test can go its
// own way from that step.
const levelplay::ThisLevel kThis{kLevel, "level2.txt"};
constexpr const char* kMain = "KitchenCleaning.csb";
constexpr const char* kBin = "KitchDustBin.csb";
constexpr const char* kBucket = "kitchenWaterBalti.csb";
constexpr const char* kGirl1 = "KitchenGirl1.csb";
constexpr const char* kFridge = "KitchenFridage.csb";
constexpr const char* kFridgeBin = "KitchenFridageDustBin.csb";
constexpr const char* kSink = "KitchenDishWash.csb";
constexpr const char* kPopup = "levelUpMenu.csb";

// Builds the expected timeline. An entry names the animation that starts a step, then the events
// due after it as offset in seconds, event kind, file, animation name and, where given, a loop
// flag. Offsets count from the step's own start, so a slow or fast player in the script does not
// shift them. Entries stand in playing order.
std::vector<Step> steps() {
    std::vector<Step> t;
    // The drop animations count from 0, the sounds and the next hint from 1. For k = 1 the step is
    // itemDrop0, followed at 1.3333 s by itemsinbin1.mp3 and the looping hint ItemAni1 for the
    // next piece.
    for (int k = 1; k <= 3; ++k)
        t.push_back({"anim",
                     kBin,
                     n("itemDrop", k - 1),
                     {{0, "effect", "sounds/items-in-bin.mp3", ""},
                      {1.3333, "effect", n("sounds/itemsinbin", k, ".mp3"), ""},
                      {1.3333, "anim", kMain, n("ItemAni", k), true}}});
    // The last piece ends the bin's part, so the next hint waits for the bin to go: removal starts
    // at 3.3333 s, and ItemAni4 with its spoken line follows 1.5 s later.
    t.push_back({"anim",
                 kBin,
                 "itemDrop3",
                 {{1.3333, "effect", "sounds/itemsinbin4.mp3", ""},
                  {3.3333, "anim", kMain, "RemoveDustBin"},
                  {4.8333, "effect", "sounds/dust-cleaningstr.mp3", ""},
                  {4.8333, "anim", kMain, "ItemAni4", true}}});
    // The 3 s gap between the bucket's events at 0.5 s and TowalShow at 3.5 s is where the home
    // test leaves the level. Changing these times means checking that test's waits too.
    t.push_back({"anim",
                 kMain,
                 "TowalMove",
                 {{0.5, "anim", kBucket, "TowalDropAni"},
                  {0.5, "effect", "sounds/water-cloth-drop.mp3", ""},
                  {3.5, "anim", kMain, "TowalShow"},
                  {5, "anim", kMain, "ItemAni5", true}}});
    t.push_back(
        {"anim", kMain, "RemoveBalti", {{0, "effect", "sounds/floor-cleaningstr.mp3", ""}}});
    // The looping rub sound is stopped and started again at 2.8333 s, which gives two stretches of
    // 2.5 s (0.3333 to 2.8333 and 2.8333 to 5.3333). The stop is listed before the new sound at
    // the same offset, since a stop coming after it would silence it.
    t.push_back({"anim",
                 kMain,
                 "RemoveWater",
                 {{0.3333, "anim", kGirl1, "WipperAni"},
                  {0.3333, "effect", "sounds/water-cleanrub.mp3", "", true},
                  {2.8333, "effects_stopped", "", ""},
                  {2.8333, "effect", "sounds/water-cleanrub.mp3", "", true},
                  {5.3333, "effects_stopped", "", ""},
                  {5.3333, "effect", "sounds/while-floor-water-clean.mp3", ""}}});
    t.push_back({"anim",
                 kMain,
                 "FrigeBgComing",
                 {{0, "effect", "sounds/when-fridge-come.mp3", ""},
                  {2.5, "effect", "sounds/fridge-cleaningstr.mp3", ""},
                  {2.5, "anim", kFridge, "ItemAni0", true}}});
    // The fridge has its own bin scene but shares the bin sounds with the kitchen. For j = 3 the
    // step is itemDrop3, with ItemAni4 and itemsinbin4.mp3 at 1.3333 s, so the fifth piece below
    // needs a different sound.
    for (int j = 0; j < 4; ++j)
        t.push_back({"anim",
                     kFridgeBin,
                     n("itemDrop", j),
                     {{0, "effect", "sounds/items-in-bin.mp3", ""},
                      {1.3333, "anim", kFridge, n("ItemAni", j + 1), true},
                      {1.3333, "effect", n("sounds/itemsinbin", j + 1, ".mp3"), ""}}});
    // The fifth piece closes the loop's series: the bin starts to leave at 3.3333 s, and ItemAni5
    // is offered 2 s after that.
    t.push_back({"anim",
                 kFridgeBin,
                 "itemDrop4",
                 {{1.3333, "effect", "sounds/while-cleaning-frisge.mp3", ""},
                  {3.3333, "anim", kFridge, "RemoveDustBin"},
                  {5.3333, "anim", kFridge, "ItemAni5", true}}});
    // The shower sound loops, so it needs the explicit stop at 5 s. The towel comes 3 s later and
    // its hint starts at 9 s, once the towel has had a second to arrive.
    t.push_back({"anim",
                 kFridge,
                 "ShowerWorking",
                 {{0, "effect", "sounds/hand-shower.wav", "", true},
                  {5, "effects_stopped", "", ""},
                  {8, "anim", kFridge, "TowalComing"},
                  {9, "anim", kFridge, "ItemAni6", true}}});
    // The step starts in the fridge scene but its follow-up plays in the main scene, which moves
    // the fridge out of view one second later.
    t.push_back({"anim", kFridge, "TowalOut", {{1, "anim", kMain, "FrigeBgOut"}}});
    t.push_back({"anim",
                 kMain,
                 "DishwashBgCome",
                 {{1.5, "effect", "sounds/dirty-dishes-cleaningstr.mp3", ""},
                  {1.5, "anim", kSink, "itemAni0", true}}});
    // Two plates are washed in turn, giving the order ShowerWorking1, PlateMoveOnStand1,
    // ShowerWorking2, PlateMoveOnStand2. The looping water sound is cut at 3.5 s in both passes,
    // before the closing sound starts.
    for (int pass = 1; pass <= 2; ++pass) {
        t.push_back({"anim",
                     kSink,
                     n("ShowerWorking", pass),
                     {{0.5, "effect", "sounds/water-on-plate.mp3", "", true},
                      {3.5, "effects_stopped", "", ""},
                      {3.5, "effect", "sounds/when-dish-clean-by-water-tab.mp3", ""}}});
        // After the first plate the soap is offered again for the second. The second plate leads
        // to the end of the level instead, so its move is added after the loop.
        if (pass == 1)
            t.push_back(
                {"anim", kSink, "PlateMoveOnStand1", {{3.5, "anim", kSink, "soapAni", true}}});
    }
    // Both follow-ups are still pending 3 s into this step, which the test for the next button
    // relies on. The popup enters 2 s after the sink starts to leave.
    t.push_back({"anim",
                 kSink,
                 "PlateMoveOnStand2",
                 {{3.5, "anim", kMain, "DishWashOut"}, {5.5, "anim", kPopup, "enter"}}});
    return t;
}

}  // namespace

TEST(KitchenCleaning, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    // Runs the script to its end, then checks the intro by hand and leaves the steps to the table,
    // both measured from the frame in which the level is ready.
    frames::Run run = levelplay::play(kThis.script());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Content that cannot be found is journalled as a "missing" event instead of ending the run,
    // so a zero status alone would not show it.
    EXPECT_EQ(run.count("missing"), 0u);

    // The intro's times are seconds after this frame. At 30 frames a second the first hint, at
    // 11.3333 s, falls about 340 frames later.
    const int64_t r = kThis.ready(run);
    ASSERT_GE(r, 0);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/kitchcleaningstart.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/popup-come.mp3"}}, frameAfter(r, 3)));
    EXPECT_TRUE(
        hasAt(run, "effect", {{"file", "sounds/kitchencleaning/popup.mp3"}}, frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", "KitchenPopUp.csb"}, {"name", "lipAni"}, {"loop", "true"}},
                      frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni0"}, {"loop", "true"}},
                      frameAfter(r, 11.3333)));
    // Idle loop A (both girls) and loop B (girl 2).
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kGirl1}, {"name", "Breath"}}, frameAfter(r, 0.5)));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kGirl1}, {"name", "WipperAni"}}, frameAfter(r, 2.5)));

    levelsteps::expectSteps(run, steps(), r);

    // Idle loop A stops when girl 1 mops; loop B (girl 2) runs on.
    const int64_t mop = run.first("anim", {{"file", kMain}, {"name", "RemoveWater"}}).frame;
    // Breath is the animation to look for here, because the mopping step itself plays WipperAni on
    // girl 1 and would look like the idle loop.
    for (const auto& e : run.all("anim", {{"file", kGirl1}, {"name", "Breath"}}))
        EXPECT_LT(e.frame, mop);
    EXPECT_GT(
        levelplay::countFrom(run, "anim", {{"file", "KitchenGirl2.csb"}, {"name", "Breath"}}, mop),
        0u);
}

// Rub counting: every contact with a dirty spot counts, the sound plays on each
// 40th count, and releasing keeps both the counter and the spots' opacity.
TEST(KitchenCleaning, ClothRubCountsPerMoveAndKeepsProgressOverARelease) {
    // Each start value is one that the checks below reject, so the test fails if the callback
    // finds no running level and returns early.
    int count = -1, opacity1 = -1, opacity2 = -1;
    bool armed = false, dragging = true, girlArmed = true;
    // The callback writes through references and is handed to both runs below, so the checks after
    // the second run see that run's values.
    auto inspect = levelsteps::atEnd([&] {
        LevelScene* level = levelplay::runningLevel(kLevel);
        if (!level) return;
        const PlayState state = level->playState();
        count = state.counts.at("kitchenRub");
        opacity1 = level->sceneRoot->child("dust1")->opacity();
        opacity2 = level->sceneRoot->child("dust2")->opacity();
        armed = levelplay::holds(state.armed, "kitchen5");
        dragging = levelplay::holds(state.dragged, "kitchen5");
        girlArmed = levelplay::holds(state.armed, "girlTap");
    });
    // 100 contacts (the move to the spot and 99 more), each over both spots.
    frames::Run run = levelplay::play(
        kThis.until("rub-node item6") + "echo rub\nrub-node item6 dust1 99\nwait 1\n", inspect);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // 100 contacts times 2 spots give 200 counts, while each spot loses 1 opacity per contact: 255
    // - 100 = 155.
    EXPECT_EQ(count, 200);  // shared by both spots
    EXPECT_EQ(opacity1, 155);
    EXPECT_EQ(opacity2, 155);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(dragging);
    EXPECT_FALSE(girlArmed);
    const int64_t rub = run.first("mark", {{"text", "rub"}}).frame;
    // The counts 40, 80, 120, 160 and 200 each play the sound, hence 5. Counting from the mark
    // keeps earlier steps out of the number.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/dust-clean.mp3"}}, rub), 5u);
    // Released: the cloth's hint loops again half a second later.
    const auto hint = run.all("anim", {{"file", kMain}, {"name", "ItemAni5"}});
    ASSERT_FALSE(hint.empty());
    // The same hint already looped before the cloth was picked up. Asking for one more than 100
    // frames after the mark tells the new loop from the old one.
    EXPECT_GT(hint.back().frame, rub + 100);

    // 155 -> 21 takes 135 more counts; the next contact finds both spots clean.
    frames::Run more =
        levelplay::play(kThis.until("rub-node item6") +
                            "rub-node item6 dust1 99\nwait 1\nrub-node item6 dust1 134\nwait 0.2\n"
                            "echo not yet\nrub-node item6 dust1 0\nwait 5\n",
                        inspect);
    ASSERT_EQ(more.result.status, 0) << more.result.error;
    const int64_t last = more.first("mark", {{"text", "not yet"}}).frame;
    EXPECT_EQ(levelplay::countFrom(more, "anim", {{"file", kMain}, {"name", "RemoveBalti"}}, 0),
              1u);
    // The mark stands before the final touch, a rub with no further moves. A later frame for
    // RemoveBalti shows that this touch ended the step, not the long rub before it.
    EXPECT_GT(more.first("anim", {{"file", kMain}, {"name", "RemoveBalti"}}).frame, last);
    // Finishing resets the shared counter and takes the spot to opacity 0, so the faint rest that
    // rubbing left is gone as well. The tap on the girl is armed next.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(opacity1, 0);
    EXPECT_TRUE(girlArmed);
}

// The fridge towel lowers each spot by 2, so the spots need 119 contacts.
TEST(KitchenCleaning, FridgeTowelWipesByTwo) {
    int opacity = -1, count = -1;
    bool done = false;
    frames::Run run = levelplay::play(
        kThis.until("rub-node FridageBg/item7") +
            "rub-node FridageBg/item7 FridageBg/dust3 49\nwait 1\n",
        levelsteps::atEnd([&] {
            LevelScene* level = levelplay::runningLevel(kLevel);
            if (!level) return;
            // The rub is aimed at dust3 but dust1 is read: the towel covers five spots at once, so
            // they fade together.
            opacity = level->sceneRoot->child("FridageBg")->child("dust1")->opacity();
            const PlayState state = level->playState();
            count = state.counts.at("fridgeRub");
            done = levelplay::holds(state.armed, "kitchen7");
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The move onto the spot counts as a contact too, so 49 further moves make 50, and the opacity
    // is 255 - 100 = 155.
    EXPECT_EQ(opacity, 255 - 2 * 50);
    EXPECT_EQ(count, 5 * 50);  // five spots under the towel at every move
    // 50 contacts are well short of the 119 the spots need, so kitchen7 must not be armed yet.
    EXPECT_FALSE(done);
}

TEST(KitchenCleaning, HomeMidStepLeavesAtOnceAndStopsTheStep) {
    bool handPlaced = false;
    frames::Run run = levelplay::play(
        kThis.until("tap-node item5") +
            "tap-node item5\nwait 1\necho home\ntap-node homeButton\nwait 2\n",
        levelsteps::atEnd([&] {
            auto* selection = levelplay::runningLayer<GamePlaySceneSelection>();
            if (!selection) return;
            // The number 2 is the value the level stores under HandPointerPosition on leaving. The
            // map turns it into an index into its own list of positions, so the test asks the map
            // for that index.
            const int index = GamePlaySceneSelection::handIndex(2);
            handPlaced = selection->handPointer->position() == selection->handPositions[index] &&
                         selection->handPointer->visible();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t home = run.first("mark", {{"text", "home"}}).frame;
    ASSERT_GE(home, 0);
    const int64_t touched = home;  // a touch after a mark is handled in the mark's frame
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "touchState"}, {"value", "false"}}, touched));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, touched));
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "2"}}, touched));
    EXPECT_TRUE(hasAt(run, "scene", {{"screen", "GamePlaySceneSelection"}}, touched));
    // The towel's sequence (TowalShow at +3.5 s) and the idle loops end there.
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "TowalShow"}}), 0u);
    // Counting starts one frame after the touch, because an idle animation may still have started
    // in the frame in which the level was left.
    EXPECT_EQ(levelplay::countFrom(run, "anim", {{"file", kGirl1}}, touched + 1), 0u);
    EXPECT_EQ(levelplay::countFrom(run, "anim", {{"file", "KitchenGirl2.csb"}}, touched + 1), 0u);
    EXPECT_TRUE(handPlaced);
}

// Next while the last plate's sequence is pending: level 3 comes, and the
// popup the sequence would have opened never does.
TEST(KitchenCleaning, NextDuringThePendingLastStepOpensNoPopup) {
    // The button is tapped 3 s into the step, before DishWashOut at 3.5 s and the popup at 5.5 s.
    // The 4 s wait afterwards runs past both times, so a sequence that outlived its scene would
    // show up in the journal.
    frames::Run run =
        levelplay::play(kThis.until("tap-node washBg/item3") +
                        "tap-node washBg/item3\nwait 3\ntap-node nextButton\nwait 4\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // A frame of 0 or more means that the event was found. This makes sure the last step had
    // really begun, without which the zero counts below would prove nothing.
    EXPECT_GE(run.first("anim", {{"file", kSink}, {"name", "PlateMoveOnStand2"}}).frame, 0);
    EXPECT_GE(run.first("scene", {{"screen", "GamePlaySceneTwinSpa"}}).frame, 0);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "DishWashOut"}}), 0u);
    EXPECT_EQ(run.count("anim", {{"file", kPopup}}), 0u);
}

// A drag that is cancelled flies home and hints again; the item stays armed,
// and a hint left pending by a release is dropped once the item is picked again.
TEST(KitchenCleaning, CancelledAndRepickedDragsKeepTheItemArmed) {
    // The script picks item1 up four times: a drag that is cancelled, one that is released off the
    // bin, a tap 0.1 s after that release, and a full drag to the bin.
    const std::string start = kThis.until("drag-node item1");
    frames::Run run = levelplay::play(
        start +
        "down 398.77 352.02\nmove 390 330\nmove 380 300\necho cancel\ncancel 380 300\n"
        "wait 1\n"
        "down 398.77 352.02\nmove 390 330\necho released\nup 390 330\n"
        "wait 0.1\ntap-node item1\nwait 1\n"
        "drag-node item1 DustBin\nwait 2\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t cancel = run.first("mark", {{"text", "cancel"}}).frame;
    // The hint returns 0.3 s after the cancel, which is 9 frames.
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni0"}, {"loop", "true"}},
                      frameAfter(cancel, 0.3)));
    // Released, then picked again 0.1 s later: the release's hint never plays.
    const int64_t released = run.first("mark", {{"text", "released"}}).frame;
    // The new pick comes about 3 frames after the release, before the 9 frames are over, so it has
    // to drop the pending hint. Otherwise the hint would play while the item is held.
    EXPECT_FALSE(
        hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni0"}}, frameAfter(released, 0.3)));
    // The item was never lost: the later drag drops it.
    EXPECT_EQ(run.count("anim", {{"file", kBin}, {"name", "itemDrop0"}}), 1u);
    // The bin opens on every pick, whether or not the item ends up in it: cancelled drag, released
    // drag, tap and final drag make 4.
    EXPECT_EQ(run.count("anim", {{"file", kBin}, {"name", "OPenDustbin"}}), 4u);
}

// Touching items out of turn does nothing: not before the intro has armed the
// first one, not the second piece of rubbish while the first is offered.
TEST(KitchenCleaning, ItemsThatAreNotArmedIgnoreTouches) {
    // The first group of touches falls into the intro, when nothing is armed. After 11 more
    // seconds item1 is on offer, so item2, item7 and item6 are still out of turn.
    frames::Run run = levelplay::play(
        "tap-node btn2\nwait 2\ntap-node item1\ntap-node item5\ntap-node Girl1\ntap-node item8\n"
        "wait 11\ndrag-node item2 DustBin\ntap-node item7\nrub-node item6 dust1 20\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // No animation name is given, so this covers the bin's opening as well as the drops.
    EXPECT_EQ(run.count("anim", {{"file", kBin}}), 0u);
    for (const char* anim : {"TowalMove", "RemoveWater", "FrigeBgComing", "DishwashBgCome"})
        EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", anim}}), 0u) << anim;
    const int64_t ready = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(ready, 0);
    // The button that opened the level plays this sound as well, so counting starts when the level
    // is ready.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, ready), 0u);
}

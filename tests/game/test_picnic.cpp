// Level 8 played through by its QA script (every step's sounds and animations
// at their times, the background loops, up to the popup), drags released off
// their targets, the one-tap calls, and the buttons.
#include <gtest/gtest.h>

#include <vector>

#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

// Runs level 8 from a script and then checks the recorded events, frame by frame, for sounds,
// animations, settings and scene changes. The expected course of play is kept as data in steps(),
// which the full playthrough hands to expectSteps together with the frame the level became ready.
// The other tests cut the same script short with kThis.until(), add their own touches and judge
// what follows. State that leaves no event, such as a node's position or the armed item, is read
// from the running level in an atEnd callback and compared after the run.
constexpr const char* kLevel = "GamePlayScenePicnic";
const levelplay::ThisLevel kThis{kLevel, "level8.txt"};
constexpr const char* kMain = "picnic.csb";
constexpr const char* kPopup = "levelUpMenu.csb";
constexpr const char* kBoom = "sounds/explosion.mp3";
const std::string kSpeak = "sounds/picnic-fun/speaking/";
// Indexed by plate in the first four steps, and again from index 2 for the two put steps, so the
// order of this list matters twice.
const std::vector<std::string> kDishes = {
    "apply-when-dishes-draged (5).mp3", "apply-when-dishes-draged (6).mp3",
    "apply-when-dishes-draged (1).mp3", "apply-when-dishes-draged (2).mp3"};
// The first and last entries are the same recording, so a search for this sound alone can't tell
// the first drop from the fourth. The playthrough therefore searches between two frames.
const std::vector<std::string> kFonts = {"sound-fonts-placed (1).mp3", "sound-fonts-placed (2).mp3",
                                         "sound-fonts-placed (3).mp3",
                                         "sound-fonts-placed (1).mp3"};

// Lists the steps in the order of play: four plates, four foods placed, four foods eaten, the
// piano, two put steps, the piano leaving and the books. Each step is found by its own animation,
// and its follows count seconds from that moment. The last flag of a follow, where given, asks for
// a looping animation.
std::vector<Step> steps() {
    std::vector<Step> t;
    for (int i = 0; i < 4; ++i) {
        Step s{"anim",
               kMain,
               n("basketPlateW", i),
               {{0, "effect", kSpeak + kDishes[i], ""}, {1, "effect", kBoom, ""}}};
        // Plates 0 to 2 each lead to the offer of the next one: after basketPlateW0,
        // basketPlateAnim1 must loop from 2 s on.
        if (i < 3) {
            s.follows.push_back({2, "anim", kMain, n("basketPlateAnim", i + 1), true});
        } else {
            // The fourth plate has no successor. It brings the food in at 2 s, and the first food
            // is offered with its spoken line one second later.
            s.follows.push_back({2, "anim", kMain, "foodComes", true});
            s.follows.push_back({3, "anim", kMain, "foodAnim0", true});
            s.follows.push_back({3, "effect", kSpeak + "yummy-fruits-place.mp3", ""});
        }
        t.push_back(s);
    }
    for (int i = 0; i < 4; ++i) {
        Step s{"anim",
               kMain,
               n("foodW", i),
               {{0, "effect", kSpeak + kFonts[i], ""}, {1, "effect", kBoom, ""}}};
        // The fourth food gets no follow here, because no foodAnim4 is expected after it.
        if (i < 3) s.follows.push_back({2, "anim", kMain, n("foodAnim", i + 1), true});
        t.push_back(s);
    }
    // A null entry falls back to the first recording below, so the four foods are heard with
    // recordings 1, 2, 1, 2.
    const char* firstEating[] = {"while-eating (1).mp3", "while-eating (2).mp3", nullptr,
                                 "while-eating (2).mp3"};
    for (int i = 0; i < 4; ++i) {
        Step s{"anim",
               kMain,
               n("food", i, "Eating"),
               {{0, "effect", "sounds/picnic-fun/eat2.mp3", ""}}};
        s.follows.push_back(
            {0, "effect", kSpeak + (firstEating[i] ? firstEating[i] : "while-eating (1).mp3"), ""});
        // Eating the last food brings in the two buttons that call the piano and the books.
        if (i == 3) s.follows.push_back({1, "anim", kMain, "2ndBtnsCome"});
        t.push_back(s);
    }
    t.push_back({"anim",
                 kMain,
                 "pianoCome",
                 {{0, "effect", "sounds/picnic-fun/add-new-piano-button.mp3", ""}}});
    // These steps reuse the last two dish recordings: put0 plays kDishes[2] and put1 plays
    // kDishes[3].
    for (int i = 0; i < 2; ++i) {
        Step s{"anim",
               kMain,
               n("put", i),
               {{0, "effect", kSpeak + kDishes[2 + i], ""},
                {1, "anim", kMain, "closeBasket"},
                {2, "effect", kBoom, ""}}};
        // Only the second put step adds this line, at the same moment as its explosion.
        if (i == 1) s.follows.push_back({2, "effect", kSpeak + "piano-out-of-order.mp3", ""});
        t.push_back(s);
    }
    t.push_back({"anim", kMain, "pianoBack", {{0, "effect", kBoom, ""}}});
    t.push_back({"anim",
                 kMain,
                 "bookCome",
                 {{0, "effect", kSpeak + "place-sound-font.mp3", ""},
                  {0, "effect", kSpeak + "book-open.mp3", ""}}});
    // The playthrough ends here: the popup must enter 1.5 s after the books leave.
    t.push_back({"anim", kMain, "bookBack", {{1.5, "anim", kPopup, "enter"}}});
    return t;
}

}  // namespace

TEST(Picnic, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    frames::Run run = levelplay::play(kThis.script());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    // Two clocks are used below. Loading and the background loops count from entering the screen,
    // while the opening and the steps count from the moment the level is ready.
    const int64_t entered = run.first("entered", {{"screen", kLevel}}).frame;
    const int64_t r = run.first("ready", {{"screen", kLevel}}).frame;
    ASSERT_GE(entered, 0);
    ASSERT_GE(r, 0);
    // The car loops from the start; the loading screen opens when entered.
    EXPECT_GE(
        run.first("anim", {{"file", "Maincar.csb"}, {"name", "CarANi"}, {"loop", "true"}}).frame,
        0);
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "isOnLoading"}, {"value", "true"}}, entered));
    // Opening.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", kSpeak + "start.mp3"}}, r));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "basketCome"}, {"loop", "false"}},
                      frameAfter(r, 3)));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", kMain}, {"name", "basketPlateAnim0"}, {"loop", "true"}},
                      frameAfter(r, 4)));
    // Background loops from entering: the girls every 17.1666 s, an expression every 12 s.
    for (const char* girl : {"MainGirl1.csb", "MainGirl2.csb"}) {
        EXPECT_TRUE(
            hasAt(run, "anim", {{"file", girl}, {"name", "Breath"}}, frameAfter(entered, 0.5)));
        EXPECT_TRUE(
            hasAt(run, "anim", {{"file", girl}, {"name", "PaintinAni"}}, frameAfter(entered, 2.5)));
        // The second round of the loop: 0.5 s for the first breath plus one period of 17.1666 s
        // gives 17.6666 s.
        EXPECT_TRUE(
            hasAt(run, "anim", {{"file", girl}, {"name", "Breath"}}, frameAfter(entered, 17.6666)));
    }
    // Expressions are recognised by their folder, since the file played may differ. At 2 s and
    // then every 12 s, the fourth falls due 38 s after entering, so the run has to last at least
    // that long.
    std::vector<int64_t> expressions;
    for (const auto& e : run.all("effect"))
        if (e["file"].rfind("expressions/", 0) == 0) expressions.push_back(e.frame);
    ASSERT_GE(expressions.size(), 4u);
    EXPECT_EQ(expressions[0], frameAfter(entered, 2));
    EXPECT_EQ(expressions[1], frameAfter(entered, 14));

    levelsteps::expectSteps(run, steps(), r);

    // The new piano buttons and the books have no animation of their own: their
    // drops are found by their sounds after the piano, resp. the shelf, came.
    const int64_t piano = run.first("anim", {{"file", kMain}, {"name", "pianoCome"}}).frame;
    const int64_t shelf = run.first("anim", {{"file", kMain}, {"name", "bookCome"}}).frame;
    // Returns the frames at which a spoken sound began strictly between two frames. Because both
    // ends are left out, a drop's own frame can be passed as the next start without finding that
    // drop again.
    const auto placedAfter = [&](const std::string& sound, int64_t from, int64_t to) {
        std::vector<int64_t> at;
        for (const auto& e : run.all("effect", {{"file", kSpeak + sound}}))
            if (e.frame > from && e.frame < to) at.push_back(e.frame);
        return at;
    };
    // The same recording also plays when foods and books are placed, so only the stretch between
    // the piano's and the shelf's arrival belongs to the piano buttons. Exactly one drop must lie
    // in it.
    const auto firstSlot = placedAfter(kFonts[0], piano, shelf);
    ASSERT_EQ(firstSlot.size(), 1u);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", kBoom}}, frameAfter(firstSlot[0], 1)));
    const int64_t back = run.first("anim", {{"file", kMain}, {"name", "pianoBack"}}).frame;
    // The second button is checked backwards from the piano leaving: at 30 frames a second, 1.5 s
    // is 45 frames.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", kSpeak + kFonts[1]}}, back - 45));  // 1.5 s before
    // The start of the search moves up with each book found. If it stayed at the shelf, the fourth
    // book, which shares its recording with the first, would be matched to the first book's drop.
    int64_t previous = shelf;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const auto drop =
            placedAfter(kFonts[i], previous, run.first("anim", {{"name", "bookBack"}}).frame);
        ASSERT_FALSE(drop.empty());
        EXPECT_TRUE(hasAt(run, "effect", {{"file", kBoom}}, frameAfter(drop[0], 1.5)));
        previous = drop[0];
    }
}

// A picked plate stops the main timeline at its frame and shows its marker; a
// release off the target hides the marker, glides home in 0.5 s and offers the
// plate again 1 s later, unless it was picked again meanwhile.
TEST(Picnic, PlateReleasedOffItsTargetGlidesHomeAndIsOfferedAgain) {
    // The starting values are ones the checks reject, so the test fails if the level isn't running
    // when the callback comes.
    int frame = -1;
    bool markerShown = false, dragging = false;
    // There is no release at the end of this script, so the plate is still held when the state is
    // read.
    frames::Run held = levelplay::play(
        kThis.until("drag-node plate0") + "down 934 156\nmove 800 200\nmove 700 300\n",
        levelsteps::atEnd([&] {
            if (auto* l = kThis.running()) {
                frame = l->sceneTimeline->currentFrame();
                markerShown = l->sceneRoot->child("platePlaced0")->visible();
                dragging = levelplay::holds(l->playState().dragged, "plate0");
            }
        }));
    ASSERT_EQ(held.result.status, 0) << held.result.error;
    EXPECT_EQ(frame, 35);
    EXPECT_TRUE(markerShown);
    EXPECT_TRUE(dragging);

    engine::Vec2 position;
    bool armed = false;
    // Set to true again because this time the marker is expected to be hidden.
    markerShown = true;
    // Three gestures on one plate: a cancelled touch with time to be offered again, a release
    // picked up again after 0.6 s, and a last release. Reading 0.7 s after the last one falls past
    // the 0.5 s glide but before the new offer at 1 s.
    frames::Run run =
        levelplay::play(kThis.until("drag-node plate0") +
                            "down 934 156\nmove 800 300\necho cancel\ncancel 800 300\nwait 1.2\n"
                            "down 934 156\nmove 800 300\necho released\nup 800 300\nwait 0.6\n"
                            "down 934 156\nmove 900 300\nup 900 300\nwait 0.7\n",
                        levelsteps::atEnd([&] {
                            if (auto* l = kThis.running()) {
                                position = l->sceneRoot->child("plate0")->position();
                                armed = levelplay::holds(l->playState().armed, "plate0");
                                markerShown = l->sceneRoot->child("platePlaced0")->visible();
                            }
                        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t cancel = run.first("mark", {{"text", "cancel"}}).frame;
    // A cancelled touch counts as a release off the target, and it also stops the playing effects
    // in the same frame.
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, cancel));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", kMain}, {"name", "basketPlateAnim0"}, {"loop", "true"}},
                      frameAfter(cancel, 1)));
    // Released, then picked again 0.6 s later: that release offers nothing.
    const int64_t released = run.first("mark", {{"text", "released"}}).frame;
    EXPECT_FALSE(hasAt(run, "anim", {{"file", kMain}, {"name", "basketPlateAnim0"}},
                       frameAfter(released, 1)));
    // The plate must be back at its starting place, which is also where each touch of the script
    // goes down.
    EXPECT_NEAR(position.x, 934.33f, 0.01f);
    EXPECT_NEAR(position.y, 156.38f, 0.01f);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(markerShown);
    // No gesture reached the target, so the animation of a placed plate must not appear at all.
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "basketPlateW0"}}), 0u);
}

// A new piano button released off its slot glides home; the slot stays shown.
// The calls react to their first tap only, and touches beside the offered item
// do nothing.
TEST(Picnic, PianoButtonSlotStaysShownAndCallsReactOnce) {
    bool slotShown = false, armed = false;
    engine::Vec2 position;
    frames::Run run = levelplay::play(
        kThis.until("drag-node pianoBtn0") + "down 338 58\nmove 338 150\nup 338 150\nwait 0.6\n",
        levelsteps::atEnd([&] {
            if (auto* l = kThis.running()) {
                slotShown = l->sceneRoot->child("frame")->child("btn0")->visible();
                // The play state calls this item pianoButton0, while its node in the scene is
                // pianoBtn0. For the plates both names are the same.
                armed = levelplay::holds(l->playState().armed, "pianoButton0");
                position = l->sceneRoot->child("pianoBtn0")->position();
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_TRUE(slotShown);
    EXPECT_TRUE(armed);
    EXPECT_NEAR(position.x, 338.56f, 0.01f);
    EXPECT_NEAR(position.y, 58.22f, 0.01f);

    // Taps beside the button first, then twice on it in a row, and once more after 1.5 s when the
    // piano is already there. The other button is tapped too, while the piano is still waiting for
    // its buttons.
    frames::Run twice =
        levelplay::play(kThis.until("tap-node 2ndBtn0") +
                        "tap 700 600\ntap-node 2ndBtn0\ntap-node 2ndBtn0\nwait 1.5\n"
                        "tap-node 2ndBtn0\ntap-node 2ndBtn1\nwait 1.5\n");
    ASSERT_EQ(twice.result.status, 0) << twice.result.error;
    EXPECT_EQ(twice.count("anim", {{"file", kMain}, {"name", "pianoCome"}}), 1u);
    EXPECT_EQ(twice.count("effect", {{"file", "sounds/picnic-fun/add-new-piano-button.mp3"}}), 1u);
    // In the order of play the books come only after the piano has left, so the early tap on
    // 2ndBtn1 must have no effect.
    EXPECT_EQ(twice.count("anim", {{"file", kMain}, {"name", "bookCome"}}), 0u);
}

TEST(Picnic, HomeStoresEightAndNextStoresNothing) {
    // Home is tapped 2.5 s after the fourth plate is placed, between the food's arrival at 2 s and
    // its first offer at 3 s. The 2 s wait afterwards runs past that offer, so a step that
    // survived the scene change would show up.
    frames::Run home = levelplay::play(
        kThis.until("drag-node plate3") +
        "drag-node plate3 platePlaced3\nwait 2.5\necho home\ntap-node homeButton\nwait 2\n");
    ASSERT_EQ(home.result.status, 0) << home.result.error;
    const int64_t h = home.first("mark", {{"text", "home"}}).frame;
    EXPECT_TRUE(hasAt(home, "setting", {{"key", "HandPointerPosition"}, {"value", "8"}}, h));
    EXPECT_TRUE(hasAt(home, "scene", {{"screen", "GamePlaySceneSelection"}}, h));
    // The pending step (the first dish at +3 s) never comes.
    EXPECT_EQ(home.count("anim", {{"file", kMain}, {"name", "foodComes"}}), 1u);
    // This would be seen if leaving the level did not drop its pending steps.
    EXPECT_EQ(home.count("anim", {{"file", kMain}, {"name", "foodAnim0"}}), 0u);

    frames::Run next = levelplay::play(kThis.until("drag-node plate0") +
                                       "echo next\ntap-node nextButton\nwait 1\n");
    ASSERT_EQ(next.result.status, 0) << next.result.error;
    const int64_t x = next.first("mark", {{"text", "next"}}).frame;
    EXPECT_TRUE(hasAt(next, "scene", {{"screen", "GamePlayScenePainting"}}, x));
    // Counted only from the tap on, so that an earlier write of the same setting doesn't matter.
    EXPECT_EQ(levelplay::countFrom(next, "setting", {{"key", "HandPointerPosition"}}, x), 0u);
}

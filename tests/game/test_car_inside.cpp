// Level 6 played through by its QA script (every step's sounds and animations
// at their times, up to the popup), activities answering only in turn, the
// snack pages, money and brush released away from their targets, and next
// during the last pending step.
#include <gtest/gtest.h>

#include <vector>

#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneCarInside";
// Pairs the screen name with its script, so the tests can take the whole script or cut it at a
// chosen command and go on differently.
const levelplay::ThisLevel kThis{kLevel, "level6.txt"};
// File and animation names are matched as text against the run's events. Spellings such as
// MusiceShow and MoenyBgOut must therefore stay as they are unless the content changes with them.
constexpr const char* kMain = "Carinside.csb";
constexpr const char* kEat = "CarEat.csb";
constexpr const char* kBelt = "CarBeltMaking.csb";
constexpr const char* kMoney = "CarMoneyInsert.csb";
constexpr const char* kDrawing = "CarDrawing.csb";
constexpr const char* kPopup = "levelUpMenu.csb";

// Builds the expected sequence in playing order. Each entry is an animation, and its inner list
// holds what must follow, with delays in seconds counted from that entry. A trailing true marks a
// looping animation, here the hint for what can be touched next.
std::vector<Step> steps() {
    std::vector<Step> t;
    t.push_back({"anim", kMain, "MusiceShow", {{1, "anim", kMain, "btnAni2", true}}});
    t.push_back({"anim", kMain, "EatingBgCome", {}});
    // One snack from each page: items 0 to 2 are on the first page, 3 and 4 on the second. The
    // names built are Eat0 and Eat3.
    for (int i : {0, 3})
        t.push_back({"anim", kEat, n("Eat", i), {{0.5, "effect", "sounds/eat1.mp3", ""}}});
    t.push_back({"anim", kMain, "eatingBgOut", {{3.5, "anim", kMain, "btnAni3", true}}});
    t.push_back({"anim",
                 kBelt,
                 "BeltMoveOn",
                 {{0, "effect", "sounds/belt-joined.mp3", ""}, {4, "anim", kBelt, "GridComing"}}});
    t.push_back({"anim",
                 kBelt,
                 "GridDown",
                 {{4.5, "anim", kMain, "FlowerMove"},
                  {9, "effect", "sounds/flowers-pick.mp3", ""},
                  {9, "anim", kMain, "btnAni4", true}}});
    t.push_back({"anim",
                 kMain,
                 "MoneyBgComing",
                 {{0, "effect", "sounds/saving-box-come.mp3", ""},
                  {1.5, "anim", kMoney, "itemAni0", true}}});
    // Indexed by drop number. The third slot is empty because drop 2 takes the branch below and
    // never reads it; the slot only keeps drops 3 and 4 at their own indexes.
    const char* sounds[] = {"sounds/insert-money1.mp3", "sounds/insert-money2.mp3", "",
                            "sounds/insert-money4.mp3", "sounds/insert-money2.mp3"};
    for (int j = 0; j < 5; ++j) {
        Step s{"anim", kMoney, n("drop", j), {{0, "effect", "sounds/money-insert.mp3", ""}}};
        // The third drop brings in further items before the next hint. Its sound comes at 1.3333 s
        // as for the others, ItemComing 2 s after that, and itemAni3 another 1.5 s later, at
        // 4.8333 s.
        if (j == 2) {
            s.follows.push_back({1.3333, "effect", "sounds/insert-money3.mp3", ""});
            s.follows.push_back({3.3333, "anim", kMoney, "ItemComing"});
            s.follows.push_back({4.8333, "anim", kMoney, "itemAni3", true});
        } else {
            // The next item's hint starts together with the sound: drop0 leads to itemAni1, and
            // the last, drop4, to itemAni5.
            s.follows.push_back({1.3333, "effect", sounds[j], ""});
            s.follows.push_back({1.3333, "anim", kMoney, n("itemAni", j + 1), true});
        }
        t.push_back(s);
    }
    t.push_back({"anim",
                 kMoney,
                 "KeyWorking",
                 {{7, "anim", kMain, "MoenyBgOut"},
                  {8.3333, "anim", kMain, "BoyOut"},
                  {9.8333, "anim", kMain, "btnAni5", true}}});
    t.push_back({"anim", kMain, "DrawingBgCome", {{1.5, "anim", kDrawing, "BrushAni", true}}});
    // The popup belongs to the painting's closing animation and enters 1.3333 s after it, so a run
    // that never plays DrawingBgOut should not reach the popup either.
    t.push_back({"anim", kMain, "DrawingBgOut", {{1.3333, "anim", kPopup, "enter"}}});
    return t;
}

}  // namespace

TEST(CarInside, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    // Starting values that cannot pass the checks below: if the level is no longer running at the
    // end, the callback returns early and the test fails instead of passing unseen.
    int opacity = -1;
    bool beltShown = false;
    std::string beltPicture;
    frames::Run run = levelplay::play(
        kThis.script(), levelsteps::atEnd([&] {
            auto* l = kThis.running();
            if (!l) return;
            opacity = l->sceneRoot->childPath("DrawingBg/flower1")->opacity();
            engine::Node* belt = l->sceneRoot->childPath("Car/car/Girl/BeltBone/Belt");
            beltShown = belt->visible();
            beltPicture = belt->textureFile();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    const int64_t r = kThis.ready(run);
    // Every expected frame below is computed from r, so without a valid ready frame the remaining
    // checks would mean nothing.
    ASSERT_GE(r, 0);
    // The intro: two speech pop-ups, then the ride starts and the music button bobs.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/Carinsidestart.mp3"}}, r));
    // The pop-up sound leads each speech by one second: 3 s before the voice at 4 s, and 7.3333 s
    // before the one at 8.3333 s.
    for (double at : {3.0, 7.3333})
        EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/popup-come.mp3"}}, frameAfter(r, at)));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/carinside/popup1.mp3"}}, frameAfter(r, 4)));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", "CarPopUp1.csb"}, {"name", "lipAni"}, {"loop", "true"}},
                      frameAfter(r, 4)));
    EXPECT_TRUE(
        hasAt(run, "effect", {{"file", "sounds/carinside/popup2.mp3"}}, frameAfter(r, 8.3333)));
    // The sound and the four looping animations checked next must all start on this same frame.
    const int64_t ride = frameAfter(r, 11.8333);
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/music-turn-on.mp3"}}, ride));
    EXPECT_TRUE(hasAt(run, "anim",
                      {{"file", "CarGirl.csb"}, {"name", "waterThorw"}, {"loop", "true"}}, ride));
    EXPECT_TRUE(
        hasAt(run, "anim", {{"file", "CarAni.csb"}, {"name", "CarAni"}, {"loop", "true"}}, ride));
    EXPECT_TRUE(
        hasAt(run, "anim", {{"file", "CarBgAni.csb"}, {"name", "bgMove"}, {"loop", "true"}}, ride));
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "btnAni1"}, {"loop", "true"}}, ride));

    levelsteps::expectSteps(run, steps(), r);

    // Two belt designs, each followed 0.8333 s later by the belt sound.
    const auto designs = run.all("anim", {{"file", kBelt}, {"name", "BeltMove"}});
    // Must stop the test on a wrong count, because the loop below would pass without checking
    // anything if the list were empty.
    ASSERT_EQ(designs.size(), 2u);
    for (const auto& d : designs)
        EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/belt-joined.mp3"}},
                          frameAfter(d.frame, 0.8333)));
    EXPECT_TRUE(beltShown);
    EXPECT_EQ(beltPicture, "belt/5.png");
    // 240 strokes: the pencil sound on every 40th.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/PencilSounds.mp3"}}), 6u);
    // A finished flower is fully opaque, beyond its 240 strokes; an unfinished one is only as
    // opaque as its stroke count, as the brush test below shows with 100.
    EXPECT_EQ(opacity, 255);
}

// No activity button answers before the intro ends, and afterwards only the
// one that is lit.
TEST(CarInside, ActivityButtonsAnswerOnlyInTurn) {
    // The first five level taps fall before the 11.8333 s intro is over. After 1.5 s more, btn2
    // and btn5 are tapped ahead of their turn, then btn1 twice: the first tap answers and the
    // second must not start the activity again.
    frames::Run run = levelplay::play(
        "tap-node btn6\nwait 11\n"
        "tap-node btn1\ntap-node btn2\ntap-node btn3\ntap-node btn4\ntap-node btn5\n"
        "wait 1.5\ntap-node btn2\ntap-node btn5\ntap-node btn1\ntap-node btn1\nwait 2\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "MusiceShow"}}), 1u);
    for (const char* anim : {"EatingBgCome", "BeltBgShow", "MoneyBgComing", "DrawingBgCome"})
        EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", anim}}), 0u) << anim;
    const int64_t ready = run.first("ready", {{"screen", kLevel}}).frame;
    // Counting from the ready frame leaves out sounds made on the way into the level. Of the nine
    // taps made inside it, one may give the selection sound.
    EXPECT_EQ(levelplay::countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, ready), 1u);
}

// After eating, the page last chosen is offered again (the first page before
// any page button); snacks can be eaten again and again.
TEST(CarInside, EatingRestoresTheLastChosenSnackPage) {
    // The script is kept up to stopAt, without that command, and more is appended. The array gives
    // the expected state of snacks 0 to 4, and eats counts the whole run, including snacks eaten
    // in the kept part: in the first case one from the script and one from more.
    struct Case {
        std::string stopAt;
        std::string more;
        std::array<bool, 5> armed;
        int eats;
    };
    const std::vector<Case> cases = {
        {"tap-node EatingBg/gridbtn1",
         "tap-node EatingBg/eatitem1\nwait 1.7\n",
         {1, 1, 1, 0, 0},
         2},
        {"tap-node EatingBg/gridbtn3",
         "tap-node EatingBg/eatitem4\nwait 1.7\n",
         {0, 0, 0, 1, 1},
         3},
        {"tap-node EatingBg/gridbtn3",
         "tap-node EatingBg/gridbtn2\ntap-node EatingBg/eatitem2\nwait 1.7\n",
         {1, 1, 1, 0, 0},
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt + " / " + c.more);
        std::array<bool, 5> armed{}, shown{};
        bool panelArmed = false;
        frames::Run run = levelplay::play(
            kThis.until(c.stopAt) + c.more, levelsteps::atEnd([&] {
                auto* l = kThis.running();
                if (!l) return;
                const PlayState state = l->playState();
                for (int i = 0; i < 5; ++i) armed[i] = levelplay::holds(state.armed, n("snack", i));
                panelArmed = levelplay::holds(state.armed, "snackPanel2");
                for (int i = 0; i < 5; ++i)
                    shown[i] = l->sceneRoot->childPath(n("EatingBg/eatitem", i))->visible();
            }));
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        EXPECT_EQ(armed, c.armed);
        // The same array serves both checks, since a snack should be visible exactly when it can
        // be tapped.
        EXPECT_EQ(shown, c.armed);
        EXPECT_TRUE(panelArmed);
        EXPECT_EQ(run.count("effect", {{"file", "sounds/eat1.mp3"}}), size_t(c.eats));
    }
}

// A coin released away from the hand pointer flies home and hints again; a note
// dropped on the hand pointer is not taken: it needs its own shadow.
TEST(CarInside, MoneyReleasedAwayFromItsTargetFliesHomeAndCanBePickedAgain) {
    engine::Vec2 coin{};
    // held and handShown start as true because they are expected to be false, so a callback that
    // returns early still fails the test.
    bool armed = false, held = true, handShown = true;
    frames::Run run = levelplay::play(
        kThis.until("drag-node MoneyBg/item0") +
            "down 489.45 133.84\nmove 400 300\nmove 300 400\necho released\nup 300 400\nwait 1\n",
        levelsteps::atEnd([&] {
            auto* l = kThis.running();
            if (!l) return;
            coin = l->sceneRoot->childPath("MoneyBg/item0")->position();
            const PlayState state = l->playState();
            armed = levelplay::holds(state.armed, "money0");
            held = levelplay::holds(state.dragged, "money0");
            handShown = l->handPointer->visible();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_NEAR(coin.x, 489.45f, 0.01f);
    EXPECT_NEAR(coin.y, 133.84f, 0.01f);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(held);
    EXPECT_FALSE(handShown);
    const int64_t released = run.first("mark", {{"text", "released"}}).frame;
    // The flight home takes 0.5 s. The hint also loops before the coin is picked up, so only its
    // exact frame after the release proves that it started again.
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMoney}, {"name", "itemAni0"}, {"loop", "true"}},
                      frameAfter(released, 0.5)));

    // The note is dragged twice, and a single drop3 shows that just one drag was taken. The final
    // 2 s wait leaves room for itemAni4, due 1.3333 s after the drop.
    frames::Run note = levelplay::play(kThis.until("drag-node MoneyBg/item3") +
                                       "drag-node MoneyBg/item3 HandPointer\nwait 1\n"
                                       "drag-node MoneyBg/item3 MoneyBg/Shadow1\nwait 2\n");
    ASSERT_EQ(note.result.status, 0) << note.result.error;
    EXPECT_EQ(note.count("anim", {{"file", kMoney}, {"name", "drop3"}}), 1u);
    EXPECT_EQ(note.count("anim", {{"file", kMoney}, {"name", "itemAni4"}, {"loop", "true"}}), 1u);
}

// Painting counts only moves over the flower; a release keeps the progress,
// sends the brush home and restarts its hint.
TEST(CarInside, BrushReleasedBeforeTheFlowerIsDoneReturnsHome) {
    int strokes = -1, opacity = -1;
    engine::Vec2 brush{};
    bool armed = false;
    // The first drag leaves the flower untouched and must add no strokes. The rub of 99 then
    // brings the count to exactly 100, so any stroke counted from the first drag would show as a
    // higher number.
    frames::Run run = levelplay::play(
        kThis.until("rub-node DrawingBg/item") +
            "down 483.64 171.48\nmove 480 250\nmove 470 300\nup 470 300\nwait 1\n"  // off the
                                                                                    // flower
            "echo rub\nrub-node DrawingBg/item DrawingBg/flower1 99\nwait 1\n",
        levelsteps::atEnd([&] {
            auto* l = kThis.running();
            if (!l) return;
            strokes = l->playState().counts["stroke"];
            opacity = l->sceneRoot->childPath("DrawingBg/flower1")->opacity();
            brush = l->sceneRoot->childPath("DrawingBg/item")->position();
            armed = levelplay::holds(l->playState().armed, "brush");
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(strokes, 100);
    EXPECT_EQ(opacity, 100);
    EXPECT_TRUE(armed);
    EXPECT_NEAR(brush.x, 483.64f, 0.01f);
    EXPECT_NEAR(brush.y, 171.48f, 0.01f);
    // The hint comes back after the rub's release.
    const int64_t rub = run.first("mark", {{"text", "rub"}}).frame;
    const auto hints =
        run.all("anim", {{"file", kDrawing}, {"name", "BrushAni"}, {"loop", "true"}});
    ASSERT_FALSE(hints.empty());
    // The hint also loops before the rub, so the last start is the one compared, and it must lie
    // well past the mark.
    EXPECT_GT(hints.back().frame, rub + 100);
    // With 100 of the 240 strokes done, the activity must not close.
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "DrawingBgOut"}}), 0u);
}

// Next while the painting's last sequence is pending: level 7 comes and the
// popup the sequence would have opened never does.
TEST(CarInside, NextDuringThePendingLastStepOpensNoPopup) {
    // The script is cut at its 4 s wait and only 1 s passes before next is tapped. The 4 s
    // afterwards give a sequence that was not cancelled time to show itself.
    frames::Run run =
        levelplay::play(kThis.until("wait 4 ") + "wait 1\ntap-node nextButton\nwait 4\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_GE(run.first("scene", {{"screen", "GamePlaySceneShopping"}}).frame, 0);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "DrawingBgOut"}}), 0u);
    // No animation name is given, so anything played from the popup's file fails the check.
    EXPECT_EQ(run.count("anim", {{"file", kPopup}}), 0u);
}

// Level 7 played through by its QA script (intro, girls' loop, every step at
// its time, up to the popup), the arrows' rules, released and re-picked items,
// halves finished by quick drops, and home mid-intro.
#include <gtest/gtest.h>

#include <vector>

#include "game/framework/level_registry.h"
#include "level_play.h"
#include "level_steps.h"

using namespace levelplay;
using namespace levelsteps;

namespace {

constexpr const char* kLevel = "GamePlaySceneShopping";
const levelplay::ThisLevel kThis{kLevel, "level7.txt"};
constexpr const char* kMain = "ShoppingScne.csb";
constexpr const char* kArrival = "ShoppinGirlCome.csb";
constexpr const char* kGirl1 = "ShoppingGirl1.csb";
constexpr const char* kGirl2 = "ShoppingGirl2.csb";
constexpr const char* kPopup = "levelUpMenu.csb";
constexpr const char* kItemMove = "sounds/shoppingitemMove.mp3";

// The indexes of the items armed now.
std::vector<int> armedItems() {
    std::vector<int> armed;
    const PlayState state = levelplay::stateOf(kLevel);
    for (int i = 0; i < 12; ++i)
        if (levelplay::holds(state.armed, levelsteps::n("item", i))) armed.push_back(i);
    return armed;
}

}  // namespace

TEST(Shopping, PlaythroughPlaysEveryStepAtItsTimeAndEndsWithThePopup) {
    int inTrolley = 0, entriesShown = -1;
    frames::Run run = levelplay::play(
        kThis.script(), levelsteps::atEnd([&] {
            auto* l = kThis.running();
            if (!l) return;
            entriesShown = 0;
            engine::Node* grid = l->sceneRoot->child("grid");
            engine::Node* bone = l->sceneRoot->child("Girl2")->child("traliFrontBone");
            for (int i = 0; i < 12; ++i) {
                inTrolley += bone->child(levelsteps::n("item", i))->visible();
                entriesShown += grid->child(std::to_string(i))->visible();
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("missing"), 0u);

    const int64_t r = kThis.ready(run);
    ASSERT_GE(r, 0);
    struct At {
        double at;
        std::string ev, file, name;
        bool loop = false;
    };
    const std::vector<At> intro = {
        {0, "effect", "sounds/Shoppingstart.mp3", ""},
        {3, "effect", "sounds/popup-come.mp3", ""},
        {3, "anim", kMain, "PopUpCome1"},
        {4, "effect", "sounds/shoppingScene/popup1.mp3", ""},
        {4, "anim", "ShoppingPopUp1.csb", "lipAni", true},
        {6, "anim", kMain, "PopUpOut1"},
        {7.3333, "effect", "sounds/popup-come.mp3", ""},
        {7.3333, "anim", kMain, "PopUpCome2"},
        {8.3333, "effect", "sounds/shoppingScene/popup2.mp3", ""},
        {8.3333, "anim", "ShoppingPopUp2.csb", "lipAni", true},
        {10.3333, "anim", kMain, "PopUpOut2"},
        {11.8333, "anim", kArrival, "CarComing"},
        // The girls' loop: its first step runs at the first frame after ready;
        // 3.16667 s is just over 95 frames, so the step comes in the 96th.
        {1.0 / 30, "anim", kGirl1, "breathing"},
        {1.0 / 30, "anim", kGirl2, "breathing"},
        {3.2, "anim", kGirl1, "pushTrali"},
        {3.8333, "anim", kGirl2, "traliMove"},
        {3.8333, "effect", "sounds/expressions/2.mp3", ""},
        {4.8333, "effect", "sounds/expressions/6.mp3", ""},
        {5.8333, "effect", "sounds/expressions/11.mp3", ""},
        {6.8333, "effect", "sounds/expressions/14.mp3", ""},
        {7.6666, "effect", "sounds/expressions/5.mp3", ""},
        {7.6666, "anim", kGirl2, "wait"},
        {7.6666, "anim", kGirl1, "dance"},
        {7.6666, "effect", "sounds/expressions/1.mp3", ""},
        // Its second pass, 11.5 s on.
        {11.5, "anim", kGirl1, "breathing"},
    };
    for (const At& a : intro) {
        std::map<std::string, std::string> match = {{"file", a.file},
                                                    {"loop", a.loop ? "true" : "false"}};
        if (a.ev == "anim") match["name"] = a.name;
        EXPECT_TRUE(hasAt(run, a.ev, match, frameAfter(r, a.at))) << a.file << " " << a.name;
    }

    levelsteps::expectSteps(run,
                            {{"anim", kArrival, "GirShow", {{2, "anim", kMain, "CarBgOut"}}},
                             {"anim", kMain, "bgMoveNext", {}},
                             {"anim", kMain, "BgMoveBack", {}},
                             {"anim", kMain, "gridMove", {{1, "anim", kPopup, "enter"}}}},
                            r);
    // The car step is the selection sound in the frame of the tap.
    const int64_t car = run.first("anim", {{"file", kArrival}, {"name", "GirShow"}}).frame;
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/selection.mp3"}}, car));
    EXPECT_EQ(run.count("effect", {{"file", kItemMove}}), 12u);

    EXPECT_EQ(inTrolley, 12);
    EXPECT_EQ(entriesShown, 0);
}

// The arrows answer only once item 0 is in the trolley, each only while the
// other page is shown; bought items stay in the trolley whatever the paging.
TEST(Shopping, ArrowsPageOnlyWhenAllowedAndBoughtItemsStayBought) {
    std::vector<int> armed;
    frames::Run run =
        levelplay::play(kThis.until("drag-node PickItem0") +
                            "echo early\ntap-node grid/gridbtn1\ntap-node grid/gridbtn2\nwait 0.5\n"
                            "drag-node PickItem0 dummy\nwait 1.5\n"
                            "echo previous\ntap-node grid/gridbtn2\nwait 0.5\n"
                            "drag-node PickItem1 dummy\nwait 0.3\n"
                            "tap-node grid/gridbtn1\ntap-node grid/gridbtn1\nwait 1.2\n"
                            "tap-node grid/gridbtn2\nwait 1.2\n"
                            "echo trolley\ntap-node dummy\ndrag-node dummy PickItem3\nwait 1\n",
                        levelsteps::atEnd([&] { armed = armedItems(); }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "bgMoveNext"}}), 1u);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "BgMoveBack"}}), 1u);
    // Neither arrow answers before item 0 is bought, nor "previous" on the first page.
    const int64_t early = run.first("mark", {{"text", "early"}}).frame;
    const int64_t previous = run.first("mark", {{"text", "previous"}}).frame;
    for (const auto& e : run.all("effect", {{"file", "sounds/selection.mp3"}})) {
        EXPECT_FALSE(e.frame >= early && e.frame < early + 5) << e.frame;
        EXPECT_FALSE(e.frame >= previous && e.frame < previous + 3) << e.frame;
    }
    EXPECT_LT(run.first("anim", {{"file", kMain}, {"name", "bgMoveNext"}}).frame,
              run.first("anim", {{"file", kMain}, {"name", "BgMoveBack"}}).frame);
    // Back on the first page: item 2 only (0 and 1 are bought); touching the
    // trolley picks nothing again.
    EXPECT_EQ(armed, std::vector<int>({2}));
    const int64_t trolley = run.first("mark", {{"text", "trolley"}}).frame;
    EXPECT_EQ(countFrom(run, "effect", {{"file", "sounds/selection.mp3"}}, trolley), 0u);
    EXPECT_EQ(run.count("effect", {{"file", kItemMove}}), 2u);
}

// A released item flies home and returns to the shelf 0.5 s later (item 0 also
// brings the hand back); picked again before that, it stays in the finger.
TEST(Shopping, ReleasedItemsReturnToTheShelfUnlessPickedAgain) {
    struct State {
        bool pickShown = false, shelfShown = false, handShown = false, dragging = false;
        engine::Vec2 pickAt{};
    };
    auto state = [](State& s) {
        return levelsteps::atEnd([&s] {
            auto* l = kThis.running();
            if (!l) return;
            engine::Node* pick = l->sceneRoot->child("PickItem0");
            s.pickShown = pick->visible();
            s.pickAt = pick->position();
            s.shelfShown = l->sceneRoot->child("bg")->child("item0")->visible();
            s.handShown = l->handPointer->visible();
            s.dragging = levelplay::holds(l->playState().dragged, "item0");
        });
    };
    const std::string start = kThis.until("drag-node PickItem0");
    State released, repicked;
    frames::Run run =
        levelplay::play(start + "down 653 252\nmove 600 300\nmove 550 320\nup 550 320\nwait 0.6\n",
                        state(released));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_FALSE(released.pickShown);
    EXPECT_TRUE(released.shelfShown);
    EXPECT_TRUE(released.handShown);
    EXPECT_FALSE(released.dragging);
    EXPECT_NEAR(released.pickAt.x, 653.29f, 0.01f);
    EXPECT_NEAR(released.pickAt.y, 251.58f, 0.01f);

    // Cancelled, then taken again mid-flight and held past the return time.
    frames::Run again = levelplay::play(start +
                                            "down 653 252\nmove 600 300\ncancel 600 300\n"
                                            "down 620 285\nmove 610 290\nwait 0.8\n",
                                        state(repicked));
    ASSERT_EQ(again.result.status, 0) << again.result.error;
    EXPECT_TRUE(repicked.dragging);
    EXPECT_TRUE(repicked.pickShown);
    EXPECT_FALSE(repicked.shelfShown);
    EXPECT_FALSE(repicked.handShown);
}

// The half changes once, 2 s after its last drop, and offers the page shown
// then; when a page move is under way, the page it goes to. Quick last drops
// of the second half end the level once.
TEST(Shopping, HalvesEndOnceAndOfferThePageOfTheMoment) {
    std::vector<int> armed;
    frames::Run shown = levelplay::play(kThis.until("drag-node PickItem9"),
                                        levelsteps::atEnd([&] { armed = armedItems(); }));
    ASSERT_EQ(shown.result.status, 0) << shown.result.error;
    EXPECT_EQ(armed, std::vector<int>({9, 10, 11}));

    frames::Run moving =
        levelplay::play(kThis.until("wait 3.5") + "wait 2.2\ntap-node grid/gridbtn2\nwait 1.3\n",
                        levelsteps::atEnd([&] { armed = armedItems(); }));
    ASSERT_EQ(moving.result.status, 0) << moving.result.error;
    EXPECT_EQ(armed, std::vector<int>({6, 7, 8}));

    int popups = -1;
    frames::Run quick =
        levelplay::play(kThis.until("drag-node PickItem6") +
                            "drag-node PickItem6 dummy 3\ndrag-node PickItem7 dummy 3\n"
                            "drag-node PickItem8 dummy 3\nwait 5\n",
                        levelsteps::atEnd([&] { popups = popupsOver(kThis.running()); }));
    ASSERT_EQ(quick.result.status, 0) << quick.result.error;
    EXPECT_EQ(quick.count("anim", {{"file", kMain}, {"name", "gridMove"}}), 1u);
    EXPECT_EQ(quick.count("anim", {{"file", kPopup}, {"name", "enter"}}), 1u);
    EXPECT_EQ(popups, 1);
}

TEST(Shopping, HomeMidIntroStopsTheIntroAndTheGirls) {
    frames::Run run =
        levelplay::play("tap-node btn7\nwait 5\necho home\ntap-node homeButton\nwait 14\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t home = run.first("mark", {{"text", "home"}}).frame;
    ASSERT_GE(home, 0);
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "7"}}, home));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, home));
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "PopUpOut1"}}), 0u);
    EXPECT_EQ(run.count("anim", {{"file", kArrival}}), 0u);
    EXPECT_EQ(countFrom(run, "anim", {{"file", kGirl1}}, home + 1), 0u);
    EXPECT_EQ(countFrom(run, "effect", {{"file", "sounds/expressions/2.mp3"}}, home + 1), 0u);
}

// Two last drops less than 1 s apart: the half ends 1 s after the second, the
// drop that completed it, not after the first (and still only once).
TEST(Shopping, AHalfEndsOneSecondAfterTheDropThatCompletedIt) {
    const std::string dir = testfolder::make();
    frames::Run first = levelplay::play(kThis.until("drag-node PickItem4") +
                                        "drag-node PickItem4 dummy 3\nwait 0.5\n" +
                                        "drag-node PickItem5 dummy 3\nwait 0.5\ndump " + dir +
                                        "/early.json\nwait 1\ndump " + dir + "/late.json\n");
    ASSERT_EQ(first.result.status, 0) << first.result.error;
    const auto drops = first.all("effect", {{"file", kItemMove}});
    ASSERT_GE(drops.size(), 2u);
    // The dump falls more than 1 s after the next-to-last drop, less after the last.
    const levelplay::Pose early = levelplay::findInDump(dir + "/early.json", "6");
    const levelplay::Pose late = levelplay::findInDump(dir + "/late.json", "6");
    ASSERT_TRUE(early.found && late.found);
    EXPECT_FALSE(early.visible) << "the second half's entries came with the earlier drop";
    EXPECT_TRUE(late.visible);

    frames::Run second = levelplay::play(kThis.until("drag-node PickItem7") +
                                         "drag-node PickItem7 dummy 3\nwait 0.5\n"
                                         "drag-node PickItem8 dummy 3\nwait 5\n");
    ASSERT_EQ(second.result.status, 0) << second.result.error;
    const int64_t last = second.all("effect", {{"file", kItemMove}}).back().frame;
    const auto moved = second.all("anim", {{"file", kMain}, {"name", "gridMove"}});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].frame, frameAfter(last, 3));
    const auto popup = second.all("anim", {{"file", kPopup}, {"name", "enter"}});
    ASSERT_EQ(popup.size(), 1u);
    EXPECT_EQ(popup[0].frame, frameAfter(last, 4));
}

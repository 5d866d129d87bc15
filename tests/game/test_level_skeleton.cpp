// The level skeleton, driven through level 1: leaving by home and next from the
// middle of a step, cancelled and repeated drags, touches on items that are not
// armed, missing content, the layout table and the set-up order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "engine/physics/physics.h"
#include "game/framework/settings_keys.h"
#include "game/levels/level_scene.h"
#include "game/menus/level_selection.h"
#include "level_play.h"

using levelplay::countFrom;
using levelplay::frameAfter;
using levelplay::hasAt;

namespace {

constexpr const char* kLevel = "GamePlaySceneBreakFastMaking";
constexpr const char* kMain = "BreakFastMaking.csb";
// From a fresh level 1: the oil is offered 10.33 s after the 0.5 s fade.
constexpr const char* kUntilOil = "wait 11.5\n";
// From the oil to the first slice being offered (the script's own steps).
const std::string& untilFirstSlice() {
    static const std::string text = [] {
        std::string s = levelplay::scriptUntil("level1.txt", "drag-node item5");
        return s.substr(s.find("wait 12"));  // the level is started directly
    }();
    return text;
}

levelplay::Setup atLevel(std::function<void()> atEnd = {}) {
    return {.start = kLevel, .seed = 1, .atEnd = std::move(atEnd)};
}

}  // namespace

TEST(LevelSkeleton, HomeInTheMiddleOfAStepLeavesAtOnce) {
    engine::Vec2 hand, expectedHand;
    int stored = -1;
    frames::Run run = levelplay::play(
        std::string(kUntilOil) + "tap-node item1\nwait 1\ntap-node homeButton\nwait 4\n",
        atLevel([&] {
            stored = engine::runtime().settings.getInt(keys::kHandPointerPosition, -1);
            if (auto* sel = levelplay::runningLayer<GamePlaySceneSelection>()) {
                hand = sel->handPointer->position();
                expectedHand = sel->handPositions[GamePlaySceneSelection::handIndex(1)];
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;

    // The oil is pouring (looped) when home is touched.
    const auto working = run.first("anim", {{"file", kMain}, {"name", "ItemWorking1"}});
    ASSERT_GE(working.frame, 0);
    const auto leave = run.first("scene", {{"screen", "GamePlaySceneSelection"}});
    ASSERT_GT(leave.frame, working.frame);
    // Gate closed, effects stopped, click, hand position, all in the touch's frame.
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "touchState"}, {"value", "false"}}, leave.frame));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, leave.frame));
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/selection.mp3"}}, leave.frame));
    EXPECT_TRUE(
        hasAt(run, "setting", {{"key", "HandPointerPosition"}, {"value", "1"}}, leave.frame));
    // The oil step's pending calls never run: no stop at +2 s, no egg offered.
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemAni2"}}), 0u);
    EXPECT_EQ(countFrom(run, "effects_stopped", {}, leave.frame + 1), 0u);
    EXPECT_EQ(countFrom(run, "effect", {{"file", "sounds/oil-drop.mp3"}}, leave.frame + 1), 0u);
    // The selection shows its hand at level 1's hint position.
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(hand, expectedHand);
}

TEST(LevelSkeleton, NextDuringTheLastStepOpensNoPopupOverTheNextLevel) {
    std::string script = levelplay::scriptUntil("level1.txt", "wait 5 ");
    script = script.substr(script.find("wait 12"));
    // Next 0.4 s before the popup is due: the old scene still runs during the fade.
    frames::Run run = levelplay::play(script + "wait 4\ntap-node nextButton\nwait 3\n", atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_GE(run.first("anim", {{"file", "BreakFastEating.csb"}, {"name", "eat2"}}).frame, 0);
    EXPECT_EQ(run.count("anim", {{"file", "levelUpMenu.csb"}}), 0u);
    EXPECT_GE(run.first("scene", {{"screen", "GamePlaySceneKitchenCleaning"}}).frame, 0);
}

TEST(LevelSkeleton, NextDuringAnAnimationLeavesForLevelTwo) {
    frames::Run run = levelplay::play(
        std::string(kUntilOil) + "tap-node item1\nwait 2.7\ntap-node nextButton\nwait 3\n",
        atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto next = run.first("scene", {{"screen", "GamePlaySceneKitchenCleaning"}});
    ASSERT_GE(next.frame, 0);
    // Click first, then the click is cut with every effect, and the gate closes.
    EXPECT_TRUE(hasAt(run, "effect", {{"file", "sounds/selection.mp3"}}, next.frame));
    EXPECT_TRUE(hasAt(run, "effects_stopped", {}, next.frame));
    EXPECT_TRUE(hasAt(run, "setting", {{"key", "touchState"}, {"value", "false"}}, next.frame));
    // Level 1's pending steps end with the leaving (the egg was due during the fade).
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemAni2"}}), 0u);
}

TEST(LevelSkeleton, TouchesOnItemsThatAreNotArmedDoNothing) {
    // Everything is tapped during the intro (nothing armed yet), then the oil twice.
    std::string early;
    for (const char* path : {"item1", "item2", "item3", "item4", "item5", "item6", "item7", "item8",
                             "juiceBg/item1", "juiceBg/item8", "Item1", "Item2"})
        early += std::string("tap-node ") + path + "\n";
    frames::Run run = levelplay::play(
        "wait 1\n" + early + "wait 10\ntap-node item1\ntap-node item1\ntap-node item2\nwait 4\n",
        atLevel());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto oil = run.all("anim", {{"file", kMain}, {"name", "ItemWorking1"}});
    ASSERT_EQ(oil.size(), 1u);
    // Only the one accepted tap clicked; the egg was not armed yet when tapped.
    EXPECT_EQ(run.count("effect", {{"file", "sounds/selection.mp3"}}), 1u);
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "ItemWorking2"}}), 0u);
    for (const char* anim : {"OvenWorking", "SliceMoveonPlate", "TosterMachineWorking"})
        EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", anim}}), 0u) << anim;
    EXPECT_EQ(run.count("anim", {{"file", "BreakFastJuice.csb"}}), 0u);
}

TEST(LevelSkeleton, CancelledDragFliesHomeAndTheSliceCanBeDraggedAgain) {
    engine::Vec2 slicePosition;
    bool armed = false, dragging = true, handShown = true;
    frames::Run run = levelplay::play(
        untilFirstSlice() +
            "echo cancel\n"
            "down 671 219\nmove 600 300\nmove 500 350\ncancel 500 350\nwait 1\n"
            "echo release-and-repick\n"
            "down 671 219\nmove 640 250\nup 640 250\nwait 0.1\ndown 655 235\nwait 0.5\nup 655 235\n"
            "wait 1\n",
        atLevel([&] {
            if (auto* level = levelplay::runningLevel(kLevel)) {
                slicePosition = level->sceneRoot->child("item5")->position();
                const PlayState state = level->playState();
                armed = levelplay::holds(state.armed, "main4");  // the first slice
                dragging = levelplay::holds(state.dragged, "slice0");
                handShown = level->handPointer->visible();
            }
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // The mark's frame is the frame of the down; the cancel comes three frames later.
    const int64_t cancel = run.first("mark", {{"text", "cancel"}}).frame + 3;
    // Released off target: the hint loop replays 0.3 s after the cancel.
    EXPECT_TRUE(hasAt(run, "anim", {{"file", kMain}, {"name", "ItemAni5"}, {"loop", "true"}},
                      frameAfter(cancel, 0.3)));
    EXPECT_EQ(run.count("anim", {{"file", kMain}, {"name", "SliceDropInMachine1"}}), 0u);
    // Released and picked again within 0.3 s: the stale hint does not fire.
    const int64_t repick = run.first("mark", {{"text", "release-and-repick"}}).frame;
    EXPECT_EQ(countFrom(run, "anim", {{"file", kMain}, {"name", "ItemAni5"}}, repick + 1), 1u)
        << "only the final release replays the hint";
    EXPECT_FLOAT_EQ(slicePosition.x, 671.26f);
    EXPECT_FLOAT_EQ(slicePosition.y, 219.14f);
    EXPECT_TRUE(armed);
    EXPECT_FALSE(dragging);
    EXPECT_FALSE(handShown);

    // And the slice still drops when dragged onto the hand.
    frames::Run again = levelplay::play(untilFirstSlice() +
                                            "down 671 219\nmove 500 350\ncancel 500 350\nwait 1\n"
                                            "drag-node item5 HandPointer\nwait 1.5\n",
                                        atLevel());
    ASSERT_EQ(again.result.status, 0) << again.result.error;
    EXPECT_EQ(again.count("anim", {{"file", kMain}, {"name", "SliceDropInMachine1"}}), 1u);
    EXPECT_EQ(again.count("anim", {{"file", kMain}, {"name", "ItemAni6"}}), 1u);
}

TEST(LevelSkeleton, MissingLevelContentIsReportedNeverACrash) {
    // A copy of the content without the level's own scene files.
    namespace fs = std::filesystem;
    const fs::path content = fs::path(testfolder::make()) / "content";
    fs::copy(MP_CONTENT_DIR, content, fs::copy_options::recursive);
    for (const auto& entry : fs::directory_iterator(content / "scenes"))
        if (entry.path().filename().string().rfind("BreakFast", 0) == 0) fs::remove(entry.path());

    levelplay::Setup setup = atLevel();
    setup.resources = content.string();
    frames::Run run = levelplay::play(
        "wait 12\ndown 480 320\nmove 300 300\nup 300 300\ntap-node homeButton\nwait 1\n", setup);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_GE(run.count("missing", {{"kind", "file"}, {"name", "BreakFastMaking.csb"}}), 1u);
    EXPECT_GE(run.count("missing", {{"kind", "node"}, {"name", "item1"}}), 1u);
    // The buttons still work: home leads to the selection.
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
}

// The skeleton's values for all ten levels, row by row as the levels expect
// them (levels 4-10 are checked here before their screens exist).
TEST(LevelSkeleton, LayoutTableHoldsEveryLevelsButtonsFilesAndEnd) {
    using engine::Vec2;
    using End = LevelLayout::End;
    struct Row {
        const char* className;
        const char* sceneFile;
        const char* startSound;
        std::optional<Vec2> next, camera;
        Vec2 home, sound;
        const char* hand;
        const char* hand2;
        const char* explosion;
        bool dress, completion;
        End end;
    };
    constexpr const char* kExp = "particles/explosion.plist";
    const std::optional<Vec2> none;
    // clang-format off
    const Row rows[] = {
        {"GamePlaySceneBreakFastMaking", "BreakFastMaking.csb", "sounds/Breakfaststart.mp3",
         Vec2{210, 40}, none, {60, 40}, {130, 40}, "HandAni1.csb", nullptr, kExp, true, true,
         End::LevelUp},
        {"GamePlaySceneKitchenCleaning", "KitchenCleaning.csb", "sounds/kitchcleaningstart.mp3",
         Vec2{920, 410}, none, {920, 550}, {920, 480}, "HandAni1.csb", nullptr, kExp, true, true,
         End::LevelUp},
        {"GamePlaySceneTwinSpa", "TwinSpa.csb", "sounds/spastart.mp3", Vec2{900, 400}, none,
         {900, 550}, {900, 470}, "HandAni1.csb", nullptr, kExp, true, true, End::LevelUp},
        {"GamePlayScenceDressUp", "DressUp.csb", "sounds/DressUpstart.mp3", Vec2{920, 50},
         Vec2{840, 50}, {680, 50}, {760, 50}, nullptr, nullptr, kExp, true, false, End::None},
        {"GamePlaySceneMakeUp", "MakeUp.csb", "sounds/MakeUpstart.mp3", Vec2{920, 310},
         Vec2{920, 390}, {920, 550}, {920, 470}, nullptr, nullptr, kExp, true, false, End::None},
        {"GamePlaySceneCarInside", "Carinside.csb", "sounds/Carinsidestart.mp3", Vec2{50, 30},
         none, {50, 230}, {50, 140}, "HandAni1.csb", nullptr, kExp, true, true, End::LevelUp},
        {"GamePlaySceneShopping", "ShoppingScne.csb", "sounds/Shoppingstart.mp3", Vec2{910, 550},
         none, {730, 550}, {820, 550}, "HandAni1.csb", "HandAni2.csb", kExp, true, true,
         End::LevelUp},
        {"GamePlayScenePicnic", nullptr, "sounds/picnic-fun/speaking/start.mp3", Vec2{40, 410},
         none, {40, 550}, {40, 480}, nullptr, nullptr, kExp, false, false, End::LevelUp},
        {"GamePlayScenePainting", "PaintingScene.csb", "sounds/Picnicstart.mp3", Vec2{210, 40},
         none, {30, 40}, {120, 40}, "HandAni2.csb", nullptr, kExp, true, true, End::LevelUp},
        {"GamePlaySceneBeachParty", "BeachScene.csb", "sounds/beachstart.mp3", none,
         Vec2{200, 40}, {30, 40}, {110, 40}, "HandAni2.csb", nullptr,
         "particles/endScene.plist", true, true, End::EndMenu},
    };
    // clang-format on
    auto text = [](const char* s) { return std::string(s ? s : "(none)"); };
    EXPECT_EQ(levelLayout(0), nullptr);
    EXPECT_EQ(levelLayout(11), nullptr);
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const Row& want = rows[n - 1];
        const LevelLayout* got = levelLayout(n);
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(got->number, n);
        EXPECT_EQ(text(got->className), want.className);
        EXPECT_EQ(text(got->sceneFile), text(want.sceneFile));
        EXPECT_EQ(text(got->startSound), want.startSound);
        EXPECT_EQ(got->next, want.next);
        EXPECT_EQ(got->camera, want.camera);
        EXPECT_EQ(got->home, want.home);
        EXPECT_EQ(got->sound, want.sound);
        EXPECT_EQ(text(got->handFile), text(want.hand));
        EXPECT_EQ(text(got->hand2File), text(want.hand2));
        EXPECT_EQ(text(got->explosionFile), want.explosion);
        EXPECT_EQ(got->dressParticle, want.dress);
        EXPECT_EQ(got->completionEffect, want.completion);
        EXPECT_EQ(got->end, want.end);
    }
}

// What the shared set-up, LoadButton and the entered step leave in level 1's
// layer, in the order they are added, before any touch.
TEST(LevelSkeleton, SetUpAndLoadButtonBuildTheLayerInOrder) {
    struct Expect {
        const char* name;
        engine::Vec2 pos;
        int z;
        bool visible;
    };
    // clang-format off
    const Expect order[] = {
        {"edgeBox", {480, 320}, 0, true},
        {"BreakFastMaking", {480, 320}, 0, true},
        {"nextButton", {210, 40}, 1, true},
        {"homeButton", {60, 40}, 1, true},
        {"soundMenu", {0, 0}, 2, true},
        {"explosionParticle", {480, 320}, 5, true},
        {"touchParticle", {480, 320}, 6, true},
        {"dressParticle", {510, 50}, 6, true},
        {"photoFrame", {0, 0}, 20, false},
        {"completionEffect", {480, 320}, 5, true},
        {"adLoadingScreen", {0, 0}, 9, true},
        {"blackEntry", {0, 640}, 20, true},
        {"exitDialog", {0, 0}, 100, true},  // right after the black entry sprite
    };
    // clang-format on
    std::vector<std::string> names, missing;
    std::vector<const Expect*> wrong;
    bool emittersStopped = false, starsStopped = false, handHidden = false, cameraless = false;
    bool accelerometer = false;
    engine::PhysicsMaterial material{};
    float border = 0;
    engine::Size box{};
    engine::Vec2 soundAt{}, blackScale{}, blackAnchor{-1, -1}, frameAnchor{-1, -1}, rootAnchor{};
    frames::Run run = levelplay::play(
        "wait 0.1\n", atLevel([&] {
            auto* level = levelplay::runningLevel(kLevel);
            if (!level) return;
            for (const auto& child : level->children()) names.push_back(child->name());
            for (const Expect& e : order) {
                engine::Node* node = level->child(e.name);
                if (!node || node->isPlaceholder()) {
                    missing.push_back(e.name);
                    continue;
                }
                if (!(node->position() == e.pos) || node->z() != e.z ||
                    node->visible() != e.visible)
                    wrong.push_back(&e);
            }
            if (auto* item = level->child("soundMenu")->child("soundItem"))
                soundAt = item->position();
            emittersStopped = true;
            for (auto* emitter :
                 {level->explosionParticle, level->touchParticle, level->dressParticle})
                emittersStopped = emittersStopped && emitter && !emitter->active();
            starsStopped = true;
            for (auto* star : level->completionStars)
                starsStopped =
                    starsStopped && star && !star->active() && star->particleCount() == 0;
            handHidden = level->handPointer && !level->handPointer->visible();
            cameraless = level->cameraButton == nullptr;
            accelerometer = engine::runtime().dispatcher.accelerometerEnabled();
            if (auto* body = level->child("edgeBox")->physicsBody()) {
                material = body->material();
                border = body->border();
                box = body->boxSize();
            }
            auto* black = level->child("blackEntry");
            blackScale = {black->scaleX(), black->scaleY()};
            blackAnchor = black->anchor();
            frameAnchor = level->photoFrame->anchor();
            rootAnchor = level->sceneRoot->anchor();
        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    for (const std::string& name : missing) ADD_FAILURE() << name << " is missing";
    for (const Expect* e : wrong) ADD_FAILURE() << e->name << " is not placed as expected";
    std::vector<std::string> expectedNames;
    for (const Expect& e : order) expectedNames.push_back(e.name);
    EXPECT_EQ(names, expectedNames);

    EXPECT_EQ(soundAt, (engine::Vec2{130, 40}));
    EXPECT_TRUE(emittersStopped);
    EXPECT_TRUE(starsStopped);
    EXPECT_TRUE(handHidden);
    EXPECT_TRUE(cameraless);
    EXPECT_TRUE(accelerometer);
    EXPECT_FLOAT_EQ(material.density, 0.1f);
    EXPECT_FLOAT_EQ(material.restitution, 0.5f);
    EXPECT_FLOAT_EQ(material.friction, 0.5f);
    EXPECT_FLOAT_EQ(border, 3);
    EXPECT_FLOAT_EQ(box.width, 960);
    EXPECT_FLOAT_EQ(box.height, 640);
    EXPECT_EQ(blackScale, (engine::Vec2{9.8f, 10.0f}));
    EXPECT_EQ(blackAnchor, (engine::Vec2{0, 0}));
    EXPECT_EQ(frameAnchor, (engine::Vec2{0, 0}));
    EXPECT_EQ(rootAnchor, (engine::Vec2{0.5f, 0.5f}));

    // While the scene is built: the hand loops "HandAni", then the loading screen
    // opens (the last act of LoadButton); entered, ready and the start sound follow.
    auto index = [&](const std::string& ev, const std::map<std::string, std::string>& match) {
        for (size_t i = 0; i < run.events.size(); ++i) {
            const auto& e = run.events[i];
            bool ok = e.ev == ev;
            for (const auto& [k, v] : match) ok = ok && e[k] == v;
            if (ok) return int(i);
        }
        return -1;
    };
    const int hand = index(
        "anim",
        {{"file", "HandAni1.csb"}, {"node", "HandPointer"}, {"name", "HandAni"}, {"loop", "true"}});
    const int ad = index("bridge_out", {{"json", "{\"calling_method_name\":\"hideAd\"}"}});
    const int scene = index("scene", {{"screen", kLevel}});
    const int ready = index("ready", {{"screen", kLevel}});
    const int start = index("effect", {{"file", "sounds/Breakfaststart.mp3"}});
    ASSERT_GE(hand, 0);
    EXPECT_LT(hand, ad);
    EXPECT_LT(ad, scene);
    EXPECT_LT(ready, start);
}

// The level's contact listener refuses every contact at begin and before solving
// and does nothing after solving; the edge box against itself stands for any
// contact, since static boxes never produce one.
TEST(LevelSkeleton, ContactCallbacksRefuseEveryContact) {
    std::vector<bool> answers, unheard;
    size_t listeners = 0, listenersAfter = 0;
    frames::Run run =
        levelplay::play("wait 0.1\n", atLevel([&] {
                            auto* level = levelplay::runningLevel(kLevel);
                            if (!level || !level->child("edgeBox")) return;
                            engine::PhysicsBody* box = level->child("edgeBox")->physicsBody();
                            engine::PhysicsContact contact{box, box};
                            engine::Dispatcher& d = engine::runtime().dispatcher;
                            const engine::ContactPhase phases[] = {engine::ContactPhase::Begin,
                                                                   engine::ContactPhase::PreSolve,
                                                                   engine::ContactPhase::PostSolve};
                            listeners = d.listenerCount();
                            for (engine::ContactPhase phase : phases)
                                answers.push_back(d.dispatchContact(phase, contact));
                            listenersAfter = d.listenerCount();
                            // Once the listeners are gone, as when the level is left, nobody
                            // refuses.
                            d.removeAll();
                            for (engine::ContactPhase phase : phases)
                                unheard.push_back(d.dispatchContact(phase, contact));
                        }));
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(answers, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(unheard, (std::vector<bool>{true, true, true}));
    EXPECT_GT(listeners, 0u);
    EXPECT_EQ(listenersAfter, listeners);
}

// Home: gate closed, actions and effects stopped, click, hint position, then
// the change. Next: click, then the effects are cut, gate closed, change.
TEST(LevelSkeleton, HomeAndNextTakeTheirLeavingStepsInOrder) {
    struct Case {
        const char* button;
        const char* screen;
        std::vector<std::string> steps;  // "ev" or "ev:key" of the touch's frame, in order
    };
    const Case cases[] = {
        {"homeButton",
         "GamePlaySceneSelection",
         {"setting:touchState", "effects_stopped", "effect:sounds/selection.mp3",
          "setting:HandPointerPosition", "scene"}},
        {"nextButton",
         "GamePlaySceneKitchenCleaning",
         {"effect:sounds/selection.mp3", "effects_stopped", "setting:touchState", "scene"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        frames::Run run = levelplay::play(
            std::string(kUntilOil) + "tap-node item1\nwait 1\ntap-node " + c.button + "\nwait 1\n",
            atLevel());
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        const int64_t leave = run.first("scene", {{"screen", c.screen}}).frame;
        ASSERT_GE(leave, 0);
        std::vector<std::string> seen;
        for (const auto& e : run.events) {
            if (e.frame != leave) continue;
            std::string tag = e.ev;
            if (e.ev == "setting") tag += ":" + e["key"];
            if (e.ev == "effect") tag += ":" + e["file"];
            const bool wanted = std::find(c.steps.begin(), c.steps.end(), tag) != c.steps.end();
            // Only the first of each: the next screen writes the gate again.
            if (wanted && std::find(seen.begin(), seen.end(), tag) == seen.end())
                seen.push_back(tag);
            if (e.ev == "scene") break;
        }
        EXPECT_EQ(seen, c.steps);
    }
}

// ExplosionParticalPlay bursts Star1 at once and each further star 1 s later:
// half a second after burst k, star k has particles and star k + 1 none yet.
// The oven's sequence calls it first, 8.8888 s after the tap.
TEST(LevelSkeleton, CompletionStarsBurstOneSecondApart) {
    const std::string untilOven = [] {
        std::string s = levelplay::scriptUntil("level1.txt", "tap-node item4");
        return s.substr(s.find("wait 12"));
    }();
    // Up to the oven tap; its "wait 14" is replaced by the waits below.
    const std::string script = untilOven.substr(0, untilOven.rfind("wait"));
    for (int k = 0; k < 5; ++k) {
        SCOPED_TRACE("star " + std::to_string(k + 1));
        std::vector<int> counts;
        frames::Run run = levelplay::play(
            script + "wait " + std::to_string(8.8888 + k + 0.5) + "\n", atLevel([&] {
                if (auto* level = levelplay::runningLevel(kLevel))
                    for (auto* star : level->completionStars)
                        counts.push_back(star ? star->particleCount() : -1);
            }));
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        ASSERT_EQ(counts.size(), 5u);
        EXPECT_GT(counts[k], 0);
        for (int s = k + 1; s < 5; ++s) EXPECT_EQ(counts[s], 0) << "star " << s + 1;
    }
}

TEST(LevelSkeleton, ItemGridLevelsPlayOnWithADamagedSceneFile) {
    // Dress-up and make-up share the item grid: with their scene file missing,
    // empty or cut short, the grid and its buttons are placeholders, and a
    // storm of touches must be answered without a crash; home still leaves.
    namespace fs = std::filesystem;
    const fs::path content = fs::path(testfolder::make()) / "content";
    fs::copy(MP_CONTENT_DIR, content, fs::copy_options::recursive);
    struct Level {
        const char* screen;
        const char* file;
        const char* stormArea;  // clear of the level's button bar
    };
    const Level levels[] = {{"GamePlayScenceDressUp", "DressUp.csb", "2 90 958 638"},
                            {"GamePlaySceneMakeUp", "MakeUp.csb", "2 2 860 638"}};
    enum class Damage { Missing, Empty, Truncated };
    for (const Level& level : levels) {
        const fs::path file = content / "scenes" / level.file;
        const fs::path kept = content / "kept.csb";
        fs::copy_file(file, kept, fs::copy_options::overwrite_existing);
        for (Damage damage : {Damage::Missing, Damage::Empty, Damage::Truncated}) {
            SCOPED_TRACE(std::string(level.file) + " damage " + std::to_string(int(damage)));
            fs::remove(file);
            if (damage != Damage::Missing) {
                fs::copy_file(kept, file);
                fs::resize_file(file, damage == Damage::Empty ? 0 : fs::file_size(kept) / 2);
            }
            frames::Run run = levelplay::play(
                std::string("wait 9\ntap 0 0\nwait 0.5\nstorm 300 ") + level.stormArea +
                    "\ntap 0 0\nwait 1\n" + "tap-node homeButton\nwait 1\n",
                {.start = level.screen, .resources = content.string()});
            ASSERT_EQ(run.result.status, 0) << run.result.error;
            EXPECT_GE(run.count("missing", {{"kind", "node"}, {"name", "grid"}}), 1u);
            EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
        }
        fs::copy_file(kept, file, fs::copy_options::overwrite_existing);
    }
}

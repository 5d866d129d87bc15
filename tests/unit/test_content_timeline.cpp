// Timelines of scene files: frame ranges, loops, stopAt, eases, binding by
// name, the end callback and the lifetime rules.
#include <cmath>
#include <functional>

#include "content_test_support.h"
#include "engine/actions/action.h"
#include "engine/content/timeline.h"
#include "engine/content/timeline_data.h"
#include "engine/scene/sprite.h"

using engine::Node;
using engine::Ref;
using engine::Timeline;

namespace {

// A root "Box" with a child "box" moved from x 0 to 100 over frames 0 .. 20.
const char* const kBox = R"({"root": {"name": "Box", "type": "node", "children": [
    {"name": "box", "type": "node"}]},
  "timeline": {"fps": 60,
    "animations": [{"name": "go", "start": 0, "end": 20}, {"name": "loop", "start": 10, "end": 20}],
    "tracks": [{"node": "box", "property": "position",
                "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 20, "value": [100, 0]}]}]}})";

}  // namespace

// Starts each test with Box.csb loaded, its tree running and its timeline bound but not yet
// playing. The box moves 100 units over 20 timeline frames, so its x is five times the current
// frame, which is where the expected positions below come from.
class TimelineTest : public ContentTest {
protected:
    // The base SetUp comes first, since write and ctx() depend on it. Binding comes last because
    // runOn looks up the track's node, "box", in a tree that must already exist.
    void SetUp() override {
        ContentTest::SetUp();
        write("Box.csb", kBox);
        root = engine::loadSceneFile(ctx(), "Box.csb");
        root->enter();  // running, as in the running scene
        timeline = engine::loadTimeline(ctx(), "Box.csb");
        timeline->runOn(root);
    }
    // The reverse of SetUp: the nodes leave the scene and are released while the engine is still
    // up, and the base goes last. Some tests drop root themselves, hence the check.
    void TearDown() override {
        timeline.reset();
        if (root) root->exit();
        root.reset();
        ContentTest::TearDown();
    }
    // Looks the node up anew each time and needs root to be set; a test that has reset root must
    // not call it.
    float boxX() const { return root->findChild("box")->position().x; }

    // Hides the `root` of ContentTest, which is a path string. Code in this class and its tests
    // sees the node; the base's own methods still use the path.
    Ref<Node> root;
    Ref<Timeline> timeline;
};

// Eleven engine frames make up the run: the first only starts it, and the ten after it advance two
// timeline frames each, from 0 to 20.
TEST_F(TimelineTest, PlayRunsTheRangeOnceAtTheFileRateAndCallsTheEndOnce) {
    std::vector<std::pair<std::string, int64_t>> ends;
    timeline->setEndCallback([&](const std::string& name) {
        ends.push_back({name, engine::runtime().context().frameNumber()});
    });
    // Taken before any frame has run, so it is the number of the first frame below and the
    // eleventh is start + 10.
    int64_t start = engine::runtime().context().frameNumber();
    timeline->play("go", false);
    // The animation event is recorded by play itself, before any frame has run.
    ASSERT_EQ(anims.size(), 1u);
    EXPECT_EQ(text(anims[0], "file"), "Box.csb");
    EXPECT_EQ(text(anims[0], "node"), "Box");
    EXPECT_EQ(text(anims[0], "name"), "go");
    EXPECT_EQ(text(anims[0], "loop"), "false");

    frames(1);  // started before the timelines phase: no advance in its first frame
    EXPECT_EQ(timeline->currentFrame(), 0);
    frames(1);  // 60 fps at 30 frames a second: two timeline frames per engine frame
    EXPECT_EQ(timeline->currentFrame(), 2);
    EXPECT_FLOAT_EQ(boxX(), 10);
    frames(8);
    // Ten frames have run, nine of them advancing: 9 x 2 = 18, and x is 18 x 5 = 90. One more step
    // reaches the end.
    EXPECT_TRUE(timeline->playing());
    EXPECT_FLOAT_EQ(boxX(), 90);
    frames(1);
    EXPECT_FALSE(timeline->playing());
    EXPECT_EQ(timeline->currentFrame(), 20);
    EXPECT_FLOAT_EQ(boxX(), 100);
    // More frames than the run needs, so that a second call of the end callback would show up in
    // the list.
    frames(5);
    EXPECT_EQ(ends, (std::vector<std::pair<std::string, int64_t>>{{"go", start + 10}}));
}

// Here play is called in the middle of a frame instead of between frames. The frame in which the
// action runs still counts as the starting one, so the count is 0 after it and 2 after the next,
// the same as for a play from outside.
TEST_F(TimelineTest, PlayFromAnActionStartsInThatFrame) {
    root->runAction(engine::act::call([this] { timeline->play("go", false); }));
    frames(1);
    EXPECT_EQ(timeline->currentFrame(), 0);
    frames(1);
    EXPECT_EQ(timeline->currentFrame(), 2);
}

// The range 10 to 20 is ten frames long, so at two per engine frame it takes five steps. The step
// that would show 20 shows 10 instead: the end frame and the start frame are the same point of the
// loop, and showing both would hold the picture for one frame at each turn.
TEST_F(TimelineTest, LoopWrapsWithinItsRangeAndNeverEnds) {
    int ends = 0;
    timeline->setEndCallback([&](const std::string&) { ++ends; });
    timeline->play("loop", true);
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i) {
        frames(1);
        seen.push_back(timeline->currentFrame());
    }
    EXPECT_EQ(seen, (std::vector<int>{10, 12, 14, 16, 18, 10, 12, 14}));
    // The last frame seen is 14, and 14 x 5 = 70.
    EXPECT_FLOAT_EQ(boxX(), 70);
    EXPECT_TRUE(timeline->playing());
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(text(anims.back(), "loop"), "true");
}

TEST_F(TimelineTest, StopAtAppliesTheFrameAndPausesPauseAndResumeHold) {
    timeline->play("go", false);
    frames(3);
    timeline->stopAt(15);
    EXPECT_FALSE(timeline->playing());
    EXPECT_EQ(timeline->currentFrame(), 15);
    // Read without running a frame: stopAt moves the nodes at once. 15 x 5 = 75.
    EXPECT_FLOAT_EQ(boxX(), 75);
    frames(5);
    EXPECT_FLOAT_EQ(boxX(), 75);
    timeline->resume();
    frames(2);  // resumed between frames: 0, then 2 timeline frames
    // Goes on from the frame set by stopAt, not from where play had got to: 15 + 2 = 17.
    EXPECT_EQ(timeline->currentFrame(), 17);
    timeline->pause();
    frames(2);
    EXPECT_EQ(timeline->currentFrame(), 17);
    timeline->stopAt(-5);  // clamped to the first frame
    EXPECT_FLOAT_EQ(boxX(), 0);
}

// play is accepted while the node is outside the scene, but time stands still for it, and the
// pending start is not lost: after enter it runs on without a second call.
TEST_F(TimelineTest, NodesOutsideTheRunningSceneDoNotAdvance) {
    root->exit();
    timeline->play("go", false);
    frames(5);
    EXPECT_EQ(timeline->currentFrame(), 0);
    root->enter();  // time runs from here: each frame advances, as for actions
    frames(2);
    // Two frames give 4, not 2: the frame without an advance belongs to play and is not repeated
    // after enter.
    EXPECT_EQ(timeline->currentFrame(), 4);
}

TEST_F(TimelineTest, TheNodeKeepsItsTimelineAliveAndADeadNodeIsSafe) {
    engine::Weak<Timeline> weak(timeline.get());
    timeline->play("go", false);
    // Drops the test's own reference. From here only the binding made by runOn keeps the timeline,
    // and it must go on playing: three frames give 0, 2, 4, so x is 20.
    timeline.reset();
    frames(3);
    ASSERT_TRUE(weak.alive());
    EXPECT_FLOAT_EQ(boxX(), 20);
    root->exit();
    root.reset();
    // The node was the last owner, so the timeline has to go with it. The frames after this run
    // with both gone, which would expose a pointer left behind in the engine's update.
    EXPECT_FALSE(weak.alive());
    frames(3);
}

// The hardest lifetime case: the callback is called by the timeline and releases that timeline's
// last owner. The object has to last until the call returns and still be gone afterwards.
TEST_F(TimelineTest, AnEndCallbackMayDropTheNodeThatKeepsTheTimeline) {
    engine::Weak<Timeline> weak(timeline.get());
    // Captures only `this`. A captured Ref to the timeline would make it own itself through its
    // callback, and the weak check at the end could not pass.
    timeline->setEndCallback([this](const std::string&) {
        root->exit();
        root.reset();
    });
    timeline->play("go", false);
    timeline.reset();
    // One more than the eleven frames the range takes, so the callback has surely run.
    frames(12);
    EXPECT_FALSE(root);
    EXPECT_FALSE(weak.alive());
}

// Values between keys, per property and ease, read after stopAt.
TEST_F(ContentTest, TracksInterpolateWithTheirEasesAndStepWhereTheyShould) {
    copyPicture("home.png");
    copyPicture("next.png");
    // One node per property or ease, so no two tracks touch the same node. There are no
    // "animations" at all: stopAt works on the tracks alone. Keys without an "ease" are linear.
    write("Props.csb", R"({"root": {"name": "P", "type": "node", "children": [
        {"name": "sine", "type": "node"}, {"name": "quad", "type": "node"},
        {"name": "hold", "type": "node"}, {"name": "fade", "type": "node"},
        {"name": "tint", "type": "node"}, {"name": "blink", "type": "node"},
        {"name": "pic", "type": "sprite", "picture": "home.png"}, {"name": "spin", "type": "node"},
        {"name": "grow", "type": "node"}, {"name": "late", "type": "node"}]},
      "timeline": {"tracks": [
        {"node": "sine", "property": "position", "keys": [
            {"frame": 0, "value": [0, 0], "ease": "sineInOut"}, {"frame": 10, "value": [100, 10]}]},
        {"node": "quad", "property": "rotation", "keys": [
            {"frame": 0, "value": 0, "ease": "quadIn"}, {"frame": 10, "value": 100}]},
        {"node": "hold", "property": "rotation", "keys": [
            {"frame": 0, "value": 7, "ease": "constant"}, {"frame": 10, "value": 99}]},
        {"node": "fade", "property": "opacity", "keys": [
            {"frame": 0, "value": 0}, {"frame": 10, "value": 255}]},
        {"node": "tint", "property": "color", "keys": [
            {"frame": 0, "value": [0, 0, 0]}, {"frame": 10, "value": [200, 100, 50]}]},
        {"node": "blink", "property": "visible", "keys": [
            {"frame": 0, "value": true}, {"frame": 5, "value": false}]},
        {"node": "pic", "property": "picture", "keys": [
            {"frame": 0, "value": "home.png"}, {"frame": 6, "value": "next.png"}]},
        {"node": "spin", "property": "rotation", "keys": [
            {"frame": 10, "value": 30}, {"frame": 0, "value": 10}]},
        {"node": "grow", "property": "scale", "keys": [
            {"frame": 0, "value": 1}, {"frame": 10, "value": [3, 2]}]},
        {"node": "late", "property": "position", "keys": [
            {"frame": 4, "value": [4, 4]}, {"frame": 8, "value": [8, 8]}]}]}})");
    Ref<Node> r = engine::loadSceneFile(ctx(), "Props.csb");
    Ref<Timeline> tl = engine::loadTimeline(ctx(), "Props.csb");
    tl->runOn(r);
    // Only "spin" lists its keys backwards (10 before 0), hence the count of one track.
    EXPECT_TRUE(loggedContaining("Props.csb: keyframes of 1 track(s) out of order"));
    auto n = [&](const char* name) { return r->findChild(name); };

    tl->stopAt(5);
    // Frame 5 of 10 is halfway, where sineInOut gives (1 - cos(pi/2)) / 2 = 0.5, so [100, 10]
    // becomes [50, 5]. The tolerance allows for rounding in the cosine.
    EXPECT_NEAR(n("sine")->position().x, 50, 1e-3);
    EXPECT_NEAR(n("sine")->position().y, 5, 1e-3);
    // quadIn squares the progress: 0.5 x 0.5 = 0.25 of 100.
    EXPECT_NEAR(n("quad")->rotation(), 25, 1e-3);
    EXPECT_FLOAT_EQ(n("hold")->rotation(), 7);
    // Half of 255 is 127.5; the value is rounded, not cut off to 127.
    EXPECT_EQ(n("fade")->opacity(), 128);
    EXPECT_EQ(n("tint")->color(), (engine::Color3{100, 50, 25}));
    // A stepped value changes exactly on its key's frame, here 5. The picture's second key is at
    // 6, so the next line still sees the first one.
    EXPECT_FALSE(n("blink")->visible());
    EXPECT_EQ(n("pic")->textureFile(), "home.png");
    EXPECT_FLOAT_EQ(n("spin")->rotation(), 20);  // keys were sorted
    EXPECT_FLOAT_EQ(n("grow")->scaleX(), 2);
    // The first key is the single number 1 and the second the pair [3, 2]; the single number
    // stands for both axes, so y goes from 1 to 2 and is 1.5 halfway.
    EXPECT_FLOAT_EQ(n("grow")->scaleY(), 1.5f);
    // Progress is measured between the track's own keys, 4 and 8: frame 5 is a quarter of the way,
    // 4 + 0.25 x 4 = 5.
    EXPECT_FLOAT_EQ(n("late")->position().x, 5);

    tl->stopAt(2);  // before a track's first key: that key's value
    EXPECT_FLOAT_EQ(n("late")->position().x, 4);
    // Going back from frame 5 to 2 makes the node visible again: the state follows from the frame
    // asked for, not from the steps taken to get there.
    EXPECT_TRUE(n("blink")->visible());
    tl->stopAt(9);
    // A constant ease keeps the first value right up to the next key, so at 9 of 10 there is still
    // no trace of 99.
    EXPECT_FLOAT_EQ(n("hold")->rotation(), 7);
    EXPECT_EQ(n("pic")->textureFile(), "next.png");
    tl->stopAt(50);  // after the last key: the last value
    EXPECT_FLOAT_EQ(n("hold")->rotation(), 99);
    EXPECT_FLOAT_EQ(n("late")->position().x, 8);
    EXPECT_TRUE(missing.empty());
}

// The hand pointer case: a timeline of one file run on a node of another,
// bound by name, the shallowest match first.
TEST_F(ContentTest, ATimelineRunsOnAnotherFilesNodeByName) {
    write("Hand.csb", R"({"root": {"name": "HandAni1", "type": "node", "children": [
        {"name": "hand", "type": "node"}]},
      "timeline": {"animations": [{"name": "HandAni", "start": 0, "end": 40}],
        "tracks": [{"node": "hand", "property": "position",
                    "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 40, "value": [40, 0]}]}]}})");
    // Two nodes are called "hand". The deeper one, inside "wrap", is listed first, so a
    // depth-first search would bind to it; only a search that prefers the shallowest match finds
    // the direct child.
    write("Level.csb", R"({"root": {"name": "L", "type": "node", "children": [
        {"name": "HandPointer", "type": "node", "position": [300, 200], "children": [
            {"name": "wrap", "type": "node", "children": [{"name": "hand", "type": "node"}]},
            {"name": "hand", "type": "node", "position": [5, 5]}]}]}})");
    Ref<Node> level = engine::loadSceneFile(ctx(), "Level.csb");
    level->enter();
    Node* pointer = level->child("HandPointer");
    Ref<Timeline> tl = engine::loadTimeline(ctx(), "Hand.csb");
    tl->runOn(pointer);
    tl->stopAt(0);
    tl->play("HandAni", true);
    // The first frame only starts the run, and the other five advance two each, to 10. The track
    // moves one unit per frame, so x is 10. The file gives no "fps", so this also pins the default
    // rate.
    frames(6);
    EXPECT_FLOAT_EQ(pointer->findChild("hand")->position().x, 10);
    // Still at its default position, so the track moved only one of the two nodes.
    EXPECT_FLOAT_EQ(pointer->childPath("wrap/hand")->position().x, 0);
    // The event names the node the timeline was run on, not HandAni1, the root of the timeline's
    // own file; the file field still says where the timeline came from.
    EXPECT_EQ(text(anims.back(), "node"), "HandPointer");
    EXPECT_EQ(text(anims.back(), "file"), "Hand.csb");
    EXPECT_TRUE(missing.empty());
    level->exit();
}

// Every key ease against its curve computed in double precision, at points
// inside each piece of the curve (the bounce's four arcs, both halves of the
// in-out curves), including the backward swing of backOut past 1.
TEST(KeyEase, FollowsItsCurveInDoublePrecision) {
    using engine::KeyEase;
    const double pi = 3.14159265358979323846;
    // Four parabolas meeting at t = 1/2.75, 2/2.75 and 2.5/2.75 (about 0.364, 0.727 and 0.909).
    // For example, t = 0.5 falls in the second: (0.5 - 1.5/2.75) squared is 1/484, times 7.5625 is
    // 0.015625, plus 0.75 gives 0.765625.
    auto bounce = [](double t) {
        const double n = 7.5625, d = 2.75;
        if (t < 1 / d) return n * t * t;
        if (t < 2 / d) return n * (t - 1.5 / d) * (t - 1.5 / d) + 0.75;
        if (t < 2.5 / d) return n * (t - 2.25 / d) * (t - 2.25 / d) + 0.9375;
        return n * (t - 2.625 / d) * (t - 2.625 / d) + 0.984375;
    };
    const struct {
        KeyEase ease;
        std::function<double(double)> curve;
    } kCurves[] = {
        {KeyEase::Linear, [](double t) { return t; }},
        {KeyEase::SineIn, [&](double t) { return 1 - std::cos(t * pi / 2); }},
        {KeyEase::SineOut, [&](double t) { return std::sin(t * pi / 2); }},
        {KeyEase::SineInOut, [&](double t) { return (1 - std::cos(t * pi)) / 2; }},
        {KeyEase::QuadIn, [](double t) { return t * t; }},
        {KeyEase::QuadOut, [](double t) { return 1 - (1 - t) * (1 - t); }},
        {KeyEase::QuadInOut,
         [](double t) { return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t); }},
        {KeyEase::BounceOut, bounce},
        {KeyEase::BackOut,
         [](double t) {
             // u runs from -1 to 0. At t = 0.5 the result is 0.25 x (2.70158 x -0.5 + 1.70158) +
             // 1, about 1.088, so the curve overshoots before it settles at 1.
             const double s = 1.70158, u = t - 1;
             return u * u * ((s + 1) * u + s) + 1;
         }},
        {KeyEase::Constant, [](double) { return 0.0; }},
    };
    // For the bounce, the points up to 1/3 lie in the first arc, 0.45 to 0.7 in the second, 0.8 to
    // 0.9 in the third and the rest in the fourth. 0.5 is the seam of the in-out curves.
    const double kPoints[] = {1e-4, 0.05, 0.2, 0.3,  1.0 / 3, 0.45, 0.5,  0.55,
                              0.6,  0.7,  0.8, 0.85, 0.9,     0.95, 0.99, 0.9999};
    for (const auto& c : kCurves)
        for (double t : kPoints) {
            SCOPED_TRACE(testing::Message() << "ease " << int(c.ease) << " at " << t);
            // The engine works from t rounded to a float while the reference keeps the double, so
            // the tolerance has to cover that rounding too; floats just below 1 lie about 6e-8
            // apart.
            EXPECT_NEAR(engine::applyKeyEase(c.ease, float(t)), c.curve(t), 1e-6);
        }
    // Out-of-range progress is held at the ends.
    EXPECT_EQ(engine::applyKeyEase(KeyEase::BackOut, -0.5f), 0.0f);
    // Without the limit, quadIn would give 1.5 x 1.5 = 2.25 here. The comparison is exact because
    // the ends must be hit exactly.
    EXPECT_EQ(engine::applyKeyEase(KeyEase::QuadIn, 1.5f), 1.0f);
}

// Action timing on the frame clock: start frame, end frame, overshoot carry,
// composites, stopping from inside a call, eases.
#include <gtest/gtest.h>

#include <cmath>

#include "core_test_support.h"
#include "engine/actions/action.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {

// Puts actions on nodes, steps the clock by whole frames with frames(), and compares the frame
// number a call recorded with the frame it was due in. Each test gets a scene holding one layer,
// but nothing runs until start(), so a test can queue actions first. Calls write frameNo() into
// locals that begin at -1, which marks a call that never fired. A frame lasts 1/30 s and an
// action's first step has length zero, so a wait worth n frames ends n frames after the frame it
// started in.
class CoreActions : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = Scene::create(ctx());
        layer = Layer::create(ctx());
        scene->addChild(layer);
    }
    void start() { runtime().stage.runFirst(scene); }
    Ref<Scene> scene;
    Ref<Layer> layer;
};

}  // namespace

TEST_F(CoreActions, SceneEnteredAtFrameRunsTwoSecondWaitSixtyFramesLater) {
    frames(5);
    int64_t firedAt = -1;
    auto seq = act::sequence({act::wait(2), act::call([&] { firedAt = frameNo(); })});
    Ref<Layer> next = Layer::create(ctx());
    next->runAction(seq);  // waits until its node enters
    Ref<Scene> s = Scene::create(ctx());
    s->addChild(next);
    start();
    frames(1);
    runtime().stage.replace(s, 0.5);  // entered in this frame's transition step
    int64_t entered = frameNo();
    // This frame carries out the queued replace, enters `next` and gives the wait its zero-length
    // first step. The 2 s then take 60 more frames, and the 70 below leave room for a late call to
    // show its real frame number.
    frames(1);
    frames(70);
    EXPECT_EQ(firedAt, entered + 60);
}

TEST_F(CoreActions, StartedBeforeActionPhaseGetsZeroFirstStep) {
    start();
    frames(3);
    // A call started before this frame's actions runs in this frame; wait 0 too.
    int64_t callAt = -1, waitAt = -1;
    layer->runAction(act::call([&] { callAt = frameNo(); }));
    layer->runAction(act::sequence({act::wait(0), act::call([&] { waitAt = frameNo(); })}));
    // Read between frames, frameNo() already gives the number the next frame will run under, so
    // `now` is the frame that frames(1) executes.
    int64_t now = frameNo();
    frames(1);
    EXPECT_EQ(callAt, now);
    EXPECT_EQ(waitAt, now);
}

TEST_F(CoreActions, ZeroLengthStepsChainInOneFrameAndCallsStartMore) {
    start();
    std::vector<int64_t> at;
    auto mark = [&] { at.push_back(frameNo()); };
    Ref<Node> other = Node::create(ctx());
    layer->addChild(other);
    // The first three marks share frame `now`: two from this sequence around wait(0), and one from
    // `other`, whose action is started while the update is under way. The wait of 1/30 s then
    // costs exactly one frame, which puts the last mark at now + 1.
    layer->runAction(act::sequence({act::call(mark), act::wait(0), act::call(mark), act::call([&] {
                                        // started during the update: also runs this frame
                                        other->runAction(act::call(mark));
                                    }),
                                    act::wait(1.0 / 30), act::call(mark)}));
    int64_t now = frameNo();
    frames(2);
    EXPECT_EQ(at, (std::vector<int64_t>{now, now, now, now + 1}));
}

TEST_F(CoreActions, TwentyWaitsDriftByAtMostOneFrame) {
    start();
    int64_t doneAt = -1;
    ActionList steps;
    // Each wait is 19.998 frames long. Losing one frame at each step boundary would add about 20
    // frames over the whole list, far outside the tolerance of one.
    for (int i = 0; i < 20; ++i) steps.push_back(act::wait(0.6666));
    steps.push_back(act::call([&] { doneAt = frameNo(); }));
    int64_t begin = frameNo();
    layer->runAction(act::sequence(steps));
    frames(420);
    double ideal = 20 * 0.6666 * 30;  // 399.96 frames
    ASSERT_GE(doneAt, 0);
    EXPECT_LE(std::abs(double(doneAt - begin) - ideal), 1.0);
}

TEST_F(CoreActions, OvershootCarriesIntoNextStep) {
    // At 30 fps a 0.05 s wait ends after 2 frames (0.0667 s), 0.0167 s early credit
    // brings the second 0.05 s wait to frame 3, not 4.
    start();
    int64_t begin = frameNo(), doneAt = -1;
    layer->runAction(
        act::sequence({act::wait(0.05), act::wait(0.05), act::call([&] { doneAt = frameNo(); })}));
    // Six frames are enough for the wrong answer too: without the carry the call would come at
    // frame 4, so a failure reports that number and not -1.
    frames(6);
    EXPECT_EQ(doneAt - begin, 3);
}

TEST_F(CoreActions, ActionsWaitWhileNodeIsNotRunning) {
    Ref<Node> loose = Node::create(ctx());
    int calls = 0;
    // The node has no parent yet, so the action is held with it; no frame counts against it until
    // the node enters the running layer.
    loose->runAction(act::call([&] { ++calls; }));
    start();
    frames(3);
    EXPECT_EQ(calls, 0);
    layer->addChild(loose);  // enters now
    frames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(CoreActions, ExitStopsAndDropsActions) {
    start();
    Ref<Node> n = Node::create(ctx());
    layer->addChild(n);
    int calls = 0;
    n->runAction(act::sequence({act::wait(0.1), act::call([&] { ++calls; })}));
    frames(1);
    layer->removeChild(n);
    // Leaving the stage drops the actions at once, without waiting for a frame. Our Ref keeps the
    // node alive, so adding it back shows that the old sequence doesn't resume: its call was due
    // after 3 frames and 10 are run.
    EXPECT_EQ(n->runningActionCount(), 0);
    layer->addChild(n);
    frames(10);
    EXPECT_EQ(calls, 0);
}

TEST_F(CoreActions, StoppingFromInsideOwnCallIsSafe) {
    start();
    // Shared by all three cases below: it counts steps placed after the one that stops the
    // actions, so any rise means a sequence went on after being stopped.
    int after = 0;
    layer->runAction(
        act::sequence({act::call([&] { layer->stopAllActions(); }), act::call([&] { ++after; })}));
    // The same from a sequence nested in a forever, a few frames in.
    Ref<Node> looping = Node::create(ctx());
    layer->addChild(looping);
    looping->runAction(
        act::forever(act::sequence({act::wait(0.1), act::call([&] { looping->stopAllActions(); }),
                                    act::call([&] { ++after; })})));
    // A node that removes itself while nothing else owns it.
    Ref<Node> gone = Node::create(ctx());
    Weak<Node> weak(gone.get());
    layer->addChild(gone);
    gone->runAction(act::sequence({act::removeSelf(), act::call([&] { ++after; })}));
    // With this handle gone, the layer's child list holds the node, so removeSelf() destroys it
    // while its own sequence is being stepped. The weak reference, taken beforehand, tells whether
    // it really died.
    gone.reset();
    frames(10);
    EXPECT_EQ(after, 0);
    EXPECT_FALSE(weak.alive());
    EXPECT_EQ(layer->runningActionCount(), 0);
    EXPECT_EQ(looping->runningActionCount(), 0);
}

TEST_F(CoreActions, RepeatAndForeverRestartInner) {
    start();
    Ref<Node> n = Node::create(ctx());
    layer->addChild(n);
    int count = 0;
    n->runAction(
        act::repeat(act::sequence({act::moveBy(0.1, {10, 0}), act::call([&] { ++count; })}), 3));
    frames(30);
    EXPECT_EQ(count, 3);
    // Each pass of the repeat has to start moveBy from where the node now stands: 3 passes of 10
    // give 30, while reusing the first start position would leave it at 10.
    EXPECT_FLOAT_EQ(n->position().x, 30);

    int ticks = 0;
    n->runAction(act::forever(act::sequence({act::wait(0.1), act::call([&] { ++ticks; })})));
    frames(30);  // one second: ten periods
    // The first of the 30 frames is a zero-length step, leaving 29 that advance time, so the tenth
    // period can fall just outside the window.
    EXPECT_NEAR(ticks, 10, 1);
    // forever over an instant action runs once per frame, never spins
    int instant = 0;
    // The ticking forever above still runs on this node, but it changes only `ticks`, so this
    // count stays separate.
    n->runAction(act::forever(act::call([&] { ++instant; })));
    frames(5);
    EXPECT_EQ(instant, 5);
}

TEST_F(CoreActions, PropertyActionsAndEasesEndExactlyOnTarget) {
    start();
    struct Case {
        const char* what;
        // A plain function pointer, so the table can mix library eases with lambdas, which must
        // capture nothing. The "none" row is the uneased baseline.
        Ref<Action> (*make)(Ref<Action>);
    };
    const Case eases[] = {
        {"none", [](Ref<Action> a) { return a; }},
        {"bounce in", act::easeBounceIn},
        {"bounce out", act::easeBounceOut},
        {"bounce in-out", act::easeBounceInOut},
        {"sine", act::easeSineInOut},
        {"back", act::easeBackOut},
        {"elastic", act::easeElasticOut},
        {"rate in", [](Ref<Action> a) { return act::easeIn(a, 2.5f); }},
        {"rate out", [](Ref<Action> a) { return act::easeOut(a, 2.5f); }},
        {"rate in-out", [](Ref<Action> a) { return act::easeInOut(a, 2.5f); }},
    };
    for (const auto& c : eases) {
        SCOPED_TRACE(c.what);
        Ref<Node> n = Node::create(ctx());
        layer->addChild(n);
        n->setPosition(0.1f, 0.3f);
        n->runAction(c.make(act::moveTo(0.7, {123.4f, -7.7f})));
        n->runAction(c.make(act::scaleTo(0.7, 1.1f)));
        n->runAction(c.make(act::rotateBy(0.7, 33.3f)));
        n->runAction(c.make(act::tintTo(0.7, {10, 20, 30})));
        n->runAction(c.make(act::fadeTo(0.7, 77)));
        // 0.7 s is 21 frames, plus the zero-length first step makes 22. All five actions run side
        // by side, each on a different property.
        frames(22);
        // Compared exactly: adding a rounded difference to a start such as 0.1 can miss 123.4 by a
        // bit, so the last step has to land on the target value itself.
        EXPECT_EQ(n->position(), Vec2(123.4f, -7.7f));
        EXPECT_EQ(n->scaleX(), 1.1f);
        EXPECT_FLOAT_EQ(n->rotation(), 33.3f);
        EXPECT_EQ(n->color(), (Color3{10, 20, 30}));
        EXPECT_EQ(n->opacity(), 77);
        EXPECT_EQ(n->runningActionCount(), 0);
    }
    // The braced list deduces one type for `f`, so the eases listed must share a signature. Both
    // ends are checked without tolerance, since an ease that stops at 0.9999 would leave a
    // property short of its target.
    for (auto f : {ease::bounceIn, ease::bounceOut, ease::bounceInOut, ease::quadIn, ease::quadOut,
                   ease::quadInOut, ease::sineIn, ease::sineOut, ease::sineInOut, ease::backOut,
                   ease::elasticOut}) {
        EXPECT_EQ(f(0), 0.0f);
        EXPECT_EQ(f(1), 1.0f);
    }
}

TEST_F(CoreActions, EasedSequenceRunsAllStepsAndSpawnEndsWithLongestPart) {
    start();
    Ref<Node> n = Node::create(ctx());
    layer->addChild(n);
    int calls = 0;
    n->runAction(act::easeBounceInOut(
        act::sequence({act::wait(0.3), act::scaleTo(0.3, 1.1f), act::wait(0.3),
                       act::scaleTo(0.3, 1.0f), act::call([&] { ++calls; })})));
    // Four steps of 0.3 s make 36 frames, plus the zero-length first one. A bounce curve goes back
    // and forth on its way to 1, yet the closing call may fire only once.
    frames(37);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(n->scaleX(), 1.0f);

    int64_t begin = frameNo(), doneAt = -1;
    n->runAction(act::sequence({act::spawn({act::fadeOut(0.2), act::moveBy(0.5, {5, 0})}),
                                act::call([&] { doneAt = frameNo(); })}));
    frames(20);
    // The spawn lasts as long as its 0.5 s move, 15 frames. Ending with the fade would give 6, and
    // running the parts one after the other 21.
    EXPECT_EQ(doneAt - begin, 15);
    EXPECT_EQ(n->opacity(), 0);
}

TEST_F(CoreActions, StopSingleActionAndByTag) {
    start();
    Ref<Node> n = Node::create(ctx());
    layer->addChild(n);
    Action* a = n->runAction(act::moveBy(1, {30, 0}));
    Ref<Action> tagged = act::moveBy(1, {0, 30});
    tagged->setTag(7);
    n->runAction(tagged);
    // Half of each one-second move is still to come, so if either stop missed its action the
    // position would change during the next 15 frames.
    frames(15);
    n->stopAction(a);
    n->stopActionsByTag(7);
    Vec2 held = n->position();
    frames(15);
    EXPECT_EQ(n->position(), held);
    EXPECT_FALSE(n->isRunningAction(a));
}

// Touch delivery: order by draw order, claiming, swallowing, one finger, no
// touches during a fade, removal inside a handler; keys, acceleration and
// physics contacts.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {

// Runs one scene with one layer and checks who hears input, in what order and who is left out.
// Handlers append "name:phase" to `got`, so one comparison proves both the order of calls and that
// nobody else was called. Touches usually go straight to dispatchTouch, while the queued-input
// tests go through a frame. Later tests apply the same rules to keys, acceleration and physics
// contacts, and then check what removeAll and restore do to the registered listeners.
class CoreDispatcher : public CoreTest {
protected:
    // The scene must be running before a test adds nodes, since a listener whose node does not run
    // is never offered a touch.
    void SetUp() override {
        CoreTest::SetUp();
        scene = Scene::create(ctx());
        layer = Layer::create(ctx());
        scene->addChild(layer);
        runtime().stage.runFirst(scene);
    }
    // A listener on a new node under `parent` that logs "name:phase" and claims when asked.
    Ref<TouchListener> listen(Node* parent, const std::string& name, bool claim, bool swallow,
                              int z = 0) {
        Ref<Node> n = Node::create(ctx());
        parent->addChild(n, z, name);
        // The tree keeps the node alive after this method returns. The map holds a bare pointer,
        // which is good just as long as the node stays in the tree.
        nodes[name] = n.get();
        Ref<TouchListener> l = make<TouchListener>();
        l->swallow = swallow;
        // The lambdas outlive this call, so name and claim are captured by value. The returned
        // bool is the claim, and moved and ended go to those who returned true.
        l->onBegan = [this, name, claim](Touch&) {
            got.push_back(name + ":began");
            return claim;
        };
        l->onMoved = [this, name](Touch&) { got.push_back(name + ":moved"); };
        l->onEnded = [this, name](Touch&) { got.push_back(name + ":ended"); };
        l->onCancelled = [this, name](Touch&) { got.push_back(name + ":cancelled"); };
        runtime().dispatcher.add(l, n);
        return l;
    }
    void touch(TouchPhase phase, int id = 0) {
        // The same point in both spaces: design y counts up from the bottom and screen y down from
        // the top, so 10 becomes 640 - 10 = 630.
        runtime().dispatcher.dispatchTouch(phase, id, {10, 10}, {10, 630}, runtime().stage);
    }
    Ref<Scene> scene;
    Ref<Layer> layer;
    std::map<std::string, Node*> nodes;
    std::vector<std::string> got;
};

}  // namespace

// Draw order is back, middle, child, front, and asking runs the other way. Front and child
// decline, then middle claims and swallows, so back is never asked although it would have claimed.
// Moved and ended then skip the two that declined.
TEST_F(CoreDispatcher, OffersTopmostFirstAndSwallowStops) {
    listen(layer, "back", true, false);
    listen(layer, "front", false, false, 5);  // higher z: drawn later, asked first
    listen(layer, "middle", true, true, 2);
    listen(nodes["middle"], "child", false, false);  // a child is drawn after its parent
    touch(TouchPhase::Began);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Ended);
    EXPECT_EQ(got, (std::vector<std::string>{"front:began", "child:began", "middle:began",
                                             "middle:moved", "middle:ended"}));
}

// Both nodes have z 0, so the one added last is drawn last and asked first. Ended reaches the
// claimers in that same order.
TEST_F(CoreDispatcher, ClaimWithoutSwallowLetsLowerListenersClaimToo) {
    listen(layer, "a", true, false);
    listen(layer, "b", true, false);
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    EXPECT_EQ(got, (std::vector<std::string>{"b:began", "a:began", "b:ended", "a:ended"}));
}

TEST_F(CoreDispatcher, GlobalZComesBeforeTreeOrder) {
    listen(layer, "late", false, false);
    listen(layer, "early", false, false);
    nodes["late"]->setGlobalZ(-1);  // drawn first, so asked last
    touch(TouchPhase::Began);
    EXPECT_EQ(got, (std::vector<std::string>{"early:began", "late:began"}));
}

// Finger 1 owns the touch until its own ended. Finger 2 leaves no trace before that, and its ended
// must not release finger 1; afterwards id 2 is accepted like any other.
TEST_F(CoreDispatcher, SecondFingerIsIgnoredWhileFirstIsDown) {
    listen(layer, "a", true, true);
    touch(TouchPhase::Began, 1);
    touch(TouchPhase::Began, 2);
    touch(TouchPhase::Moved, 2);
    touch(TouchPhase::Ended, 2);
    touch(TouchPhase::Ended, 1);
    touch(TouchPhase::Began, 2);  // free again
    EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:ended", "a:began"}));
}

TEST_F(CoreDispatcher, NothingDuringFadeAndTheDownFingerIsDropped) {
    listen(layer, "a", true, true);
    touch(TouchPhase::Began);
    Ref<Scene> next = Scene::create(ctx());
    next->addChild(Layer::create(ctx()));
    runtime().stage.replace(next, 0.5);
    touch(TouchPhase::Moved);  // pending change counts as a fade
    // Five frames into a half-second fade of 15, so the ended and the new began both fall inside
    // it. The claimer hears no cancelled either: `got` still holds just the first began.
    frames(5);
    touch(TouchPhase::Ended);
    touch(TouchPhase::Began);
    EXPECT_EQ(got, (std::vector<std::string>{"a:began"}));
}

TEST_F(CoreDispatcher, RemovalInsideHandlerTakesEffectAtOnce) {
    Ref<TouchListener> lower = listen(layer, "lower", true, false);
    Ref<TouchListener> upper = listen(layer, "upper", false, false);
    upper->onBegan = [&](Touch&) {
        got.push_back("upper:began");
        // "lower" is next in line when the lists are emptied, so the running dispatch must notice
        // the removal rather than go on with what it collected at the start.
        runtime().dispatcher.removeAll();
        return false;
    };
    touch(TouchPhase::Began);
    EXPECT_EQ(got, (std::vector<std::string>{"upper:began"}));
    EXPECT_EQ(runtime().dispatcher.listenerCount(), 0u);
    // Removing a claimer during moved: it gets nothing more.
    got.clear();
    // Lifts the finger of the first half, so that the began below starts a new touch.
    touch(TouchPhase::Ended);
    Ref<TouchListener> a = listen(layer, "a", true, false);
    a->onMoved = [&](Touch&) {
        got.push_back("a:moved");
        // `a` is captured by reference: a copy of the Ref inside the listener's own handler would
        // keep the listener alive for good.
        runtime().dispatcher.remove(a);
    };
    touch(TouchPhase::Began);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Moved);
    touch(TouchPhase::Ended);
    EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:moved"}));
    EXPECT_EQ(runtime().dispatcher.touchListenerCount(), 0u);
}

// Two ways to miss a touch: "gone" lost its node, while "loose" has a live node that never entered
// the stage. Both would claim if asked.
TEST_F(CoreDispatcher, OnlyRunningAndLiveNodesReceive) {
    listen(layer, "gone", true, false);
    Ref<Node> loose = Node::create(ctx());  // never entered
    Ref<TouchListener> l = make<TouchListener>();
    l->onBegan = [&](Touch&) {
        got.push_back("loose:began");
        return true;
    };
    runtime().dispatcher.add(l, loose);
    layer->removeChild(nodes["gone"]);  // dies
    touch(TouchPhase::Began);
    EXPECT_TRUE(got.empty());
    // The one left is the listener of `loose`: a node that is not running keeps its registration,
    // a dead one loses it.
    EXPECT_EQ(runtime().dispatcher.touchListenerCount(), 1u);
}

TEST_F(CoreDispatcher, KeysReachRunningListenersThroughTheFrame) {
    std::vector<std::string> keys;
    Ref<KeyListener> k = make<KeyListener>();
    k->onPressed = [&](KeyCode c) { keys.push_back("down" + std::to_string(int(c))); };
    k->onReleased = [&](KeyCode c) { keys.push_back("up" + std::to_string(int(c))); };
    runtime().dispatcher.add(k, layer);
    // Nothing is delivered until the next frame, and a single queued key gives both a press and a
    // release, in that order.
    runtime().queueKey(KeyCode::Back);
    frames(1);
    EXPECT_EQ(keys, (std::vector<std::string>{"down0", "up0"}));
}

TEST_F(CoreDispatcher, QueuedScreenTouchIsConvertedToDesignSpace) {
    runtime().view.setScreenSize({1920, 1080});
    Vec2 seen;
    Ref<TouchListener> l = make<TouchListener>();
    l->onBegan = [&](Touch& t) {
        seen = t.location;
        return true;
    };
    runtime().dispatcher.add(l, layer);
    // x is the middle of the screen and lands in the middle of the 960 wide design area, at 480. y
    // is 1080 - 270 = 810 from the bottom, and 810 * 640 / 1080 = 480.
    runtime().queueTouch(TouchPhase::Began, 0, {960, 270});
    frames(1);
    EXPECT_FLOAT_EQ(seen.x, 480);
    EXPECT_FLOAT_EQ(seen.y, 480);
}

// Every phase reaches every listener that still receives; begin and pre-solve
// refuse the contact when any listener refuses it; a listener removed inside a
// handler hears nothing more, and with nobody listening a contact is accepted.
TEST_F(CoreDispatcher, ContactPhasesReachListenersAndAnyRefusalWins) {
    // One body on both sides is enough, as the handlers never look at the bodies.
    Ref<PhysicsBody> box = PhysicsBody::createEdgeBox({960, 640});
    PhysicsContact contact{box, box};
    auto contactListener = [&](const std::string& name, bool answer) {
        Ref<ContactListener> l = make<ContactListener>();
        l->onBegin = [this, name, answer](PhysicsContact&) {
            got.push_back(name + ":begin");
            return answer;
        };
        l->onPreSolve = [this, name, answer](PhysicsContact&) {
            got.push_back(name + ":pre");
            return answer;
        };
        l->onPostSolve = [this, name, &contact](PhysicsContact& c) {
            // Comparing addresses proves that the listener gets the caller's own contact and not a
            // copy, so changes made by a handler would reach the caller.
            got.push_back(name + (&c == &contact ? ":post" : ":post of another contact"));
        };
        runtime().dispatcher.add(l, layer);
        return l;
    };
    Dispatcher& d = runtime().dispatcher;
    EXPECT_TRUE(d.dispatchContact(ContactPhase::Begin, contact));  // nobody listens

    Ref<ContactListener> yes = contactListener("yes", true);
    EXPECT_TRUE(d.dispatchContact(ContactPhase::Begin, contact));
    Ref<ContactListener> no = contactListener("no", false);
    struct Case {
        ContactPhase phase;
        bool accepted;
        std::vector<std::string> heard;
    };
    // "yes" and "no" sit on the same layer and are heard in the order they were added. A refusal
    // does not cut the round short, and post-solve has no answer to give, so it counts as accepted
    // even with "no" listening.
    const Case cases[] = {
        {ContactPhase::Begin, false, {"yes:begin", "no:begin"}},
        {ContactPhase::PreSolve, false, {"yes:pre", "no:pre"}},
        {ContactPhase::PostSolve, true, {"yes:post", "no:post"}},
    };
    for (const Case& c : cases) {
        got.clear();
        EXPECT_EQ(d.dispatchContact(c.phase, contact), c.accepted) << int(c.phase);
        EXPECT_EQ(got, c.heard) << int(c.phase);
    }

    // "yes" removes "no" while the begin phase runs: "no" is skipped at once.
    yes->onBegin = [&](PhysicsContact&) {
        got.push_back("yes:begin");
        d.remove(no);
        return true;
    };
    got.clear();
    // Accepted, because the refusal "no" would have given is never asked for.
    EXPECT_TRUE(d.dispatchContact(ContactPhase::Begin, contact));
    EXPECT_EQ(got, (std::vector<std::string>{"yes:begin"}));
    EXPECT_EQ(d.listenerCount(), 1u);
    d.removeAll();
    got.clear();
    EXPECT_TRUE(d.dispatchContact(ContactPhase::PreSolve, contact));
    EXPECT_TRUE(got.empty());
}

// Acceleration and key listeners follow their node like touch listeners: a
// listener whose node has left the stage hears nothing, one added again only moves.
TEST_F(CoreDispatcher, EveryKindFollowsItsNode) {
    Ref<Node> node = Node::create(ctx());
    layer->addChild(node);
    int accel = 0, keys = 0;
    Ref<AccelerationListener> a = make<AccelerationListener>();
    a->onAcceleration = [&](const Acceleration&) { ++accel; };
    Ref<KeyListener> k = make<KeyListener>();
    k->onReleased = [&](KeyCode) { ++keys; };
    Dispatcher& d = runtime().dispatcher;
    d.add(a, node);
    d.add(k, node);
    // The second add of the same listener must not register it twice: the count stays 2 and one
    // key release adds 1 to `keys`.
    d.add(k, node);
    EXPECT_EQ(d.listenerCount(), 2u);
    d.dispatchAcceleration({});
    d.dispatchKey(KeyCode::Back, false);
    layer->removeChild(node);  // `node` stays alive here but no longer runs
    d.dispatchAcceleration({});
    d.dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(accel, 1);
    EXPECT_EQ(keys, 1);
    d.add(a, layer);  // moved to a running node
    d.dispatchAcceleration({});
    EXPECT_EQ(accel, 2);
    // Still two: `a`, now on the layer, and `k`, which stays registered on the node that no longer
    // runs.
    EXPECT_EQ(d.listenerCount(), 2u);
}

TEST_F(CoreDispatcher, RestoreBringsBackWhatRemoveAllDroppedOnTheirOwnNodes) {
    listen(layer, "kept", true, false);
    listen(layer, "dies", false, false, 1);
    Ref<KeyListener> key = make<KeyListener>();
    key->onReleased = [&](KeyCode) { got.push_back("key"); };
    runtime().dispatcher.add(key, layer);
    // A copy taken before removeAll. The Refs returned by listen were dropped, so this copy is
    // what keeps those listeners alive until restore.
    const Dispatcher::Lists held = runtime().dispatcher.registered();
    runtime().dispatcher.removeAll();
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    EXPECT_TRUE(got.empty());

    layer->removeChild(nodes["dies"]);
    runtime().dispatcher.restore(held);
    runtime().dispatcher.restore(held);  // twice adds nothing twice
    touch(TouchPhase::Began);
    touch(TouchPhase::Ended);
    runtime().dispatcher.dispatchKey(KeyCode::Back, false);
    EXPECT_EQ(got, (std::vector<std::string>{"kept:began", "kept:ended", "key"}));
    // "kept" and the key listener. The one for "dies" is left out because its node was gone by the
    // time of the restore.
    EXPECT_EQ(runtime().dispatcher.listenerCount(), 2u);
}

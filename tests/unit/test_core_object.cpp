// Reference counting, weak handles and leak-free teardown.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/actions/action.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

using namespace engine;

TEST(CoreObject, WeakHandleAnswersNullAfterDeathAndSlotReuse) {
    Weak<Node> weak;
    ObjectId oldId;
    {
        Ref<Node> n = make<Node>();
        weak = Weak<Node>(n.get());
        // Copied out while the node lives, because n is gone by the time lookup(oldId) is checked.
        oldId = n->id();
        EXPECT_EQ(weak.get(), n.get());
    }
    EXPECT_FALSE(weak.alive());
    // A new object may take the same slot; the old handle still answers null.
    Ref<Node> again = make<Node>();
    EXPECT_EQ(Object::lookup(oldId), nullptr);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(Object::lookup(ObjectId{}), nullptr);
    // An id that was never handed out must answer null too, even with a first part far beyond the
    // number of objects made here.
    EXPECT_EQ(Object::lookup(ObjectId{1u << 30, 1}), nullptr);
}

TEST(CoreObject, ParentOwnsChildren) {
    Weak<Node> child;
    {
        Ref<Node> parent = make<Node>();
        Ref<Node> c = make<Node>();
        child = Weak<Node>(c.get());
        parent->addChild(c);
        c.reset();
        EXPECT_TRUE(child.alive());
        // child.get() passes a bare pointer. A Ref held here would keep the node alive past the
        // removal and the next check would fail.
        parent->removeChild(child.get());
        EXPECT_FALSE(child.alive());
    }
}

TEST(CoreObject, TeardownLeavesNothingAlive) {
    setLogEcho(false);
    // Taken before the runtime exists and compared as a difference, so objects left by other tests
    // do not count.
    int before = Object::liveCount();
    createRuntime();
    {
        Ref<Scene> scene = Scene::createWithPhysics(runtime().context());
        Ref<Layer> layer = Layer::create(runtime().context());
        scene->addChild(layer);
        layer->runAction(act::forever(act::sequence({act::wait(1), act::call([] {})})));
        layer->child("absent");  // a placeholder kept by the runtime
        runtime().stage.runFirst(scene);
        // The 0.5 s fade outlasts the single 1/30 s frame below, so teardown meets two scenes and
        // an endless action still in progress.
        runtime().stage.replace(Scene::create(runtime().context()), 0.5);
        runtime().frame(1.0 / 30);
    }
    destroyRuntime();
    EXPECT_EQ(Object::liveCount(), before);
    setLogEcho(true);
}

// The motion helpers of Animations and the effect rules of Music.
#include <cmath>

#include "core_test_support.h"
#include "engine/scene/menu.h"
#include "engine/scene/scene.h"
#include "game/framework/animations.h"
#include "game/framework/music.h"
#include "game/framework/settings_keys.h"

namespace {

// Both bases get the same context, so one object offers the motion helpers and the sound calls and
// can itself be added to a scene.
class HelperLayer : public Animations, public Music {
public:
    explicit HelperLayer(engine::Context& ctx) : Animations(ctx), Music(ctx) {}
};

class AnimationsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = engine::Scene::create(ctx());
        layer = engine::make<HelperLayer>(ctx());
        scene->addChild(layer);
        // One frame is run here so that each test begins with a running scene, in which actions on
        // the layer and its children advance with frames().
        engine::runtime().stage.runFirst(scene);
        frames(1);
    }
    engine::Ref<engine::Scene> scene;
    engine::Ref<HelperLayer> layer;
};

}  // namespace

TEST_F(AnimationsTest, QuadrantTable) {
    // The first point is the origin. Quadrant 1 has both offsets positive, and the count goes
    // counter-clockwise. A point on an axis belongs to no quadrant and gives 0.
    const struct {
        engine::Vec2 b;
        int quadrant;
    } cases[] = {{{5, 5}, 1}, {{-5, 5}, 2}, {{-5, -5}, 3}, {{5, -5}, 4},
                 {{0, 5}, 0}, {{5, 0}, 0},  {{0, 0}, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(layer->getQuardent({0, 0}, c.b), c.quadrant) << c.b.x << "," << c.b.y;
}

TEST_F(AnimationsTest, MoverLeansTowardsTheTouch) {
    // A node at (240, 160) in a layer at the origin: its position taken in its own
    // space lands on (480, 320) in world space.
    engine::Ref<engine::Node> eye = engine::Node::create(ctx());
    eye->setPosition(240, 160);
    layer->addChild(eye);
    // The touch lies in quadrant 1 of p = (480, 320). The node is placed from the rest position
    // (100, 100), not from where it stood: each axis gains half of the reach 3, 100 + 3 * 0.5 =
    // 101.5.
    layer->iMover(3, eye, {100, 100}, {720, 480});
    EXPECT_FLOAT_EQ(eye->position().x, 101.5f);
    EXPECT_FLOAT_EQ(eye->position().y, 101.5f);
    EXPECT_TRUE(logged("eye position  = 480.000000,320.000000"));
    EXPECT_TRUE(logged("1"));

    // Level with p: quadrant 0, the node goes to p itself, not to its rest position.
    eye->setPosition(240, 160);
    layer->iMover(3, eye, {100, 100}, {720, 320});
    EXPECT_EQ(eye->position(), (engine::Vec2{480, 320}));
    EXPECT_TRUE(logged("0"));
}

TEST_F(AnimationsTest, MoverOnTheRightEdgeStaysFinite) {
    engine::Ref<engine::Node> eye = engine::Node::create(ctx());
    eye->setPosition(480, 100);  // p = (960, 200)
    layer->addChild(eye);
    // The x term must come out as zero, not infinite or NaN, which leaves the rest x of 50. The y
    // term still counts: the touch is 400 - 200 = 200 above p, so y gains 3 * 200 / 440, about
    // 1.36.
    layer->iMover(3, eye, {50, 50}, {700, 400});
    EXPECT_TRUE(std::isfinite(eye->position().x));
    EXPECT_FLOAT_EQ(eye->position().x, 50);
    EXPECT_FLOAT_EQ(eye->position().y, 50 + 3 * 200.0f / 440);
}

TEST_F(AnimationsTest, ChildRectKeepsTheUnscaledSize) {
    engine::Ref<engine::Node> tray = engine::Node::create(ctx());
    tray->setPosition(100, 100);
    tray->setScale(2);
    engine::Ref<engine::Node> item = engine::Node::create(ctx());
    item->setPosition(10, 10);
    item->setSize({20, 30});
    tray->addChild(item);
    const engine::Rect r = layer->getChildRect(tray, item);
    // The origin goes through the tray's transform, 100 + 2 * 10 = 120 on both axes, while the
    // size stays the item's own 20 by 30, not the scaled 40 by 60.
    EXPECT_EQ(r, engine::Rect(120, 120, 20, 30));
}

TEST_F(AnimationsTest, ResetStopsAShakeWhereItIs) {
    engine::Ref<engine::Node> item = engine::Node::create(ctx());
    item->setPosition(100, 100);
    layer->addChild(item);
    layer->shakeNode(item, 0, 7, 0.25f);
    // Four frames are about 0.13 s, inside the 0.25 s stroke out, so the node is caught away from
    // its starting point.
    frames(4);
    const engine::Vec2 during = item->position();
    EXPECT_NE(during, (engine::Vec2{100, 100}));
    item->setScale(1.3f);
    // Reset has to end the shake as well as restore the scale: if the action survived, the ten
    // frames below would move the node away from `during`. The position is kept, not put back to
    // (100, 100).
    layer->reSetNode(item);
    frames(10);
    EXPECT_EQ(item->position(), during);
    EXPECT_FLOAT_EQ(item->scaleX(), 1.0f);
    EXPECT_EQ(item->color(), (engine::Color3{255, 255, 255}));
}

TEST_F(AnimationsTest, PulseAndShakeRunUntilStopped) {
    engine::Ref<engine::Node> item = engine::Node::create(ctx());
    layer->addChild(item);
    layer->scaleUpDown(item, 0.3f, 1.1f, 1.0f);
    // Ten seconds cover more than eight cycles of 4 * 0.3 = 1.2 s, so a pulse with an end after a
    // few rounds would leave no action to count.
    frames(300);
    EXPECT_EQ(item->runningActionCount(), 1);
    item->stopAllActions();
    EXPECT_EQ(item->runningActionCount(), 0);
}

TEST_F(AnimationsTest, PulseAndShakeFollowTheirCycle) {
    // The pulse eases its whole wait/scale/wait/scale sequence with a bounce in
    // and out: half way it has reached the first scale, at the end the second.
    engine::Ref<engine::Node> item = engine::Node::create(ctx());
    layer->addChild(item);
    layer->scaleUpDown(item, 0.3f, 1.1f, 1.0f);
    frames(1 + 18);  // started by the next frame; then 0.6 s, half of the 1.2 s cycle
    EXPECT_NEAR(item->scaleX(), 1.1f, 1e-4);
    EXPECT_NEAR(item->scaleY(), 1.1f, 1e-4);
    frames(18);
    EXPECT_NEAR(item->scaleX(), 1.0f, 1e-4);

    // The shake goes out by (dx, dy) in t and back in t, forever.
    engine::Ref<engine::Node> bob = engine::Node::create(ctx());
    bob->setPosition(100, 100);
    layer->addChild(bob);
    layer->shakeNode(bob, 10, 7, 0.5f);
    // One frame to start, then 15 for the 0.5 s stroke out. The next 15 bring the node back, and
    // the last 15 show a second round without drift.
    frames(1 + 15);
    EXPECT_NEAR(bob->position().x, 110, 1e-3);
    EXPECT_NEAR(bob->position().y, 107, 1e-3);
    frames(15);
    EXPECT_NEAR(bob->position().x, 100, 1e-3);
    EXPECT_NEAR(bob->position().y, 100, 1e-3);
    frames(15);
    EXPECT_NEAR(bob->position().x, 110, 1e-3);
}

TEST_F(AnimationsTest, EffectsFollowTheFlagReadWhenBuilt) {
    engine::runtime().settings.setBool(keys::kEffectState, false);
    engine::Ref<HelperLayer> quiet = engine::make<HelperLayer>(ctx());
    // An id of 0 means that no effect was started.
    EXPECT_EQ(quiet->playEffect("sounds/selection.mp3"), 0u);
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> loud = engine::make<HelperLayer>(ctx());
    EXPECT_GT(loud->playEffect("sounds/selection.mp3"), 0u);
    EXPECT_EQ(quiet->playEffect("sounds/selection.mp3"), 0u);  // read once, when built
}

TEST_F(AnimationsTest, DelayedEffectEndsWithItsLayer) {
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> popup = engine::make<HelperLayer>(ctx());
    layer->addChild(popup);
    popup->playEffectWithDelay("sounds/selection.mp3", 1.5f, popup);
    // Half a second in, the popup leaves the tree. `popup` still holds a reference, so it is the
    // removal, not destruction, that must cancel the wait.
    frames(15);
    popup->removeFromParent();
    frames(60);
    EXPECT_TRUE(journal({"effect"}, "file").empty());

    engine::Ref<HelperLayer> staying = engine::make<HelperLayer>(ctx());
    layer->addChild(staying);
    staying->playEffectWithDelay("sounds/selection.mp3", 1.5f, staying);
    frames(46);
    EXPECT_EQ(journal({"effect"}, "file").size(), 1u);
}

TEST_F(AnimationsTest, DelayedEffectOfAGoneOwnerIsDropped) {
    // The wait runs on another layer; the object that asked for it dies first.
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> owner = engine::make<HelperLayer>(ctx());
    owner->playEffectWithDelay("sounds/selection.mp3", 0.5f, layer);
    // This was the last reference, as the owner never joined the tree. The wait was put on
    // `layer`, which stays, so when its 0.5 s end after some 15 frames the effect must be dropped
    // without using the dead owner.
    owner.reset();
    frames(30);
    EXPECT_TRUE(journal({"effect"}, "file").empty());
}

TEST_F(AnimationsTest, SoundButtonShowsAndHidesItsMenu) {
    // Without a button both calls do nothing.
    layer->hideSoundBtn();
    layer->showSoundBtn();
    EXPECT_EQ(layer->soundMenu, nullptr);

    // The flag is cleared before the layer is built and its button added, which is why the item
    // shows the off picture.
    engine::runtime().settings.setBool(keys::kSoundState, false);
    engine::Ref<HelperLayer> screen = engine::make<HelperLayer>(ctx());
    layer->addChild(screen);
    screen->addSoundButton(410, 60, screen);
    ASSERT_NE(screen->soundMenu, nullptr);
    EXPECT_EQ(screen->soundMenu->z(), 2);
    EXPECT_EQ(screen->soundMenu->position(), (engine::Vec2{0, 0}));
    EXPECT_EQ(screen->soundItem->position(), (engine::Vec2{410, 60}));
    EXPECT_EQ(screen->soundItem->textureFile(), "soundOff.png");

    screen->hideSoundBtn();
    EXPECT_FALSE(screen->soundMenu->visible());
    EXPECT_FALSE(screen->soundMenu->enabled());
    screen->showSoundBtn();
    EXPECT_TRUE(screen->soundMenu->visible());
    EXPECT_TRUE(screen->soundMenu->enabled());
}

// The motion helpers of Animations and the effect rules of Music.
#include <cmath>

#include "core_test_support.h"
#include "engine/scene/scene.h"
#include "game/app/settings_keys.h"
#include "game/framework/animations.h"
#include "game/framework/music.h"

namespace {

class HelperLayer : public Animations, public Music {};

class AnimationsTest : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = engine::Scene::create();
        layer = engine::make<HelperLayer>();
        scene->addChild(layer);
        engine::runtime().stage.runFirst(scene);
        frames(1);
    }
    engine::Ref<engine::Scene> scene;
    engine::Ref<HelperLayer> layer;
};

}  // namespace

TEST_F(AnimationsTest, QuadrantTable) {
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
    engine::Ref<engine::Node> eye = engine::Node::create();
    eye->setPosition(240, 160);
    layer->addChild(eye);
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
    engine::Ref<engine::Node> eye = engine::Node::create();
    eye->setPosition(480, 100);  // p = (960, 200)
    layer->addChild(eye);
    layer->iMover(3, eye, {50, 50}, {700, 400});
    EXPECT_TRUE(std::isfinite(eye->position().x));
    EXPECT_FLOAT_EQ(eye->position().x, 50);
    EXPECT_FLOAT_EQ(eye->position().y, 50 + 3 * 200.0f / 440);
}

TEST_F(AnimationsTest, ChildRectKeepsTheUnscaledSize) {
    engine::Ref<engine::Node> tray = engine::Node::create();
    tray->setPosition(100, 100);
    tray->setScale(2);
    engine::Ref<engine::Node> item = engine::Node::create();
    item->setPosition(10, 10);
    item->setSize({20, 30});
    tray->addChild(item);
    const engine::Rect r = layer->getChildRect(tray, item);
    EXPECT_EQ(r, engine::Rect(120, 120, 20, 30));
}

TEST_F(AnimationsTest, ResetStopsAShakeWhereItIs) {
    engine::Ref<engine::Node> item = engine::Node::create();
    item->setPosition(100, 100);
    layer->addChild(item);
    layer->shakeNode(item, 0, 7, 0.25f);
    frames(4);
    const engine::Vec2 during = item->position();
    EXPECT_NE(during, (engine::Vec2{100, 100}));
    item->setScale(1.3f);
    layer->reSetNode(item);
    frames(10);
    EXPECT_EQ(item->position(), during);
    EXPECT_FLOAT_EQ(item->scaleX(), 1.0f);
    EXPECT_EQ(item->color(), (engine::Color3{255, 255, 255}));
}

TEST_F(AnimationsTest, PulseAndShakeRunUntilStopped) {
    engine::Ref<engine::Node> item = engine::Node::create();
    layer->addChild(item);
    layer->scaleUpDown(item, 0.3f, 1.1f, 1.0f);
    frames(300);
    EXPECT_EQ(item->runningActionCount(), 1);
    item->stopAllActions();
    EXPECT_EQ(item->runningActionCount(), 0);
}

TEST_F(AnimationsTest, EffectsFollowTheFlagReadWhenBuilt) {
    engine::runtime().settings.setBool(keys::kEffectState, false);
    engine::Ref<HelperLayer> quiet = engine::make<HelperLayer>();
    EXPECT_EQ(quiet->playEffect("sounds/selection.mp3"), 0u);
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> loud = engine::make<HelperLayer>();
    EXPECT_GT(loud->playEffect("sounds/selection.mp3"), 0u);
    EXPECT_EQ(quiet->playEffect("sounds/selection.mp3"), 0u);  // read once, when built
}

TEST_F(AnimationsTest, DelayedEffectEndsWithItsLayer) {
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> popup = engine::make<HelperLayer>();
    layer->addChild(popup);
    popup->playEffectWithDelay("sounds/selection.mp3", 1.5f, popup);
    frames(15);
    popup->removeFromParent();
    frames(60);
    EXPECT_TRUE(journal({"effect"}, "file").empty());

    engine::Ref<HelperLayer> staying = engine::make<HelperLayer>();
    layer->addChild(staying);
    staying->playEffectWithDelay("sounds/selection.mp3", 1.5f, staying);
    frames(46);
    EXPECT_EQ(journal({"effect"}, "file").size(), 1u);
}

TEST_F(AnimationsTest, DelayedEffectOfAGoneOwnerIsDropped) {
    // The wait runs on another layer; the object that asked for it dies first.
    engine::runtime().settings.setBool(keys::kEffectState, true);
    engine::Ref<HelperLayer> owner = engine::make<HelperLayer>();
    owner->playEffectWithDelay("sounds/selection.mp3", 0.5f, layer);
    owner.reset();
    frames(30);
    EXPECT_TRUE(journal({"effect"}, "file").empty());
}

/*
 * Helpers for putting a screen together: they load timelines and scene files, add input listeners,
 * and place the physics border and a black picture. Each finds the engine through the node or
 * layer it is given, so that argument must not be null and must already have its context. Nodes
 * made here are handed to the layer's tree.
 */
#include "game/framework/screen.h"

#include "engine/content/scene_file.h"
#include "engine/context_services.h"
#include "engine/scene/sprite.h"

namespace {
constexpr engine::Vec2 kCentre{480, 320};
constexpr float kEdgeBorder = 3;
constexpr const char* kBlackPicture = "black.png";
constexpr engine::Vec2 kBlackPosition{0, 640};
constexpr float kBlackScaleX = 9.8f;
constexpr float kBlackScaleY = 10.0f;
constexpr int kBlackZ = 20;
// The engine a node was made on (every node the game builds is made with one).
engine::Context& engineOf(const engine::Node* node) {
    return *node->context();
}
}  // namespace

engine::Ref<engine::Timeline> attachTimeline(engine::Node* node, const char* file) {
    engine::Ref<engine::Timeline> timeline = engine::loadTimeline(engineOf(node), file);
    timeline->runOn(node);
    return timeline;
}

engine::Node* addCentredSceneFile(engine::Layer* layer, const char* file, int z, const char* name) {
    engine::Ref<engine::Node> root = engine::loadSceneFile(engineOf(layer), file);
    root->setAnchor({0.5f, 0.5f});
    root->setPosition(kCentre);
    if (name)
        layer->addChild(root, z, name);
    else
        layer->addChild(root, z);
    // The layer owns the node, so the returned pointer is good only while the node stays in the
    // tree.
    return root.get();
}

engine::Ref<engine::AccelerationListener> addIdleAccelerationListener(engine::Layer* layer) {
    engine::Dispatcher& dispatcher = engineOf(layer).dispatcher;
    dispatcher.setAccelerometerEnabled(true);
    engine::Ref<engine::AccelerationListener> listener =
        engine::make<engine::AccelerationListener>();
    // Does nothing with the readings; a caller can set its own function on the returned listener.
    listener->onAcceleration = [](const engine::Acceleration&) {};
    dispatcher.add(listener, layer);
    return listener;
}

engine::Ref<engine::TouchListener> addSwallowingTouchListener(
    engine::Layer* layer, std::function<bool(engine::Touch&)> onBegan) {
    engine::Ref<engine::TouchListener> listener = engine::make<engine::TouchListener>();
    listener->swallow = true;
    // Moved into the listener, so whatever the function captures lives as long as the listener
    // does.
    listener->onBegan = std::move(onBegan);
    engineOf(layer).dispatcher.add(listener, layer);
    return listener;
}

engine::Ref<engine::PhysicsBody> addEdgeBox(engine::Layer* layer, engine::PhysicsWorld* world,
                                            engine::Size box) {
    engine::Ref<engine::PhysicsBody> body =
        engine::PhysicsBody::createEdgeBox(box, engine::PhysicsMaterial{}, kEdgeBorder);
    engine::Ref<engine::Node> edge = engine::Node::create(engineOf(layer));
    // The node sits at the middle of the box: 960 x 640 puts it at (480, 320).
    edge->setPosition(box.width / 2, box.height / 2);
    // Without a world the body is still made and returned, but it is attached to nothing.
    if (world) world->attach(edge, body);
    layer->addChild(edge, 0, "edgeBox");
    return body;
}

void addBlackEntry(engine::Layer* layer) {
    engine::Ref<engine::Sprite> black = engine::Sprite::create(engineOf(layer), kBlackPicture);
    black->setAnchor({0, 0});
    black->setScale(kBlackScaleX, kBlackScaleY);
    // With its anchor at the lower-left corner and y at 640, the picture starts above a scene 640
    // high, the height that kCentre halves.
    black->setPosition(kBlackPosition);
    layer->addChild(black, kBlackZ, "blackEntry");
}

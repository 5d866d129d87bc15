// Making screens: allocate, construct on the engine of `ctx` (the base chain
// joins it and keeps it), initialise; null when the initialisation fails, else the first
// reference, owned by the caller.
// Also the set-up pieces the screens and levels share.
#pragma once

#include <functional>
#include <utility>

#include "engine/base/object.h"
#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/physics/physics.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

template <class T, class... Args>
engine::Ref<T> createScreen(engine::Context& ctx, Args&&... args) {
    engine::Ref<T> layer = engine::make<T>(ctx);
    if (!layer->init(std::forward<Args>(args)...)) return nullptr;
    return layer;
}

// A plain scene holding one new layer of type T (the scene is empty when T's
// initialisation fails).
template <class T>
engine::Ref<engine::Scene> createPlainScene(engine::Context& ctx) {
    engine::Ref<engine::Scene> scene = engine::Scene::create(ctx);
    if (auto layer = createScreen<T>(ctx)) scene->addChild(layer);
    return scene;
}

// Loads `file`'s timeline, runs it on `node` and leaves it paused at frame 0.
engine::Ref<engine::Timeline> attachTimeline(engine::Node* node, const char* file);

// Loads the scene file `file` and adds its root to `layer` at `z`, centred on
// the design area (renamed `name` when one is given).
engine::Node* addCentredSceneFile(engine::Layer* layer, const char* file, int z,
                                  const char* name = nullptr);

// Turns the accelerometer on and listens to it for `layer`: tilting changes
// nothing, but the listener is there as on the device.
engine::Ref<engine::AccelerationListener> addIdleAccelerationListener(engine::Layer* layer);

// A swallowing touch listener for `layer` that answers the press with `onBegan`;
// the caller may set the other handlers on what is returned.
engine::Ref<engine::TouchListener> addSwallowingTouchListener(
    engine::Layer* layer, std::function<bool(engine::Touch&)> onBegan);

// A static edge box of `box` (centred on it) attached to `world` when there is
// one, on a node "edgeBox" added to `layer`.
engine::Ref<engine::PhysicsBody> addEdgeBox(engine::Layer* layer, engine::PhysicsWorld* world,
                                            engine::Size box);

// The black sprite a screen lays over the design area when it is entered.
void addBlackEntry(engine::Layer* layer);

// Making screens: allocate (value-initialised), construct, initialise; null when
// the initialisation fails, else the first reference, owned by the caller.
#pragma once

#include <utility>

#include "engine/base/object.h"
#include "engine/scene/scene.h"

template <class T, class... Args>
engine::Ref<T> createScreen(Args&&... args) {
    engine::Ref<T> layer = engine::make<T>();
    if (!layer->init(std::forward<Args>(args)...)) return nullptr;
    return layer;
}

// A plain scene holding one new layer of type T (the scene is empty when T's
// initialisation fails).
template <class T>
engine::Ref<engine::Scene> createPlainScene() {
    engine::Ref<engine::Scene> scene = engine::Scene::create();
    if (auto layer = createScreen<T>()) scene->addChild(layer);
    return scene;
}

/*
 * Builds scenes of the design size, with a physics world when asked.
 */
#include "engine/scene/scene.h"

#include "engine/physics/physics.h"
#include "engine/render/view.h"

namespace engine {

Ref<Scene> Scene::create(Context& ctx) {
    Ref<Scene> scene = make<Scene>();
    scene->setContext(ctx);
    scene->setSize(kDesignSize);
    return scene;
}

Ref<Scene> Scene::createWithPhysics(Context& ctx) {
    Ref<Scene> scene = create(ctx);
    scene->physics_ = make<PhysicsWorld>();
    return scene;
}

// Defined here, where PhysicsWorld is complete; the header only forward-declares it.
Scene::~Scene() = default;

}  // namespace engine

#include "engine/scene/scene.h"

#include "engine/physics/physics.h"
#include "engine/scene/view.h"

namespace engine {

Ref<Scene> Scene::create() {
    Ref<Scene> scene = make<Scene>();
    scene->setSize(kDesignSize);
    return scene;
}

Ref<Scene> Scene::createWithPhysics() {
    Ref<Scene> scene = create();
    scene->physics_ = make<PhysicsWorld>();
    return scene;
}

Scene::~Scene() = default;

}  // namespace engine

// A scene: the root of what runs on screen, optionally with a physics world.
#pragma once

#include "engine/base/object.h"
#include "engine/scene/node.h"

namespace engine {

class PhysicsWorld;  // engine/physics/physics.h

class Scene : public Node {
public:
    static Ref<Scene> create(Context& ctx);
    static Ref<Scene> createWithPhysics(Context& ctx);
    ~Scene() override;
    // Null for a plain scene.
    PhysicsWorld* physicsWorld() const { return physics_; }
    const char* typeName() const override { return "scene"; }

private:
    Ref<PhysicsWorld> physics_;
};

}  // namespace engine

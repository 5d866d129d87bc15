// The least physics the game uses: a world per scene and static edge-box bodies
// on nodes. Static boxes never move or collide, so a world has no step; contact
// listeners are served by the Dispatcher.
#pragma once

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Node;

struct PhysicsMaterial {
    float density = 0.1f, restitution = 0.5f, friction = 0.5f;
};

class PhysicsBody : public Object {
public:
    // A static box outline of `size` centred on its node, `border` wide.
    static Ref<PhysicsBody> createEdgeBox(Size size, PhysicsMaterial material = {},
                                          float border = 3, Vec2 offset = {});
    Size boxSize() const { return size_; }
    float border() const { return border_; }
    PhysicsMaterial material() const { return material_; }
    bool isStatic() const { return true; }

private:
    Size size_;
    float border_ = 3;
    Vec2 offset_;
    PhysicsMaterial material_;
};

class PhysicsContact {
public:
    PhysicsBody* a = nullptr;
    PhysicsBody* b = nullptr;
};

class PhysicsWorld : public Object {
public:
    // Attaches `body` to `node` (a node holds at most one body).
    void attach(Node* node, PhysicsBody* body);
    int bodyCount() const { return count_; }

private:
    int count_ = 0;
};

}  // namespace engine

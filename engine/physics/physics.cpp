/*
 * Makes static edge-box bodies and puts them on nodes, keeping a running count of attachments.
 */
#include "engine/physics/physics.h"

#include "engine/scene/node.h"

namespace engine {

Ref<PhysicsBody> PhysicsBody::createEdgeBox(Size size, PhysicsMaterial material, float border,
                                            Vec2 offset) {
    Ref<PhysicsBody> body = make<PhysicsBody>();
    body->size_ = size;
    body->material_ = material;
    body->border_ = border;
    body->offset_ = offset;
    return body;
}

void PhysicsWorld::attach(Node* node, PhysicsBody* body) {
    if (!node || !body) return;
    // Checked before the body is set, so replacing a node's body leaves the count unchanged.
    if (!node->physicsBody()) ++count_;
    node->setPhysicsBody(body);
}

}  // namespace engine

/*
 * Keeps what one registry entry needs; the target is held weakly, so registering a node does not
 * prolong its life.
 */
#include "game/bridge/ndk_callback_node.h"

#include "engine/scene/node.h"

NDKCallbackNode::NDKCallbackNode(const std::string& groupName, const std::string& name,
                                 SEL_CallFuncND selector, engine::Node* target)
    : selector_(selector), name_(name), group_(groupName), target_(target) {}

engine::Node* NDKCallbackNode::getTarget() const {
    return target_.get();
}

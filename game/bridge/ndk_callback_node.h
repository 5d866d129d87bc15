// One registered bridge selector: a member function of an engine object, the
// message name the Java part calls it by, its group, and its target.
#pragma once

#include <string>

#include "engine/base/object.h"

namespace engine {
class Node;
class ValueDictionary;
}  // namespace engine

// A member function of the engine's base object, called as (target, params).
// `params` is the converted "calling_method_params" when they were an object,
// else null; it stays alive until the call returns.
using SEL_CallFuncND = void (engine::Object::*)(engine::Node*, engine::ValueDictionary*);

// Turns a member function of any engine object class into a selector:
//   ndkSelector(&loadAd::onCloseReturn)
template <class T>
SEL_CallFuncND ndkSelector(void (T::*fn)(engine::Node*, engine::ValueDictionary*)) {
    return static_cast<SEL_CallFuncND>(fn);
}

class NDKCallbackNode {
public:
    NDKCallbackNode(const std::string& groupName, const std::string& name, SEL_CallFuncND selector,
                    engine::Node* target);

    SEL_CallFuncND getSelector() const { return selector_; }
    // The target, or null once it has been destroyed (held through a weak handle).
    engine::Node* getTarget() const;
    std::string getName() const { return name_; }
    std::string getGroup() const { return group_; }

private:
    SEL_CallFuncND selector_;
    std::string name_;
    std::string group_;
    engine::Weak<engine::Node> target_;
};

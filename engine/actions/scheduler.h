// The per-frame driver of actions: steps the actions of every running node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/object.h"

namespace engine {

class Node;

class Scheduler {
public:
    // Called by Node when it gains its first action.
    void track(Node* node);
    // One frame of action updates. `frame` is the frame number; actions started
    // in this frame (before or during the update) are stepped with dt = 0.
    void update(double dt, int64_t frame);
    int64_t frame() const { return frame_; }
    size_t trackedCount() const { return tracked_.size(); }
    void clear();

private:
    std::vector<Weak<Node>> tracked_;
    std::vector<Weak<Node>> snapshot_;
    int64_t frame_ = 0;
};

}  // namespace engine

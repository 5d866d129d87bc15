#include "engine/actions/scheduler.h"

#include "engine/scene/node.h"

namespace engine {

void Scheduler::track(Node* node) {
    if (!node || node->scheduled_) return;
    node->scheduled_ = true;
    tracked_.push_back(Weak<Node>(node));
}

void Scheduler::update(double dt, int64_t frame) {
    frame_ = frame;
    // Nodes that gain actions during the update are appended and stepped in the
    // same pass, so what a call starts begins in this frame like anything else.
    for (size_t i = 0; i < tracked_.size(); ++i) {
        Node* node = tracked_[i].get();
        if (!node || !node->running() || !node->hasActions()) continue;
        Ref<Node> keep(node);  // a call may drop the node's last owner
        node->stepActions(dt, frame);
    }
    // Forget dead nodes and nodes with nothing left to run.
    size_t kept = 0;
    for (size_t i = 0; i < tracked_.size(); ++i) {
        Node* node = tracked_[i].get();
        if (!node) continue;
        if (!node->hasActions()) {
            node->scheduled_ = false;
            continue;
        }
        tracked_[kept++] = tracked_[i];
    }
    tracked_.resize(kept);
}

void Scheduler::clear() {
    for (auto& w : tracked_)
        if (Node* n = w.get()) n->scheduled_ = false;
    tracked_.clear();
    snapshot_.clear();
}

}  // namespace engine

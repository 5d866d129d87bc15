#include "engine/input/dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/node.h"
#include "engine/scene/stage.h"

namespace engine {

namespace {

// A listener receives while its node is alive and running; a listener added
// without a node always receives.
bool live(bool removed, const Weak<Node>& node) {
    if (removed) return false;
    if (node.id().isNull()) return true;
    Node* n = node.get();
    return n && n->running();
}

// Draw position of every node under `root`: a parent before its children,
// siblings by z then insertion.
void numberTree(Node* root, std::unordered_map<const Node*, int>& order, int& next) {
    order[root] = next++;
    for (const auto& c : root->sortedChildren()) numberTree(c.get(), order, next);
}

}  // namespace

void Dispatcher::sweep() {
    auto gone = [](const auto& l) { return l->removed_; };
    std::erase_if(touch_, gone);
    std::erase_if(claimed_, gone);
    std::erase_if(key_, gone);
    std::erase_if(accel_, gone);
    std::erase_if(contact_, gone);
}

// --- registration --------------------------------------------------------------------

void Dispatcher::addTouchListener(TouchListener* l, Node* node) {
    if (!l) return;
    l->node_ = Weak<Node>(node);
    l->removed_ = false;
    if (std::find(touch_.begin(), touch_.end(), l) == touch_.end()) touch_.push_back(l);
}

void Dispatcher::addKeyListener(KeyListener* l, Node* node) {
    if (!l) return;
    l->node_ = Weak<Node>(node);
    l->removed_ = false;
    if (std::find(key_.begin(), key_.end(), l) == key_.end()) key_.push_back(l);
}

void Dispatcher::addAccelerationListener(AccelerationListener* l, Node* node) {
    if (!l) return;
    l->node_ = Weak<Node>(node);
    l->removed_ = false;
    if (std::find(accel_.begin(), accel_.end(), l) == accel_.end()) accel_.push_back(l);
}

void Dispatcher::addContactListener(ContactListener* l, Node* node) {
    if (!l) return;
    l->node_ = Weak<Node>(node);
    l->removed_ = false;
    if (std::find(contact_.begin(), contact_.end(), l) == contact_.end()) contact_.push_back(l);
}

void Dispatcher::removeTouchListener(TouchListener* l) {
    if (!l) return;
    l->removed_ = true;  // stops receiving at once, even inside the current dispatch
    if (dispatching_ == 0) sweep();
}

void Dispatcher::removeAll() {
    for (auto& l : touch_) l->removed_ = true;
    for (auto& l : key_) l->removed_ = true;
    for (auto& l : accel_) l->removed_ = true;
    for (auto& l : contact_) l->removed_ = true;
    if (dispatching_ == 0) {
        touch_.clear();
        key_.clear();
        accel_.clear();
        contact_.clear();
        claimed_.clear();
    }
}

void Dispatcher::clear() {
    removeAll();
    touch_.clear();
    key_.clear();
    accel_.clear();
    contact_.clear();
    claimed_.clear();
    activeTouch_ = -1;
}

size_t Dispatcher::touchListenerCount() const {
    return size_t(std::count_if(touch_.begin(), touch_.end(),
                                [](const Ref<TouchListener>& l) { return !l->removed_; }));
}

size_t Dispatcher::listenerCount() const {
    auto alive = [](const auto& v) {
        return size_t(
            std::count_if(v.begin(), v.end(), [](const auto& l) { return !l->removed_; }));
    };
    return alive(touch_) + alive(key_) + alive(accel_) + alive(contact_);
}

// --- touches -------------------------------------------------------------------------

void Dispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 screen,
                               const Stage& stage) {
    // Listeners whose node has died are dropped here.
    std::erase_if(touch_, [](const Ref<TouchListener>& l) {
        return !l->node_.id().isNull() && !l->node_.alive();
    });

    if (stage.transitioning()) {
        // Nothing reaches any screen during a fade; the finger that was down is forgotten.
        claimed_.clear();
        activeTouch_ = -1;
        return;
    }

    if (phase == TouchPhase::Began) {
        if (activeTouch_ != -1 && id != activeTouch_) return;  // a second finger
        activeTouch_ = id;
        claimed_.clear();
        current_ = Touch{id, location, location, location, screen};

        // Topmost first: reverse draw order (global z, then tree order).
        std::unordered_map<const Node*, int> order;
        int next = 0;
        struct Candidate {
            Ref<TouchListener> listener;
            float globalZ;
            int order;
        };
        std::vector<Candidate> candidates;
        for (auto& l : touch_) {
            if (!live(l->removed_, l->node_)) continue;
            Node* node = l->node_.get();
            int pos = -1;
            float gz = 0;
            if (node) {
                auto it = order.find(node);
                if (it == order.end()) {
                    Node* root = node;
                    while (root->parent()) root = root->parent();
                    numberTree(root, order, next);
                    it = order.find(node);
                }
                pos = it->second;
                gz = node->globalZ();
            }
            candidates.push_back({l, gz, pos});
        }
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const Candidate& a, const Candidate& b) {
                             if (a.globalZ != b.globalZ) return a.globalZ > b.globalZ;
                             return a.order > b.order;
                         });

        ++dispatching_;
        for (auto& c : candidates) {
            TouchListener* l = c.listener.get();
            if (!live(l->removed_, l->node_) || !l->onBegan) continue;
            Touch t = current_;
            Ref<Node> keep(l->node_.get());
            if (!l->onBegan(t)) continue;
            if (l->removed_) continue;
            claimed_.push_back(c.listener);
            if (l->swallow) break;
        }
        --dispatching_;
    } else {
        if (id != activeTouch_) return;
        current_.previous = current_.location;
        current_.location = location;
        current_.screen = screen;
        ++dispatching_;
        std::vector<Ref<TouchListener>> holders = claimed_;
        for (auto& l : holders) {
            if (!live(l->removed_, l->node_)) continue;
            Touch t = current_;
            Ref<Node> keep(l->node_.get());
            switch (phase) {
                case TouchPhase::Moved:
                    if (l->onMoved) l->onMoved(t);
                    break;
                case TouchPhase::Ended:
                    if (l->onEnded) l->onEnded(t);
                    break;
                case TouchPhase::Cancelled:
                    if (l->onCancelled) l->onCancelled(t);
                    break;
                case TouchPhase::Began:
                    break;
            }
        }
        --dispatching_;
        if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
            claimed_.clear();
            activeTouch_ = -1;
        }
    }

    if (dispatching_ == 0) sweep();
}

// --- keys, acceleration, contacts ------------------------------------------------------

void Dispatcher::dispatchKey(KeyCode key, bool pressed) {
    ++dispatching_;
    std::vector<Ref<KeyListener>> list = key_;
    for (auto& l : list) {
        if (!live(l->removed_, l->node_)) continue;
        Ref<Node> keep(l->node_.get());
        if (pressed && l->onPressed) l->onPressed(key);
        if (!pressed && l->onReleased) l->onReleased(key);
    }
    --dispatching_;
    if (dispatching_ == 0) sweep();
}

void Dispatcher::dispatchAcceleration(const Acceleration& a) {
    ++dispatching_;
    std::vector<Ref<AccelerationListener>> list = accel_;
    for (auto& l : list) {
        if (!live(l->removed_, l->node_) || !l->onAcceleration) continue;
        Ref<Node> keep(l->node_.get());
        l->onAcceleration(a);
    }
    --dispatching_;
    if (dispatching_ == 0) sweep();
}

bool Dispatcher::dispatchContactBegin(PhysicsContact& c) {
    bool accept = true;
    ++dispatching_;
    std::vector<Ref<ContactListener>> list = contact_;
    for (auto& l : list) {
        if (!live(l->removed_, l->node_) || !l->onBegin) continue;
        Ref<Node> keep(l->node_.get());
        if (!l->onBegin(c)) accept = false;
    }
    --dispatching_;
    if (dispatching_ == 0) sweep();
    return accept;
}

}  // namespace engine

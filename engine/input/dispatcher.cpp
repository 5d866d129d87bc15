/*
 * Routes host input to registered listeners. A touch that begins is offered in reverse draw order,
 * and those that claim it are kept in claimed_ and get its moves and its end; keys, acceleration
 * and contacts go to their whole list. Handlers may add or remove listeners while a dispatch runs:
 * passes walk copies, removal only sets a mark, and marked entries are erased once the
 * dispatching_ depth is back to zero. Every delivery tests the listener again just before calling
 * it.
 */
#include "engine/input/dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/node.h"
#include "engine/scene/stage.h"

namespace engine {

namespace {

// Draw position of every node under `root`: a parent before its children,
// siblings by z then insertion.
void numberTree(Node* root, std::unordered_map<const Node*, int>& order, int& next) {
    // Preorder: a root gets 0, its first child 1, that child's own child 2, the root's second
    // child 3. The counter is shared between trees, so no two nodes get the same number.
    order[root] = next++;
    for (const auto& c : root->sortedChildren()) numberTree(c.get(), order, next);
}

}  // namespace

// A null id means the listener was added without a node and always receives. A node that died
// leaves a non-null id with no object behind it, which is how the two cases are told apart.
bool Dispatcher::receives(const Listener& l) {
    if (l.removed_) return false;
    if (l.node_.id().isNull()) return true;
    Node* n = l.node_.get();
    return n && n->running();
}

template <class L, class Deliver>
void Dispatcher::each(std::vector<Ref<L>> list, Deliver&& deliver) {
    // A depth rather than a flag, because a handler may start another dispatch, and the inner one
    // must not sweep while the outer still runs.
    ++dispatching_;
    for (auto& l : list) {
        if (!receives(*l)) continue;
        // The handler may drop the last other reference to its own node.
        Ref<Node> keep(l->node_.get());
        deliver(*l);
    }
    --dispatching_;
}

void Dispatcher::sweep() {
    auto gone = [](const auto& l) { return l->removed_; };
    forEachList([&](auto& list) { std::erase_if(list, gone); });
    std::erase_if(claimed_, gone);
}

// --- registration --------------------------------------------------------------------

template <ListenerKind L>
void Dispatcher::add(L* l, Node* node) {
    if (!l) return;
    // Set before the duplicate check, so adding again rebinds the node and clears the mark while
    // the listener keeps its place in the list.
    l->node_ = Weak<Node>(node);
    l->removed_ = false;
    std::vector<Ref<L>>& list = listOf<L>();
    if (std::find(list.begin(), list.end(), l) == list.end()) list.push_back(l);
}

// The template body lives in this source file, so each listener kind is instantiated here for
// callers elsewhere to link.
template void Dispatcher::add(TouchListener*, Node*);
template void Dispatcher::add(KeyListener*, Node*);
template void Dispatcher::add(AccelerationListener*, Node*);
template void Dispatcher::add(ContactListener*, Node*);

void Dispatcher::remove(Listener* l) {
    if (!l) return;
    l->removed_ = true;  // stops receiving at once, even inside the current dispatch
    if (dispatching_ == 0) sweep();
}

void Dispatcher::removeAll() {
    forEachList([](auto& list) {
        for (auto& l : list) l->removed_ = true;
    });
    if (dispatching_ == 0) {
        forEachList([](auto& list) { list.clear(); });
        claimed_.clear();
    }
}

// The copy shares the listener objects, so a later removeAll() marks these too, until restore()
// clears the mark.
Dispatcher::Lists Dispatcher::registered() const {
    Lists out = lists_;
    auto gone = [](const auto& l) { return l->removed_; };
    std::apply([&](auto&... list) { (std::erase_if(list, gone), ...); }, out);
    return out;
}

// Each listener keeps the node it had, so one whose node died meanwhile is
// back on the list but never receives (see receives()).
void Dispatcher::restore(const Lists& listeners) {
    // After a removeAll() made inside a dispatch the entries may still be listed, so the search
    // keeps them from being added twice.
    auto again = [](auto& list, const auto& from) {
        for (const auto& l : from) {
            l->removed_ = false;
            if (std::find(list.begin(), list.end(), l) == list.end()) list.push_back(l);
        }
    };
    again(std::get<0>(lists_), std::get<0>(listeners));
    again(std::get<1>(lists_), std::get<1>(listeners));
    again(std::get<2>(lists_), std::get<2>(listeners));
    again(std::get<3>(lists_), std::get<3>(listeners));
}

// Unlike removeAll(), this empties the lists even during a dispatch, and it forgets the finger so
// that the next one down is accepted.
void Dispatcher::clear() {
    removeAll();
    forEachList([](auto& list) { list.clear(); });
    claimed_.clear();
    activeTouch_ = -1;
}

namespace {

// Marked entries can linger until a sweep, so the list size alone could count too many.
template <class L>
size_t countActive(const std::vector<Ref<L>>& list) {
    return size_t(
        std::count_if(list.begin(), list.end(), [](const Ref<L>& l) { return !l->removed(); }));
}

}  // namespace

size_t Dispatcher::touchListenerCount() const {
    return countActive(std::get<std::vector<Ref<TouchListener>>>(lists_));
}

size_t Dispatcher::listenerCount() const {
    return std::apply([](const auto&... list) { return (countActive(list) + ...); }, lists_);
}

// --- touches -------------------------------------------------------------------------

void Dispatcher::dispatchTouch(TouchPhase phase, int id, Vec2 location, Vec2 screen,
                               const Stage& stage) {
    // Listeners whose node has died are dropped here.
    std::vector<Ref<TouchListener>>& touch = listOf<TouchListener>();
    std::erase_if(touch, [](const Ref<TouchListener>& l) {
        return !l->node_.id().isNull() && !l->node_.alive();
    });

    if (stage.transitioning()) {
        // Nothing reaches any screen during a fade; the finger that was down is forgotten.
        claimed_.clear();
        // Later moves and the lift of that finger no longer match, so its claimants get neither
        // onEnded nor onCancelled.
        activeTouch_ = -1;
        return;
    }

    if (phase == TouchPhase::Began) {
        // The same id beginning again passes and starts the touch over, with a new set of
        // claimants.
        if (activeTouch_ != -1 && id != activeTouch_) return;  // a second finger
        beginTouch(id, location, screen);
    } else {
        if (id != activeTouch_) return;
        followTouch(phase, location, screen);
    }

    if (dispatching_ == 0) sweep();
}

std::vector<Ref<TouchListener>> Dispatcher::topmostFirst() {
    // Reverse draw order: global z, then tree order.
    std::unordered_map<const Node*, int> order;
    int next = 0;
    struct Candidate {
        Ref<TouchListener> listener;
        float globalZ;
        int order;
    };
    std::vector<Candidate> candidates;
    for (auto& l : listOf<TouchListener>()) {
        if (!receives(*l)) continue;
        Node* node = l->node_.get();
        // Without a node the listener sorts at global z 0 and position -1: below every node at
        // global z 0, above nodes with a negative one.
        int pos = -1;
        float gz = 0;
        if (node) {
            auto it = order.find(node);
            // The first miss numbers the whole tree, so other listeners in it need only a lookup.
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
    // With (global z, position) of (0, 5), (1, 2) and (0, 9) the result is (1, 2), (0, 9), (0, 5).
    // Stability keeps registration order for listeners on the same node.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) {
                         if (a.globalZ != b.globalZ) return a.globalZ > b.globalZ;
                         return a.order > b.order;
                     });
    std::vector<Ref<TouchListener>> listeners;
    listeners.reserve(candidates.size());
    for (auto& c : candidates) listeners.push_back(std::move(c.listener));
    return listeners;
}

void Dispatcher::beginTouch(int id, Vec2 location, Vec2 screen) {
    // Held even if nobody claims the touch, so a second finger stays ignored until this one lifts.
    activeTouch_ = id;
    claimed_.clear();
    current_ = Touch{id, location, location, location, screen};

    std::vector<Ref<TouchListener>> candidates = topmostFirst();
    ++dispatching_;
    for (auto& candidate : candidates) {
        TouchListener* l = candidate.get();
        if (!receives(*l) || !l->onBegan) continue;
        // Each handler gets its own copy, so its changes reach neither the other listeners nor
        // current_.
        Touch t = current_;
        Ref<Node> keep(l->node_.get());
        if (!l->onBegan(t)) continue;
        // A listener that removes itself in onBegan loses its claim and does not swallow, so lower
        // listeners are still asked.
        if (l->removed_) continue;
        claimed_.push_back(candidate);
        if (l->swallow) break;
    }
    --dispatching_;
}

void Dispatcher::followTouch(TouchPhase phase, Vec2 location, Vec2 screen) {
    // Must come before the new location is stored. For x going 10, 14, 20 the last move reports
    // previous 14 and location 20, while startLocation stays 10.
    current_.previous = current_.location;
    current_.location = location;
    current_.screen = screen;
    each(claimed_, [&](TouchListener& l) {
        Touch t = current_;
        switch (phase) {
            case TouchPhase::Moved:
                if (l.onMoved) l.onMoved(t);
                break;
            case TouchPhase::Ended:
                if (l.onEnded) l.onEnded(t);
                break;
            case TouchPhase::Cancelled:
                if (l.onCancelled) l.onCancelled(t);
                break;
            case TouchPhase::Began:
                break;
        }
    });
    // Released only after the handlers ran, so a different finger that begins inside onEnded is
    // still ignored.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        claimed_.clear();
        activeTouch_ = -1;
    }
}

// --- keys, acceleration, contacts ------------------------------------------------------

void Dispatcher::dispatchKey(KeyCode key, bool pressed) {
    each(listOf<KeyListener>(), [&](KeyListener& l) {
        if (pressed && l.onPressed) l.onPressed(key);
        if (!pressed && l.onReleased) l.onReleased(key);
    });
    if (dispatching_ == 0) sweep();
}

void Dispatcher::dispatchAcceleration(const Acceleration& a) {
    each(listOf<AccelerationListener>(), [&](AccelerationListener& l) {
        if (l.onAcceleration) l.onAcceleration(a);
    });
    if (dispatching_ == 0) sweep();
}

bool Dispatcher::dispatchContact(ContactPhase phase, PhysicsContact& c) {
    // One refusal decides the answer, yet the remaining listeners are still called. A listener
    // without a handler for the phase refuses nothing, and post-solve leaves the answer true.
    bool accept = true;
    each(listOf<ContactListener>(), [&](ContactListener& l) {
        switch (phase) {
            case ContactPhase::Begin:
                if (l.onBegin && !l.onBegin(c)) accept = false;
                break;
            case ContactPhase::PreSolve:
                if (l.onPreSolve && !l.onPreSolve(c)) accept = false;
                break;
            case ContactPhase::PostSolve:
                if (l.onPostSolve) l.onPostSolve(c);
                break;
        }
    });
    if (dispatching_ == 0) sweep();
    return accept;
}

}  // namespace engine

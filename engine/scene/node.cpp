/*
 * Keeps a tree in which parents own their children through references and children point back with
 * a plain pointer, and runs transforms, actions and the lifecycle over it. The local transform and
 * the sorted child list are caches: changes mark them stale and the next read rebuilds them.
 * Whether a node is running decides if a new action starts at once or waits for enter(). Hooks may
 * change the tree in the middle of a walk, so the lifecycle calls go through copies of the child
 * list and check each child's parent again.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/actions/scheduler.h"
#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

int64_t gInsertion = 0;  // sibling order: later additions sort after earlier ones at equal z

// The empty node handed out in place of a missing child.
class PlaceholderNode : public Node {
public:
    PlaceholderNode() { placeholder_ = true; }
};

}  // namespace

// Each miss makes a fresh node, so what one caller does to its placeholder does not show up in
// another's.
Node* Node::placeholder() const {
    Ref<Node> node = make<PlaceholderNode>();
    Node* raw = node.get();
    if (Context* ctx = context()) {
        raw->context_ = Weak<Context>(ctx);
        ctx->keepPlaceholder(std::move(node));
    } else {
        kept_.push_back(Ref<Object>(raw));
    }
    return raw;
}

Ref<Node> Node::create(Context& ctx) {
    Ref<Node> node = make<Node>();
    node->context_ = Weak<Context>(&ctx);
    return node;
}

Node::Node() = default;

Node::~Node() {
    // A child may outlive this node through a reference held elsewhere, so its back pointer must
    // not be left dangling.
    for (auto& c : children_) c->parent_ = nullptr;
}

// --- engine ----------------------------------------------------------------------

Context* Node::context() const {
    return context_.get();
}

void Node::setContext(Context& ctx) {
    if (context_.id().isNull()) {
        context_ = Weak<Context>(&ctx);
        // Actions started while the node had no engine are scheduled now.
        if (!actions_.empty()) ctx.scheduler.track(this);
    }
    // Goes on even when this node already had a context, so that bare nodes deeper down are
    // reached.
    for (auto& c : children_) c->setContext(ctx);
}

// --- tree ----------------------------------------------------------------------

void Node::addChild(Node* child, int z) {
    // A null child, the node itself or a child that still has a parent is ignored silently; to
    // move a node, remove it from its old parent first.
    if (!child || child == this || child->parent_) return;
    if (child->context_.id().isNull())
        if (Context* ctx = context()) child->setContext(*ctx);
    child->parent_ = this;
    child->z_ = z;
    child->order_ = ++gInsertion;
    children_.push_back(Ref<Node>(child));
    sortedDirty_ = true;
    // The child is fully linked by now, so its onEnter can reach its parent. Its ready() waits for
    // this node's own unless that has already happened.
    if (running_) {
        child->enter();
        if (ready_) child->ready();
    }
}

void Node::addChild(Node* child, int z, const std::string& name) {
    if (child) child->setName(name);
    addChild(child, z);
}

void Node::removeChild(Node* child) {
    if (!child || child->parent_ != this) return;
    Ref<Node> keep(child);  // stays alive through exit()
    // Runs before the parent link is cut, so onExit still sees the ancestors.
    if (child->running_) child->exit();
    child->parent_ = nullptr;
    std::erase_if(children_, [child](const Ref<Node>& c) { return c.get() == child; });
    // The sorted list holds references too; left as it was, it would keep the removed child alive
    // until the next sort.
    sorted_.clear();
    sortedDirty_ = true;
}

void Node::removeFromParent() {
    if (parent_) parent_->removeChild(this);
}

void Node::removeAllChildren() {
    // Emptied first, so an onExit hook that adds a child here puts it in the new list, where this
    // loop does not touch it.
    std::vector<Ref<Node>> old;
    old.swap(children_);
    sorted_.clear();
    sortedDirty_ = true;
    for (auto& c : old) {
        if (c->running_) c->exit();
        c->parent_ = nullptr;
    }
}

// With duplicate names the earliest added child wins, whatever its z.
Node* Node::findChild(std::string_view name) const {
    for (const auto& c : children_)
        if (c->name_ == name) return c.get();
    return nullptr;
}

Node* Node::child(std::string_view name) const {
    if (Node* n = findChild(name)) return n;
    reportMissingChild(name);
    return placeholder();
}

Node* Node::childPath(std::string_view path) const {
    const Node* at = this;
    size_t pos = 0;
    // Empty parts are skipped, so "a//b" and "a/b/" both mean "a/b", and an empty path answers
    // this node itself.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        std::string_view part = path.substr(
            pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (!part.empty()) {
            at = at->findChild(part);
            if (!at) {
                reportMissingChild(path);
                return placeholder();
            }
        }
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return const_cast<Node*>(at);
}

void Node::reportMissingChild(std::string_view name) const {
    trace::missing("node", std::string(name), sourceFile());
}

const std::string& Node::sourceFile() const {
    static const std::string kNone;
    for (const Node* n = this; n; n = n->parent_)
        if (!n->sourceFile_.empty()) return n->sourceFile_;
    return kNone;
}

// --- transform -------------------------------------------------------------------

void Node::updateToParent() const {
    constexpr float kRad = std::numbers::pi_v<float> / 180.0f;
    // Rotation is clockwise in degrees; skew angles are in degrees too.
    float r = -rotation_ * kRad;
    float cs = std::cos(r), sn = std::sin(r);
    Affine rot{cs, sn, -sn, cs, 0, 0};
    Affine m = rot;
    if (skewX_ != 0 || skewY_ != 0) {
        Affine skew{1, std::tan(skewY_ * kRad), std::tan(skewX_ * kRad), 1, 0, 0};
        m = m * skew;
    }
    // A point is scaled first, then skewed, then rotated.
    m = m * Affine{scaleX_, 0, 0, scaleY_, 0, 0};
    // Choosing the translation last pins the anchor to the position. With size 100 x 50, anchor
    // (0.5, 0.5), scale 2 and position (200, 100), the anchor point (50, 25) is carried to (-100,
    // -50) once negated, so the box's origin lands at (100, 50).
    Vec2 anchorPoint{anchor_.x * size_.width, anchor_.y * size_.height};
    Vec2 shifted = m.apply(-anchorPoint);
    m.tx = position_.x + shifted.x;
    m.ty = position_.y + shifted.y;
    toParent_ = m;
    transformDirty_ = false;
}

Affine Node::toWorld() const {
    Affine m = toParent();
    // Climbs to the root on every call; only the local transforms are cached.
    for (const Node* p = parent_; p; p = p->parent_) m = p->toParent() * m;
    return m;
}

Affine Node::fromWorld() const {
    return toWorld().inverse();
}

Rect Node::boundingBox() const {
    return toParent().apply(Rect(0, 0, size_.width, size_.height));
}

Rect Node::worldBox() const {
    return toWorld().apply(Rect(0, 0, size_.width, size_.height));
}

// --- look ------------------------------------------------------------------------

uint8_t Node::displayedOpacity() const {
    unsigned o = opacity_;
    for (const Node* p = parent_; p; p = p->parent_) o = o * p->opacity_ / 255;
    return uint8_t(o);
}

void Node::setZ(int z) {
    z_ = z;
    // The cached order belongs to the parent, so that is the one marked stale.
    if (parent_) parent_->sortedDirty_ = true;
}

void Node::sortChildren() const {
    // Sorts a copy, which leaves children_ in the order of insertion for lookups and lifecycle
    // calls.
    sorted_ = children_;
    std::stable_sort(sorted_.begin(), sorted_.end(), [](const Ref<Node>& a, const Ref<Node>& b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->order_ < b->order_;
    });
    sortedDirty_ = false;
}

// --- actions ---------------------------------------------------------------------

Action* Node::runAction(Ref<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    Context* ctx = context();
    RunningAction entry{std::move(action), frameNumberOf(ctx), false, -1};
    // On a node that is not running the action is only stored; enter() starts it and resets its
    // start frame.
    if (running_) {
        entry.started = true;
        raw->start(this);
    }
    actions_.push_back(std::move(entry));
    if (ctx) ctx->scheduler.track(this);
    return raw;
}

void Node::stopAction(Action* action) {
    for (size_t i = 0; i < actions_.size(); ++i) {
        if (actions_[i].action.get() != action) continue;
        // The action leaves the list before cancel() runs, and this reference keeps it alive until
        // then.
        Ref<Action> keep = actions_[i].action;
        actions_.erase(actions_.begin() + long(i));
        keep->cancel();
        return;
    }
}

void Node::stopActionsByTag(int tag) {
    // Collected first and cancelled afterwards, so that cancel() never runs while erase_if is
    // moving entries.
    std::vector<Ref<Action>> stopped;
    std::erase_if(actions_, [&](RunningAction& r) {
        if (r.action->tag() != tag) return false;
        stopped.push_back(r.action);
        return true;
    });
    for (auto& a : stopped) a->cancel();
}

void Node::stopAllActions() {
    std::vector<RunningAction> old;
    old.swap(actions_);
    for (auto& r : old) r.action->cancel();
}

int Node::runningActionCount() const {
    return int(actions_.size());
}

bool Node::isRunningAction(const Action* action) const {
    for (const auto& r : actions_)
        if (r.action.get() == action) return true;
    return false;
}

// Steps each started action at most once per frame number. A step may stop or start other actions
// or drop the last outside reference to this node, hence the references held here.
void Node::stepActions(double dt, int64_t frame) {
    Ref<Node> keep(this);
    size_t i = 0;
    while (i < actions_.size()) {
        RunningAction& entry = actions_[i];
        if (!entry.started || entry.lastFrame == frame) {
            ++i;
            continue;
        }
        entry.lastFrame = frame;
        // The step may move or erase the list's entries, so `entry` must not be used after it;
        // this reference stands in for it.
        Ref<Action> action = entry.action;
        // An action gets no time in the frame it started in, so its first real step comes a frame
        // later. A negative answer means it goes on; zero or more ends it.
        double left = action->step(entry.startFrame == frame ? 0.0 : dt);
        // The step may have stopped or started actions of this node: find it again.
        if (i >= actions_.size() || actions_[i].action.get() != action.get()) {
            auto it = std::find_if(actions_.begin(), actions_.end(),
                                   [&](const RunningAction& r) { return r.action == action; });
            if (it == actions_.end()) {
                i = 0;  // entries already stepped this frame are skipped by lastFrame
                continue;
            }
            i = size_t(it - actions_.begin());
        }
        if (left >= 0 || action->cancelled()) {
            actions_.erase(actions_.begin() + long(i));
        } else {
            ++i;
        }
    }
}

// --- lifecycle -------------------------------------------------------------------

void Node::enter() {
    if (running_) return;
    // Set before anything else, so actions and children added by the code called below start or
    // enter at once.
    running_ = true;
    // Actions run before the node entered start their clock now.
    int64_t frame = frameNumberOf(context());
    for (auto& r : actions_) {
        if (r.started) continue;
        r.started = true;
        r.startFrame = frame;
        r.action->start(this);
    }
    // Children enter before this node's onEnter, which therefore finds its subtree running. One
    // that a sibling's hook has removed meanwhile is skipped.
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->enter();
    onEnter();
}

void Node::ready() {
    // A node that has not entered is left alone, and a second call does nothing until exit()
    // resets the flag.
    if (!running_ || ready_) return;
    ready_ = true;
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->ready();
    onReady();
}

void Node::exit() {
    if (!running_) return;
    Ref<Node> keep(this);
    // The reverse of enter(): this node's hook runs first, while its subtree is still running.
    // Actions are stopped after it, so those started in onExit end as well.
    onExit();
    std::vector<Ref<Node>> kids = children_;
    for (auto& c : kids)
        if (c->parent_ == this) c->exit();
    // A node that leaves the running scene ends all of its actions.
    stopAllActions();
    running_ = false;
    ready_ = false;
}

void Node::draw(DrawContext&) {}

// --- physics ---------------------------------------------------------------------

PhysicsBody* Node::physicsBody() const {
    // The cast relies on setPhysicsBody, which stores nothing but a PhysicsBody here.
    return static_cast<PhysicsBody*>(physicsBody_.get());
}

void Node::setPhysicsBody(PhysicsBody* body) {
    physicsBody_ = Ref<Object>(body);
}

}  // namespace engine

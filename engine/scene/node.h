// The node tree: local transforms, boxes, visibility, opacity, colour, z-orders,
// names, actions, and the enter / ready / exit lifecycle of a running scene.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/actions/action.h"
#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class Context;      // engine/context.h
class DrawContext;  // engine/render
class PhysicsBody;  // engine/physics

class Node : public Object {
public:
    static Ref<Node> create(Context& ctx);
    Node();
    ~Node() override;

    // --- engine ---------------------------------------------------------------
    // The engine instance this node belongs to: the scheduler of its actions, the
    // frame clock, and the services of the node kinds that need them. Null for a
    // node made without one and not yet added under a node that has one, and
    // once the engine is gone.
    Context* context() const;
    // Gives `ctx` to this node and to every node of its subtree that has none (a
    // node made bare and then added to a tree joins that tree's engine).
    void setContext(Context& ctx);

    // --- tree ---------------------------------------------------------------
    // Adds `child` (which must have no parent) at local z-order `z`; a child without
    // an engine takes this node's.
    void addChild(Node* child, int z = 0);
    void addChild(Node* child, int z, const std::string& name);
    // Detaches the child; it stops running (exit) and is released by this node.
    void removeChild(Node* child);
    void removeFromParent();
    void removeAllChildren();
    Node* parent() const { return parent_; }
    const std::vector<Ref<Node>>& children() const { return children_; }

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // Direct child by name. When there is none this is reported (log + `missing`
    // event naming the scene file the node came from) and an empty placeholder
    // node, not attached anywhere, is returned, so callers never hold null.
    Node* child(std::string_view name) const;
    // Same lookup typed; null (reported) when absent or of another type.
    template <class T>
    T* childAs(std::string_view name) const;
    // Direct child by name, or null, with no report (for optional nodes and scripts).
    Node* findChild(std::string_view name) const;
    // A path of names separated by '/', each a direct child of the previous one.
    // Reported like child() when a step is missing; returns the placeholder then.
    Node* childPath(std::string_view path) const;
    // Logs and reports (`missing`, kind "node") a child that was asked for but is absent.
    void reportMissingChild(std::string_view name) const;
    // True for the placeholder handed out for a missing child.
    bool isPlaceholder() const { return placeholder_; }

    // The scene file this node's subtree was loaded from ("" for nodes made in code);
    // children inherit it for reports.
    const std::string& sourceFile() const;
    void setSourceFile(std::string file) { sourceFile_ = std::move(file); }
    // Keeps `object` alive for as long as this node lives (a timeline run on it).
    void keepAlive(Ref<Object> object) { kept_.push_back(std::move(object)); }

    // --- transform ------------------------------------------------------------
    Vec2 position() const { return position_; }
    void setPosition(Vec2 p) { position_ = p; transformDirty_ = true; }
    void setPosition(float x, float y) { setPosition({x, y}); }
    Vec2 anchor() const { return anchor_; }
    void setAnchor(Vec2 a) { anchor_ = a; transformDirty_ = true; }
    Size size() const { return size_; }
    virtual void setSize(Size s) { size_ = s; transformDirty_ = true; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) { scaleX_ = sx; scaleY_ = sy; transformDirty_ = true; }
    void setScaleX(float s) { setScale(s, scaleY_); }
    void setScaleY(float s) { setScale(scaleX_, s); }
    // Degrees, clockwise (as scene editors show it).
    float rotation() const { return rotation_; }
    void setRotation(float degrees) { rotation_ = degrees; transformDirty_ = true; }
    float skewX() const { return skewX_; }
    float skewY() const { return skewY_; }
    void setSkew(float x, float y) { skewX_ = x; skewY_ = y; transformDirty_ = true; }

    // Local space -> parent space. The anchor point of the node's box sits at
    // `position` in the parent; scale, rotation and skew turn about it. Kept
    // until one of those changes.
    const Affine& toParent() const {
        if (transformDirty_) updateToParent();
        return toParent_;
    }
    Affine toWorld() const;
    Affine fromWorld() const;
    Vec2 toWorldSpace(Vec2 local) const { return toWorld().apply(local); }
    Vec2 toNodeSpace(Vec2 world) const { return fromWorld().apply(world); }
    // The box (0, 0, width, height) carried into the parent's space.
    Rect boundingBox() const;
    // The same box in world (design) space.
    Rect worldBox() const;

    // --- look -----------------------------------------------------------------
    bool visible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }
    uint8_t opacity() const { return opacity_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    // Own opacity times that of every ancestor (children fade with their parent).
    uint8_t displayedOpacity() const;
    Color3 color() const { return color_; }
    void setColor(Color3 c) { color_ = c; }

    // Order among siblings (lower first; equal z keeps insertion order).
    int z() const { return z_; }
    void setZ(int z);
    // Draw order across the whole scene: lower global z first, then tree order.
    // Default 0, not inherited.
    float globalZ() const { return globalZ_; }
    void setGlobalZ(float z) { globalZ_ = z; }
    // Children in draw order (stable by z).
    const std::vector<Ref<Node>>& sortedChildren() const {
        if (sortedDirty_) sortChildren();
        return sorted_;
    }

    int tag() const { return tag_; }
    void setTag(int t) { tag_ = t; }

    // --- actions --------------------------------------------------------------
    // Starts `action` on this node and returns it, so it can be stopped alone.
    // Actions only advance while the node is running (part of the running scene).
    Action* runAction(Ref<Action> action);
    void stopAction(Action* action);
    void stopActionsByTag(int tag);
    void stopAllActions();
    int runningActionCount() const;
    bool isRunningAction(const Action* action) const;

    // --- lifecycle ------------------------------------------------------------
    bool running() const { return running_; }
    // Entered and its enter transition has finished.
    bool isReady() const { return ready_; }
    // Engine side: propagate through the subtree, calling the hooks below.
    void enter();
    void ready();
    void exit();
    // Hooks for subclasses (screens override these).
    virtual void onEnter() {}
    virtual void onReady() {}  // the enter transition has finished
    virtual void onExit() {}

    // --- drawing / inspection -------------------------------------------------
    virtual void draw(DrawContext& ctx);  // draws nothing; sprites override
    virtual const char* typeName() const { return "node"; }
    // Picture file shown by the node, if any (for dumps).
    virtual std::string textureFile() const { return {}; }

    // Scheduler access.
    void stepActions(double dt, int64_t frame);
    bool hasActions() const { return !actions_.empty(); }

    // --- physics --------------------------------------------------------------
    // The body attached by PhysicsWorld::attach (null when none); the node keeps it.
    PhysicsBody* physicsBody() const;
    void setPhysicsBody(PhysicsBody* body);

protected:
    bool placeholder_ = false;

private:
    friend class Scheduler;
    // The node handed out in place of a missing child: kept by the engine until
    // its teardown, or by this node when it has no engine.
    Node* placeholder() const;
    void updateToParent() const;
    void sortChildren() const;
    struct RunningAction {
        Ref<Action> action;
        int64_t startFrame;
        bool started;        // false while the node has not entered yet
        int64_t lastFrame;   // the frame it was last stepped in
    };

    // What every frame's drawing reads comes first, in as few cache lines as can be.
    Vec2 position_;
    Vec2 anchor_{0, 0};
    Size size_;
    float scaleX_ = 1, scaleY_ = 1, rotation_ = 0, skewX_ = 0, skewY_ = 0;
    float globalZ_ = 0;
    bool visible_ = true;
    uint8_t opacity_ = 255;
    Color3 color_;
    mutable bool sortedDirty_ = true;
    mutable bool transformDirty_ = true;
    int z_ = 0;
    mutable std::vector<Ref<Node>> sorted_;
    mutable Affine toParent_;  // valid while !transformDirty_

    Weak<Context> context_;
    Node* parent_ = nullptr;  // the parent owns this node; cleared on removal
    std::vector<Ref<Node>> children_;
    std::string name_;
    std::string sourceFile_;
    int64_t order_ = 0;  // insertion order among siblings
    int tag_ = -1;
    bool running_ = false;
    bool ready_ = false;
    bool scheduled_ = false;  // listed by the scheduler
    std::vector<RunningAction> actions_;
    Ref<Object> physicsBody_;
    // Kept alive with this node: timelines run on it, and the placeholders it
    // hands out while it has no engine.
    mutable std::vector<Ref<Object>> kept_;
};

template <class T>
T* Node::childAs(std::string_view name) const {
    Node* n = findChild(name);
    T* typed = n ? dynamic_cast<T*>(n) : nullptr;
    if (!typed) reportMissingChild(name);
    return typed;
}

}  // namespace engine

/*
 * Turns touches from the dispatcher into callback calls that carry the sender and the kind of
 * touch. The listener exists from onEnter to onExit. A touch is claimed when it begins inside the
 * enabled, shown button; its moves, end or cancel are then reported without testing the box or the
 * enabled flag again.
 */
#include "engine/scene/editor_button.h"

#include "engine/context.h"
#include "engine/input/dispatcher.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
// Visible itself and through all of its ancestors.
bool shown(const Node* n) {
    for (; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}
}  // namespace

Ref<EditorButton> EditorButton::create(Context& ctx, const std::string& file) {
    Ref<EditorButton> button = make<EditorButton>();
    button->setContext(ctx);
    if (!file.empty()) button->setTexture(file);
    return button;
}

EditorButton::EditorButton() {
    setAnchor({0.5f, 0.5f});
}

EditorButton::~EditorButton() {
    Context* ctx = context();
    if (listener_ && ctx) ctx->dispatcher.remove(listener_);
}

void EditorButton::onEnter() {
    Sprite::onEnter();
    Context* ctx = context();
    if (!ctx) return;
    if (listener_) ctx->dispatcher.remove(listener_);
    listener_ = make<TouchListener>();
    // Copied once here, so a setSwallows call made while the button runs takes effect at its next
    // onEnter.
    listener_->swallow = swallow_;
    // The dispatcher calls these only while this node is alive and running.
    listener_->onBegan = [this](Touch& t) {
        if (!enabled_ || !shown(this) || !worldBox().contains(t.location)) return false;
        // The callback may remove the button from its parent; this reference keeps it alive until
        // the handler returns.
        Ref<Node> keep(this);
        if (callback_) {
            // Running a copy lets the callback call setTouchCallback without destroying the
            // function being executed.
            Callback cb = callback_;
            cb(this, TouchKind::Began);
        }
        return true;
    };
    auto report = [this](TouchKind kind) {
        Ref<Node> keep(this);
        if (callback_) {
            Callback cb = callback_;
            cb(this, kind);
        }
    };
    listener_->onMoved = [report](Touch&) { report(TouchKind::Moved); };
    listener_->onEnded = [report](Touch&) { report(TouchKind::Ended); };
    listener_->onCancelled = [report](Touch&) { report(TouchKind::Cancelled); };
    ctx->dispatcher.add(listener_, this);
}

void EditorButton::onExit() {
    Context* ctx = context();
    if (listener_ && ctx) ctx->dispatcher.remove(listener_);
    listener_ = nullptr;
    Sprite::onExit();
}

}  // namespace engine

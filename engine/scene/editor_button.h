// The button node of scene files: a picture that reports touches on it to a
// callback with the event kind and the sender. It takes the touch before the
// listeners of its ancestors (it is drawn above them) and swallows it.
#pragma once

#include <functional>

#include "engine/scene/sprite.h"

namespace engine {

class TouchListener;

enum class TouchKind { Began, Moved, Ended, Cancelled };

class EditorButton : public Sprite {
public:
    using Callback = std::function<void(Node* sender, TouchKind kind)>;
    // Listens to the touches of `ctx`'s dispatcher while it runs.
    static Ref<EditorButton> create(Context& ctx, const std::string& file = {});
    EditorButton();  // anchored at its centre
    ~EditorButton() override;
    void setTouchCallback(Callback cb) { callback_ = std::move(cb); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    bool swallows() const { return swallow_; }
    void setSwallows(bool s) { swallow_ = s; }
    void onEnter() override;
    void onExit() override;
    const char* typeName() const override { return "button"; }

private:
    Ref<TouchListener> listener_;
    Callback callback_;
    bool enabled_ = true;
    bool swallow_ = true;
};

}  // namespace engine

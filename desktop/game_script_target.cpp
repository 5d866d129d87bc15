/*
 * Feeds scripted input, app state changes and settings into the engine runtime. Touches in design
 * space become screen pixels and then take the same path as pixel touches. The background_ flag
 * gates touches and keys, and also filters out repeated background and foreground calls.
 */
#include "desktop/game_script_target.h"

#include <string>
#include <variant>

#include "engine/base/log.h"
#include "engine/runtime.h"
#include "game/app/app_delegate.h"

namespace {
constexpr const char* kLogTouchInBackground = "touch dropped: app in background";
constexpr const char* kLogKeyInBackground = "key dropped: app in background";
}  // namespace

void GameScriptTarget::touch(engine::TouchPhase phase, engine::Vec2 design) {
    touchPixels(phase, engine::runtime().view.designToScreen(design));
}

void GameScriptTarget::touchPixels(engine::TouchPhase phase, engine::Vec2 pixels) {
    if (background_) {
        engine::logLine(kLogTouchInBackground);
        return;
    }
    engine::runtime().queueTouch(phase, 0, pixels);
}

void GameScriptTarget::key(engine::KeyCode key) {
    if (background_) {
        engine::logLine(kLogKeyInBackground);
        return;
    }
    engine::runtime().queueKey(key);
}

// The platform reports a change only: a second `background` (or a `foreground`
// while in front) tells the delegate nothing.
void GameScriptTarget::background() {
    if (background_) return;
    background_ = true;
    if (delegate_) delegate_->enteredBackground();
}

void GameScriptTarget::foreground() {
    if (!background_) return;
    // Cleared before the hook and the delegate run, so inBackground() already answers false in
    // both and input they send is not dropped.
    background_ = false;
    cameToForeground();
    if (delegate_) delegate_->enteringForeground();
}

void GameScriptTarget::setSetting(const std::string& key, const engine::Settings::Stored& value) {
    engine::Settings& s = engine::runtime().settings;
    // The stored type picks the setter; whatever is neither bool nor int must be a string, or
    // std::get throws.
    if (const bool* b = std::get_if<bool>(&value))
        s.setBool(key, *b);
    else if (const int* i = std::get_if<int>(&value))
        s.setInt(key, *i);
    else
        s.setString(key, std::get<std::string>(value));
}

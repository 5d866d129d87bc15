// What every host that plays the game under a script does alike (the desktop
// and the browser): touches and keys dropped with a log line while the app is
// in the background, background and foreground told to the delegate once per
// change, and settings written as a test's set-up.
#pragma once

#include "desktop/script_runner.h"

class AppDelegate;

class GameScriptTarget : public ScriptTarget {
public:
    void touch(engine::TouchPhase phase, engine::Vec2 design) override;
    void key(engine::KeyCode key) override;
    void background() override;
    void foreground() override;
    bool inBackground() const override { return background_; }
    void setSetting(const std::string& key, const engine::Settings::Stored& value) override;

    // A touch already in screen pixels (a window's or a page's own events).
    void touchPixels(engine::TouchPhase phase, engine::Vec2 pixels);

protected:
    // The delegate to tell of background and foreground (none before the launch).
    void setDelegate(AppDelegate* delegate) { delegate_ = delegate; }
    // Called when the app has come back to the foreground, before the delegate hears of it.
    virtual void cameToForeground() {}

    bool background_ = false;

private:
    AppDelegate* delegate_ = nullptr;
};

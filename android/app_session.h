// The game as the Android app drives it: one session from configure to stop,
// every call on the app's GL thread. Free of JNI (android/jni_exports.cpp turns
// the Java calls into these), so its rules hold wherever it is driven from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "android/frame_clock.h"
#include "engine/platform/platform.h"
#include "engine/services/journal.h"
#include "game/app/app_delegate.h"

namespace engine {
class Renderer;
}

struct SessionConfig {
    std::string contentDir;
    std::string writableDir;
    // Base address of the publisher's server; anything but an http or https
    // address ("" too) sends no web request: requests are journaled, never answered.
    std::string promoServer;
    int seed = 1;
    std::string journalPath;  // "" writes no journal
};

// Whether `url` is an http or https address.
bool isWebAddress(const std::string& url);

// What the library hands back to the app's Java part.
struct AppCallbacks {
    std::function<void(const std::string& url)> openUrl;
    std::function<void(int status)> exitApp;
};

// Android's MotionEvent action codes; 5 and 6 are a second finger's.
enum class TouchAction : int {
    Down = 0,
    Up = 1,
    Move = 2,
    Cancel = 3,
    PointerDown = 5,
    PointerUp = 6
};

class AppSession : public engine::Platform {
public:
    explicit AppSession(AppCallbacks callbacks);
    ~AppSession() override;
    AppSession(const AppSession&) = delete;
    AppSession& operator=(const AppSession&) = delete;

    // Sets up the runtime and its services; the game starts with the first surface.
    void configure(const SessionConfig& config);
    // The first call starts the game on the GL context current now; later ones
    // change the view size. Sizes below 1 are refused.
    void surfaceChanged(int widthPx, int heightPx);
    // The GL context was lost and a new one is current: every GL object is made
    // again from its source on it; the game goes on where it was.
    void surfaceRecreated();
    // Runs the fixed steps due at `nanos`, then draws.
    void drawFrame(int64_t nanos);
    void touch(int action, int pointerId, float xPx, float yPx);
    void pause();
    void resume();
    void backPressed();
    // Ends the game: the teardown runs (no GL call), the journal is closed.
    void stop();

    bool started() const { return started_; }
    bool ended() const { return exitRequested_; }

    // engine::Platform
    void openUrl(const std::string& url) override;
    void exitApp(int status) override;
    bool drawsEveryFrame() const override { return false; }  // drawFrame draws once per call
    bool showsFrames() const override { return true; }

private:
    bool needsGame(const char* call);

    AppCallbacks callbacks_;
    Journal journal_;
    std::optional<AppDelegate> delegate_;  // made with the runtime
    std::unique_ptr<engine::Renderer> renderer_;
    FrameClock clock_;
    bool configured_ = false;
    bool started_ = false;
    bool paused_ = false;
    bool exitRequested_ = false;
    bool stopped_ = false;
    bool audioAttached_ = false;  // the app's audio pull reads this game's mix
};

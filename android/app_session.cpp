#include "android/app_session.h"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "android/audio_pull.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/gl_generation.h"
#include "engine/render/renderer_gles.h"
#include "engine/runtime.h"
#include "engine/services/http.h"
#include "engine/startup.h"
#include "game/bridge/java_side.h"

namespace {

constexpr double kStepSeconds = 1.0 / FrameClock::kStepsPerSecond;

// The same lines the desktop host writes for the same trouble.
constexpr const char* kLogNoWritable = "writable folder could not be made: %s";
constexpr const char* kLogTemporaryRemoved = "removed %d stale temporary file(s) from %s";
constexpr const char* kLogTouchPaused = "touch dropped: app in background";
constexpr const char* kLogKeyPaused = "key dropped: app in background";
constexpr const char* kLogSecondExit = "exit ignored: the game has already ended";

constexpr const char* kLogNoJournal = "cannot write the journal %s";
constexpr const char* kLogWritableUnusable = "writable folder not usable: %s";
constexpr const char* kLogBadSize = "surfaceChanged ignored: bad size %dx%d";
constexpr const char* kLogNoSurface = "%s ignored: no surface yet";
constexpr const char* kLogEnded = "%s ignored: the game has ended";
constexpr const char* kLogResumeNotPaused = "resume ignored: not paused";
constexpr const char* kLogPauseTwice = "pause ignored: already paused";
constexpr const char* kLogBadAction = "touch ignored: unknown action %d";
constexpr const char* kLogBadPointer = "touch ignored: pointer id %d";
constexpr const char* kLogBadPoint = "touch ignored: point %g %g";

// MotionEvent's pointer ids run from 0 to 31.
constexpr int kMaxPointerId = 31;

// The error_code overload keeps is_directory from throwing. Search permission (X_OK) is asked for
// as well, since files inside a folder can't be reached without it.
bool usableFolder(const std::string& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir, ec) && ::access(dir.c_str(), R_OK | W_OK | X_OK) == 0;
}

}  // namespace

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

AppSession::AppSession(AppCallbacks callbacks) : callbacks_(std::move(callbacks)) {}

// Does nothing more after an explicit stop, or when configure never ran.
AppSession::~AppSession() {
    stop();
}

void AppSession::configure(const SessionConfig& c) {
    configured_ = true;
    engine::createRuntime();
    engine::Runtime& rt = engine::runtime();

    if (!c.journalPath.empty() && !journal_.open(c.journalPath))
        engine::logLine(kLogNoJournal, c.journalPath.c_str());
    journal_.start(rt.context());
    engine::reportMissingContent(c.contentDir);  // a folder, or the app's package itself

    // The app's own files folder: no other process writes there, so temporary
    // files a killed run left can go.
    if (!engine::makeDirectories(c.writableDir)) {
        engine::logLine(kLogNoWritable, c.writableDir.c_str());
    } else if (!usableFolder(c.writableDir)) {
        engine::logLine(kLogWritableUnusable, c.writableDir.c_str());
    } else if (int removed = engine::removeTemporaryFiles(c.writableDir); removed > 0) {
        engine::logLine(kLogTemporaryRemoved, removed, c.writableDir.c_str());
    }
    engine::GameSetup setup;
    setup.content = c.contentDir;
    setup.writable = c.writableDir;
    setup.seed = uint32_t(c.seed);
    setup.platform = this;
    setup.server = c.promoServer;
    // Results are handed over as they arrive; the GL thread never waits for the network.
    if (isWebAddress(c.promoServer)) {
        setup.network = engine::NetOptions{};
        setup.installNetwork = engine::installCurlNetwork;
    }
    engine::startGame(rt, setup);
}

void AppSession::surfaceChanged(int w, int h) {
    if (w < 1 || h < 1) {
        engine::logLine(kLogBadSize, w, h);
        return;
    }
    engine::Runtime& rt = engine::runtime();
    rt.view.setScreenSize(engine::Size(float(w), float(h)));
    if (started_) return;
    started_ = true;
    renderer_ = engine::createGlesRenderer();
    rt.context().setRenderer(renderer_.get());
    engine::glMarkContext();  // tells a later call whether this context is still current
    delegate_.emplace(engine::runtime());
    delegate_->launched();
    journal_.flush();
}

void AppSession::surfaceRecreated() {
    if (!needsGame("surfaceRecreated")) return;
    // The next draw makes everything again. On the context the game already
    // had (an app that calls this with a preserved context), the old objects
    // are deleted first; a lost context's names are only forgotten.
    if (engine::glContextMarked())
        engine::glDeleteAllNames();
    else
        engine::glContextReplaced();
    engine::glMarkContext();
}

bool AppSession::needsGame(const char* call) {
    if (!started_) {
        engine::logLine(kLogNoSurface, call);
        return false;
    }
    return true;
}

void AppSession::drawFrame(int64_t nanos) {
    if (!needsGame("drawFrame")) return;
    engine::Runtime& rt = engine::runtime();
    // Steps only while the game runs in front; every call draws.
    if (!paused_ && !exitRequested_ && rt.context().frameLoopRunning()) {
        if (!audioAttached_) {
            // The app's audio thread hears the game from its first step on.
            audioAttached_ = true;
            audioPull().attach(&rt.audio.mixer());
            audioPull().setAudible(true);
        }
        for (int steps = clock_.advance(nanos); steps > 0 && !exitRequested_; --steps) {
            if (JavaSide* side = javaSide()) side->update(rt.context().time());
            rt.frame(kStepSeconds);
        }
    }
    rt.drawNow();
    journal_.flush();
}

// Checks run from the action to the point and then to the session's state, so a malformed touch is
// logged as malformed even in the background. Second-finger actions leave before the pointer id is
// looked at.
void AppSession::touch(int action, int pointerId, float x, float y) {
    if (!needsGame("touch")) return;
    engine::TouchPhase phase;
    switch (TouchAction(action)) {
        case TouchAction::Down:
            phase = engine::TouchPhase::Began;
            break;
        case TouchAction::Up:
            phase = engine::TouchPhase::Ended;
            break;
        case TouchAction::Move:
            phase = engine::TouchPhase::Moved;
            break;
        case TouchAction::Cancel:
            phase = engine::TouchPhase::Cancelled;
            break;
        case TouchAction::PointerDown:
        case TouchAction::PointerUp:
            return;  // a second finger: the one-finger dispatch ignores it
        default:
            engine::logLine(kLogBadAction, action);
            return;
    }
    if (pointerId < 0 || pointerId > kMaxPointerId) {
        engine::logLine(kLogBadPointer, pointerId);
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        engine::logLine(kLogBadPoint, double(x), double(y));
        return;
    }
    if (paused_) {
        engine::logLine(kLogTouchPaused);
        return;
    }
    if (exitRequested_) {
        engine::logLine(kLogEnded, "touch");
        return;
    }
    engine::runtime().queueTouch(phase, pointerId, engine::Vec2(x, y));
}

void AppSession::pause() {
    if (!configured_) return;
    if (paused_) {
        engine::logLine(kLogPauseTwice);
        return;
    }
    paused_ = true;
    audioPull().setAudible(false);
    if (started_ && delegate_) delegate_->enteredBackground();
    journal_.flush();
}

void AppSession::resume() {
    if (!paused_) {
        engine::logLine(kLogResumeNotPaused);
        return;
    }
    paused_ = false;
    if (audioAttached_ && !exitRequested_) audioPull().setAudible(true);
    clock_.restart();
    if (started_ && delegate_) delegate_->enteringForeground();
    journal_.flush();
}

void AppSession::backPressed() {
    if (!needsGame("backPressed")) return;
    if (paused_) {
        engine::logLine(kLogKeyPaused);
        return;
    }
    if (exitRequested_) {
        engine::logLine(kLogEnded, "backPressed");
        return;
    }
    engine::runtime().queueKey(engine::KeyCode::Back);
}

void AppSession::stop() {
    if (!configured_ || stopped_) return;
    stopped_ = true;
    // No pull reads the mixer once this returns: the sounds go with the runtime.
    audioPull().attach(nullptr);
    audioAttached_ = false;
    journal_.stop();
    // While the game's own context is current, what it made is deleted, so a
    // configure on the same context starts without the old objects. Otherwise
    // the app's context may be gone already, and its objects with it: the
    // names are forgotten, not deleted.
    if (started_ && engine::glContextMarked()) {
        engine::glDeleteAllNames();
        engine::glDropMark(true);
    } else {
        engine::glContextReplaced();
    }
    if (engine::hasRuntime()) {
        engine::Runtime& rt = engine::runtime();
        rt.teardown();
        rt.context().setRenderer(nullptr);
        renderer_.reset();
        rt.context().setPlatform(nullptr);
        delegate_.reset();
        engine::destroyRuntime();
    }
    renderer_.reset();
}

void AppSession::openUrl(const std::string& url) {
    if (callbacks_.openUrl) callbacks_.openUrl(url);
}

void AppSession::exitApp(int status) {
    if (exitRequested_) {
        engine::logLine(kLogSecondExit);
        return;
    }
    exitRequested_ = true;
    audioPull().setAudible(false);  // the game has ended: its sound too
    engine::trace::report("exit", {{"status", int64_t(status)}});
    journal_.flush();
    if (callbacks_.exitApp) callbacks_.exitApp(status);
}

// The engine's runtime: every service of the engine in one place, and the frame.
//
// One frame, in this order: host events (touch, key) -> scheduled calls and
// actions -> timelines -> particles -> scene transition step -> draw
// (only when pixels are needed) -> queued custom commands and captures ->
// release of dead scenes. Everything runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine/actions/scheduler.h"
#include "engine/base/random.h"
#include "engine/context.h"
#include "engine/input/dispatcher.h"
#include "engine/scene/stage.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"

namespace engine {

class Platform;
class Renderer;
class TextureCache;

class Runtime {
public:
    Runtime();
    ~Runtime();

    View view;
    Stage stage;
    Scheduler scheduler;
    Dispatcher dispatcher;
    Settings settings;
    Files files;
    AudioPlayer audio{files};
    Random random{1};          // every random choice of the game
    Random particleRandom{1};  // particles draw from a stream of their own

    // What this engine hands to the nodes, emitters, timelines and loads it makes.
    Context& context() { return *context_; }
    TextureCache& textures();
    // Null where there is no GL context (engine unit tests).
    Renderer* renderer() const { return context_->renderer(); }
    void setRenderer(Renderer* r) {
        context_->setRenderer(r);
        updateDecodeAhead();
    }
    Platform* platform() const { return platform_; }
    void setPlatform(Platform* p) {
        platform_ = p;
        updateDecodeAhead();
    }
    HttpClient& http();
    void setHttp(std::unique_ptr<HttpClient> client);
    // Downloaders are made on demand by the host's factory (offline when none
    // is set) and polled by the frame loop while anyone holds them.
    using DownloaderFactory = std::function<std::shared_ptr<Downloader>(const Context&)>;
    void setDownloaderFactory(DownloaderFactory factory) {
        downloaderFactory_ = std::move(factory);
    }
    std::shared_ptr<Downloader> createDownloader();

    // Opens a link through the platform (and reports it as a `url` event).
    void openUrl(const std::string& url);
    // The game's orderly end.
    void exitApp(int status);

    // Host events, dispatched at the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 screenPixels);
    void queueKey(KeyCode key);
    void queueAcceleration(const Acceleration& a);

    // Runs one frame of `dt` seconds.
    void frame(double dt);
    int64_t frameNumber() const { return context_->frameNumber(); }
    double time() const { return context_->time(); }  // virtual seconds since start

    // A frame must be drawn (screenshot, capture, render texture, pixel test).
    void requestDraw() { context_->requestDraw(); }
    bool drawRequested() const { return context_->drawRequested(); }
    // Draws the current scene(s) now (the host calls this for screenshots).
    void drawNow();
    // Work to run after the next draw (captures, queued read-backs).
    void afterDraw(std::function<void()> fn) { context_->afterDraw(std::move(fn)); }

    // The frame loop: the delegate stops it when the app goes to the background
    // and restarts it on return (a `frame_loop` event at each change). The host runs
    // no frames while it is stopped.
    void setFrameLoopRunning(bool running);
    bool frameLoopRunning() const { return loopRunning_; }

    // Game singletons (pixel tester, selector registry ...) register their
    // release here so that a teardown leaves nothing behind for the next run.
    void addTeardownHook(std::function<void()> fn) { teardownHooks_.push_back(std::move(fn)); }

    // Releases every scene, listener, action, texture and singleton.
    void teardown();

private:
    // Pictures are decoded ahead where every frame is drawn.
    void updateDecodeAhead();
    struct QueuedEvent {
        enum class Kind { Touch, Key, Accel } kind;
        TouchPhase phase;
        int id;
        Vec2 screen;
        KeyCode key;
        Acceleration accel;
    };
    std::deque<QueuedEvent> events_;
    std::unique_ptr<TextureCache> textures_;
    Platform* platform_ = nullptr;
    std::unique_ptr<HttpClient> http_;
    DownloaderFactory downloaderFactory_;
    std::vector<std::weak_ptr<Downloader>> downloaders_;
    std::vector<std::function<void()>> teardownHooks_;
    bool loopRunning_ = true;
    // Last, so it goes first: what is released after it finds no engine.
    Ref<Context> context_;
};

// The application's runtime (created by the host before the game starts). Only
// the game and the hosts use it; inside the engine, services come from a Context.
Runtime& runtime();
bool hasRuntime();
void createRuntime();
void destroyRuntime();
// The thread that made the runtime, the game's thread (a default id while
// there is none). Safe to ask from any thread.
std::thread::id runtimeThread();

}  // namespace engine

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
#include "engine/runtime_thread.h"
#include "engine/scene/stage.h"
#include "engine/render/view.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"

namespace engine {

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

    // What this engine hands to the nodes, emitters, timelines, loads and
    // screens it makes; it also holds the web client, the platform's actions
    // and the frame loop's running state.
    Context& context() { return *context_; }
    TextureCache& textures();

    // Host events, dispatched at the start of the next frame.
    void queueTouch(TouchPhase phase, int id, Vec2 screenPixels);
    void queueKey(KeyCode key);
    void queueAcceleration(const Acceleration& a);

    // Runs one frame of `dt` seconds.
    void frame(double dt);
    // Draws the current scene(s) now (the host calls this for screenshots).
    void drawNow();

    // Releases every scene, listener, action, texture and singleton.
    void teardown();

private:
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
    // Last, so it goes first: what is released after it finds no engine.
    Ref<Context> context_;
};

// The application's runtime, made by the host's start-up before the game
// starts. Only the hosts and the application delegate use it; inside the engine
// and the game, services come from a Context. Asking before it was made is a
// programming error (it aborts with a message rather than make an unconfigured one).
Runtime& runtime();
bool hasRuntime();
void createRuntime();
void destroyRuntime();

}  // namespace engine

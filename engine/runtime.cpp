#include "engine/runtime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/base/trace.h"
#include "engine/platform/platform.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/scene/draw_walk.h"

namespace engine {

namespace {
Runtime* gRuntime = nullptr;
std::atomic<std::thread::id> gRuntimeThread{};
}  // namespace

Runtime::Runtime()
    : textures_(std::make_unique<TextureCache>(files)),
      context_(make<Context>(Context::Services{files, *textures_, audio, scheduler, dispatcher,
                                               settings, stage, random, particleRandom, view})) {}

Runtime::~Runtime() {
    teardown();
}

TextureCache& Runtime::textures() {
    return *textures_;
}

void Runtime::queueTouch(TouchPhase phase, int id, Vec2 screenPixels) {
    QueuedEvent e{};
    e.kind = QueuedEvent::Kind::Touch;
    e.phase = phase;
    e.id = id;
    e.screen = screenPixels;
    events_.push_back(e);
}

void Runtime::queueKey(KeyCode key) {
    QueuedEvent e{};
    e.kind = QueuedEvent::Kind::Key;
    e.key = key;
    events_.push_back(e);
}

void Runtime::queueAcceleration(const Acceleration& a) {
    QueuedEvent e{};
    e.kind = QueuedEvent::Kind::Accel;
    e.accel = a;
    events_.push_back(e);
}

void Runtime::frame(double dt) {
    settings.holdSaves();
    // 1. Host events queued since the last frame (events queued by handlers wait).
    std::deque<QueuedEvent> events;
    events.swap(events_);
    for (const QueuedEvent& e : events) {
        switch (e.kind) {
            case QueuedEvent::Kind::Touch:
                dispatcher.dispatchTouch(e.phase, e.id, view.screenToDesign(e.screen), e.screen,
                                         stage);
                break;
            case QueuedEvent::Kind::Key:
                dispatcher.dispatchKey(e.key, true);
                dispatcher.dispatchKey(e.key, false);
                break;
            case QueuedEvent::Kind::Accel:
                dispatcher.dispatchAcceleration(e.accel);
                break;
        }
    }
    // Web answers and finished downloads arrive on this thread, in the event phase.
    Context& ctx = *context_;
    ctx.pollNetwork();

    // 2. Scheduled calls and actions.
    int64_t frame = ctx.frameNumber();
    scheduler.update(dt, frame);

    // 3. Timelines; 4. particles.
    ctx.advanceTimelines(dt, frame);
    ctx.advanceEmitters(dt);

    // 5. Scene transition step (static physics bodies need no step).
    stage.step(dt);

    // 6. Draw when pixels are needed; 7. what waits for the drawn frame.
    bool wantDraw = ctx.drawRequested() || ctx.hasAfterDraw() ||
                    (ctx.platform() && ctx.platform()->drawsEveryFrame());
    if (ctx.renderer() && wantDraw) drawStage(*ctx.renderer(), stage, view);
    ctx.finishDraw();

    // 8. Old scenes are destroyed now.
    stage.releaseDead();
    // The frame's settings writes reach the file together (a failed save is tried again).
    settings.endFrame(ctx.time());
    ctx.advanceClock(dt);
}

void Runtime::drawNow() {
    if (Renderer* r = context_->renderer()) drawStage(*r, stage, view);
}

void Runtime::teardown() {
    stage.clear();
    dispatcher.clear();
    scheduler.clear();
    context_->runTeardownHooks();
    events_.clear();
    context_->cancelAfterDraw();
    context_->shutdownNetwork();
    if (textures_) textures_->removeAll();
    context_->clear();
    audio.close();
    settings.close();
    files.clear();
}

Runtime& runtime() {
    if (!gRuntime) {
        std::fprintf(stderr, "engine: the runtime was asked for before the host made it\n");
        std::abort();
    }
    return *gRuntime;
}

std::thread::id runtimeThread() {
    return gRuntimeThread.load();
}

bool hasRuntime() {
    return gRuntime != nullptr;
}

void createRuntime() {
    destroyRuntime();
    gRuntime = new Runtime;
    gRuntimeThread = std::this_thread::get_id();
}

void destroyRuntime() {
    Runtime* r = gRuntime;
    if (!r) return;
    r->teardown();
    // Objects released by the destructor see no runtime rather than a half-destroyed one.
    gRuntime = nullptr;
    gRuntimeThread = std::thread::id();
    delete r;
}

}  // namespace engine

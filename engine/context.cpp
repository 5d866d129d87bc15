/*
 * Stores the services of one engine instance and keeps what its frame loop walks: downloaders,
 * timelines, emitters, deferred draw work and teardown hooks. Downloaders, timelines and emitters
 * are held weakly, so registering one does not keep it alive, and dead entries are dropped after
 * each pass. Passes that run callbacks first copy or swap out their list, because a callback may
 * register more. The web client is made on first use.
 */
#include "engine/context.h"

#include "engine/base/trace.h"
#include "engine/content/particle_file.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/platform/platform.h"
#include "engine/render/texture.h"
#include "engine/scene/draw_walk.h"
#include "engine/scene/particle_emitter.h"
#include "engine/services/http.h"

namespace engine {

Context::Context(const Services& s)
    : files(s.files),
      textures(s.textures),
      audio(s.audio),
      scheduler(s.scheduler),
      dispatcher(s.dispatcher),
      settings(s.settings),
      stage(s.stage),
      random(s.random),
      particleRandom(s.particleRandom),
      view(s.view),
      sceneFiles_(std::make_unique<SceneFileCache>()),
      particleFiles_(std::make_unique<ParticleFileCache>()) {}

// Defaulted here because the unique_ptr members need the complete cache and client types to
// destroy them, and the header only declares those.
Context::~Context() = default;

// After setHttp(nullptr) the next call makes a fresh offline client. A reference returned earlier
// dies when setHttp() replaces the client.
HttpClient& Context::http() {
    if (!http_) http_ = makeOfflineHttpClient();
    return *http_;
}

void Context::setHttp(std::unique_ptr<HttpClient> client) {
    http_ = std::move(client);
}

// A factory that returns null also falls back to the offline downloader. The caller must hold the
// result, since only a weak pointer stays here.
std::shared_ptr<Downloader> Context::createDownloader() {
    std::shared_ptr<Downloader> d = downloaderFactory_ ? downloaderFactory_(*this) : nullptr;
    if (!d) d = makeOfflineDownloader();
    downloaders_.push_back(d);
    return d;
}

void Context::pollNetwork() {
    if (http_) http_->poll();
    // Polling may create downloaders, which would grow the vector during the walk.
    std::vector<std::weak_ptr<Downloader>> list = downloaders_;
    for (auto& w : list)
        if (std::shared_ptr<Downloader> d = w.lock()) d->poll();
    std::erase_if(downloaders_, [](const std::weak_ptr<Downloader>& w) { return w.expired(); });
}

void Context::shutdownNetwork() {
    if (http_) http_->shutdown();
    for (auto& w : downloaders_)
        if (std::shared_ptr<Downloader> d = w.lock()) d->shutdown();
    downloaders_.clear();
}

void Context::openUrl(const std::string& url) {
    trace::report("url", {{"url", url}});
    if (platform_) platform_->openUrl(url);
}

void Context::exitApp(int status) {
    if (platform_) platform_->exitApp(status);
}

// The event tells a stop or a start; asking for the state the loop is in changes nothing.
void Context::setFrameLoopRunning(bool running) {
    if (running == loopRunning_) return;
    loopRunning_ = running;
    trace::report("frame_loop", {{"running", running}});
}

void Context::runTeardownHooks() {
    std::vector<std::function<void()>> hooks;
    // The member is empty before the first hook runs, so a hook added by another hook waits for
    // the next call.
    hooks.swap(teardownHooks_);
    for (auto& fn : hooks) fn();
}

void Context::finishDraw() {
    // Cleared before the work runs, so a requestDraw() made by that work survives for the next
    // frame.
    drawRequested_ = false;
    if (afterDraw_.empty()) return;
    std::vector<std::function<void()>> work;
    work.swap(afterDraw_);
    for (auto& fn : work) fn();
}

void Context::addTimeline(Timeline* t) {
    if (!t) return;
    for (const auto& w : timelines_)
        if (w.id() == t->id()) return;
    timelines_.push_back(Weak<Timeline>(t));
}

void Context::addEmitter(ParticleEmitter* e) {
    if (!e) return;
    for (const auto& w : emitters_)
        if (w.id() == e->id()) return;
    emitters_.push_back(Weak<ParticleEmitter>(e));
}

// The lists are copied: advancing may register more.
void Context::advanceTimelines(double dt, int64_t frame) {
    std::vector<Weak<Timeline>> list = timelines_;
    for (auto& w : list)
        if (Timeline* t = w.get()) t->advance(dt, frame);
    std::erase_if(timelines_, [](const Weak<Timeline>& w) { return !w.alive(); });
}

void Context::advanceEmitters(double dt) {
    std::vector<Weak<ParticleEmitter>> list = emitters_;
    for (auto& w : list) {
        ParticleEmitter* e = w.get();
        // A stopped emitter is skipped but stays registered while it lives.
        if (e && e->running()) e->advance(dt);
    }
    std::erase_if(emitters_, [](const Weak<ParticleEmitter>& w) { return !w.alive(); });
}

void Context::keepPlaceholder(Ref<Node> node) {
    placeholders_.push_back(std::move(node));
}

void Context::clear() {
    placeholders_.clear();
    timelines_.clear();
    emitters_.clear();
    sceneFiles_->files.clear();
    particleFiles_->files.clear();
}

void Context::drawSubtree(Node* node, const Affine& parentWorld) {
    if (renderer_) engine::drawSubtree(*renderer_, node, parentWorld);
}

void Context::updateDecodeAhead() {
    // Both setters recompute this, so the renderer and platform may be set in either order.
    textures.setDecodeAhead(renderer_ && platform_ && platform_->showsFrames());
}

}  // namespace engine

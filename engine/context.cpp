#include "engine/context.h"

#include "engine/content/particle_file.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/scene/draw_walk.h"
#include "engine/scene/particle_emitter.h"

namespace engine {

Context::Context(Files& files, TextureCache& textures, AudioPlayer& audio, Scheduler& scheduler,
                 Dispatcher& dispatcher, Random& particleRandom, const View& view)
    : files(files),
      textures(textures),
      audio(audio),
      scheduler(scheduler),
      dispatcher(dispatcher),
      particleRandom(particleRandom),
      view(view),
      sceneFiles_(std::make_unique<SceneFileCache>()),
      particleFiles_(std::make_unique<ParticleFileCache>()) {}

Context::~Context() = default;

void Context::finishDraw() {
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

}  // namespace engine

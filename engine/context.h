// What one engine instance hands to the things it creates.
//
// Nodes, sprites, particle emitters, menus, timelines, render textures, captures
// and scene-file loads are given a Context when they are made and take the
// services they need from it: the texture cache, file lookup, audio, the
// scheduler, the event dispatcher, the frame clock, the particle random stream,
// the registries the frame loop walks, and the scene-file and particle-file caches. The Runtime
// owns it and every service it names; two runtimes in one process share nothing.
//
// Objects that may outlive their engine (a node kept by a caller after a
// teardown) hold it weakly and find it gone instead of dangling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class AudioPlayer;
class Dispatcher;
class Files;
class Node;
class ParticleEmitter;
class Random;
class Renderer;
class Scheduler;
class TextureCache;
class Timeline;
class View;
struct SceneFileCache;     // engine/content/scene_file.h
struct ParticleFileCache;  // engine/content/particle_file.h

class Context : public Object {
public:
    Context(Files& files, TextureCache& textures, AudioPlayer& audio, Scheduler& scheduler,
            Dispatcher& dispatcher, Random& particleRandom, const View& view);
    ~Context() override;

    Files& files;
    TextureCache& textures;
    AudioPlayer& audio;
    Scheduler& scheduler;
    Dispatcher& dispatcher;
    Random& particleRandom;  // particles draw from a stream of their own
    const View& view;

    // The frame clock: the number of the frame being run and the virtual
    // seconds before it. Advanced by the frame loop.
    int64_t frameNumber() const { return frame_; }
    double time() const { return time_; }
    void advanceClock(double dt) {
        ++frame_;
        time_ += dt;
    }

    // Null where there is no GL context.
    Renderer* renderer() const { return renderer_; }
    void setRenderer(Renderer* r) { renderer_ = r; }
    // Draws `node` and its subtree (under a parent at `parentWorld`) into the
    // renderer's open pass; nothing without a renderer.
    void drawSubtree(Node* node, const Affine& parentWorld);
    // A frame must be drawn (screenshot, capture, render texture, pixel test).
    void requestDraw() { drawRequested_ = true; }
    bool drawRequested() const { return drawRequested_; }
    // Work to run after the next draw (captures, queued read-backs).
    void afterDraw(std::function<void()> fn) { afterDraw_.push_back(std::move(fn)); }
    bool hasAfterDraw() const { return !afterDraw_.empty(); }
    // Clears the draw request and runs what waited for the drawn frame.
    void finishDraw();

    // Timelines and emitters register themselves while their node runs;
    // registering again (a node that re-enters) keeps one entry.
    void addTimeline(Timeline* t);
    void addEmitter(ParticleEmitter* e);
    // One frame of every registered timeline, then of every running emitter.
    void advanceTimelines(double dt, int64_t frame);
    void advanceEmitters(double dt);

    // Nodes handed out for missing content; kept until teardown.
    void keepPlaceholder(Ref<Node> node);

    // Parsed scene files by full path, reused until cleared.
    SceneFileCache& sceneFiles() { return *sceneFiles_; }
    // Parsed particle files by full path.
    ParticleFileCache& particleFiles() { return *particleFiles_; }

    // Drops the work waiting for a draw.
    void cancelAfterDraw() { afterDraw_.clear(); }
    // Forgets the registries, placeholders and parsed files.
    void clear();

private:
    std::unique_ptr<SceneFileCache> sceneFiles_;
    std::unique_ptr<ParticleFileCache> particleFiles_;
    Renderer* renderer_ = nullptr;
    std::vector<Weak<Timeline>> timelines_;
    std::vector<Weak<ParticleEmitter>> emitters_;
    std::vector<std::function<void()>> afterDraw_;
    std::vector<Ref<Node>> placeholders_;
    int64_t frame_ = 0;
    double time_ = 0;
    bool drawRequested_ = false;
};

// The frame number of `ctx`, or `none` where there is no engine (yet, or any more).
inline int64_t frameNumberOf(const Context* ctx, int64_t none = 0) {
    return ctx ? ctx->frameNumber() : none;
}

}  // namespace engine

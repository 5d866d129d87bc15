// What one engine instance hands to the things it creates.
//
// Nodes, sprites, particle emitters, menus, timelines, render textures, captures
// and scene-file loads are given a Context when they are made and take the
// services they need from it: the texture cache, file lookup, audio, the
// scheduler, the event dispatcher, the frame clock, the particle random stream,
// the registries the frame loop walks, and the scene-file and particle-file caches.
// The game's screens are made with one too and find there what else they use:
// the settings store, the game's random stream, the stage, the web client and
// downloads, and the platform's actions (open a link, end the app, stop and
// start the frame loop). The Runtime owns it and every service it names; two
// runtimes in one process share nothing.
//
// Objects that may outlive their engine (a node kept by a caller after a
// teardown) hold it weakly and find it gone instead of dangling.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

class AudioPlayer;
class Dispatcher;
class Downloader;
class Files;
class HttpClient;
class Node;
class ParticleEmitter;
class Platform;
class Random;
class Renderer;
class Scheduler;
class Settings;
class Stage;
class TextureCache;
class Timeline;
class View;
struct SceneFileCache;     // engine/content/scene_file.h
struct ParticleFileCache;  // engine/content/particle_file.h

class Context : public Object {
public:
    // The services one engine instance owns, handed over together.
    struct Services {
        Files& files;
        TextureCache& textures;
        AudioPlayer& audio;
        Scheduler& scheduler;
        Dispatcher& dispatcher;
        Settings& settings;
        Stage& stage;
        Random& random;
        Random& particleRandom;
        const View& view;
    };
    explicit Context(const Services& services);
    ~Context() override;

    Files& files;
    TextureCache& textures;
    AudioPlayer& audio;
    Scheduler& scheduler;
    Dispatcher& dispatcher;
    Settings& settings;
    Stage& stage;
    Random& random;          // every random choice of the game
    Random& particleRandom;  // particles draw from a stream of their own
    const View& view;

    // The web client (offline until the host sets one).
    HttpClient& http();
    void setHttp(std::unique_ptr<HttpClient> client);
    // Downloaders are made on demand by the host's factory (offline when none
    // is set) and polled by the frame loop while anyone holds them.
    using DownloaderFactory = std::function<std::shared_ptr<Downloader>(const Context&)>;
    void setDownloaderFactory(DownloaderFactory factory) {
        downloaderFactory_ = std::move(factory);
    }
    std::shared_ptr<Downloader> createDownloader();
    // Delivers web answers and finished downloads (the frame loop's event phase).
    void pollNetwork();
    // Abandons every transfer in flight.
    void shutdownNetwork();

    // The platform the host runs on (null in engine unit tests).
    Platform* platform() const { return platform_; }
    void setPlatform(Platform* p) {
        platform_ = p;
        updateDecodeAhead();
    }
    // Opens a link through the platform (and reports it as a `url` event).
    void openUrl(const std::string& url);
    // The game's orderly end.
    void exitApp(int status);
    // The frame loop: the game stops it when the app goes to the background
    // and restarts it on return (a `frame_loop` event at each change). The host
    // runs no frames while it is stopped.
    void setFrameLoopRunning(bool running);
    bool frameLoopRunning() const { return loopRunning_; }

    // Game singletons (pixel tester, selector registry ...) register their
    // release here so that a teardown leaves nothing behind for the next run.
    void addTeardownHook(std::function<void()> fn) { teardownHooks_.push_back(std::move(fn)); }
    // Runs (and forgets) the hooks registered so far.
    void runTeardownHooks();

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
    void setRenderer(Renderer* r) {
        renderer_ = r;
        updateDecodeAhead();
    }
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
    // Pictures are decoded ahead where the frames drawn are shown to a person.
    void updateDecodeAhead();
    std::unique_ptr<SceneFileCache> sceneFiles_;
    std::unique_ptr<ParticleFileCache> particleFiles_;
    Renderer* renderer_ = nullptr;
    Platform* platform_ = nullptr;
    std::unique_ptr<HttpClient> http_;
    DownloaderFactory downloaderFactory_;
    std::vector<std::weak_ptr<Downloader>> downloaders_;
    std::vector<std::function<void()>> teardownHooks_;
    bool loopRunning_ = true;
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

#include "desktop/host.h"

#include <GLES2/gl2.h>
#include <SDL.h>
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "desktop/audio_sdl.h"
#include "desktop/banner_band.h"
#include "desktop/desktop_platform.h"
#include "desktop/folder_lock.h"
#include "desktop/game_script_target.h"
#include "desktop/gl_context.h"
#include "desktop/java_side_sim.h"
#include "desktop/quiet_stderr.h"
#include "desktop/script_runner.h"
#include "desktop/wav_file.h"
#include "engine/base/log.h"
#include "engine/render/capture.h"
#include "engine/render/renderer_gles.h"
#include "engine/runtime.h"
#include "engine/services/journal.h"
#include "engine/startup.h"
#include "game/app/app_delegate.h"
#include "game/app/screen_registry.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"
#include "game/framework/level_registry.h"

#ifndef MP_DEFAULT_RESOURCES
// Applies only when the build defines no value of its own. A relative path such as this one is
// looked up from the current directory.
#define MP_DEFAULT_RESOURCES "content"
#endif
#ifndef MP_DEFAULT_PROMO_SERVER
#define MP_DEFAULT_PROMO_SERVER "http://127.0.0.1:9"
#endif

namespace {

constexpr double kFrameSeconds = 1.0 / 30;
constexpr double kMaxWindowDelta = 0.25;  // a stalled window does not leap ahead
constexpr const char* kAudioWritten = "audio written to %s: %llu frames, %llu saturated samples\n";

uint64_t gLastSaturated = 0;
constexpr const char* kWindowTitle = "Mellowpine";
constexpr int kStatusHostError = 1;
constexpr int kStatusScriptError = 2;
constexpr int kStatusFolderInUse = 3;
// The window has nothing to show on; sysexits' EX_UNAVAILABLE, far from the
// small statuses the game and the host use for everything else.
constexpr int kStatusNoDisplay = 69;

constexpr const char* kLogNoWritable = "writable folder could not be made: %s";
constexpr const char* kLogTemporaryRemoved = "removed %d stale temporary file(s) from %s";
constexpr const char* kLogNoGl = "no GL context: running without a renderer";
constexpr const char* kNoDisplay =
    "mellowpine: no display for the window (%s): try 'xvfb-run scripts/play', or "
    "'--headless --script FILE' for a scripted run";

// Mesa loads its software driver at every EGL start and unloads it at the end.
// Keeping it resident makes later runs in the process start faster and keeps
// the driver's own allocations attributable in leak reports.
void keepGlDriverResident() {
    // Set before the attempt, so the paths are tried once per process even when none loads. The
    // first that loads ends the search, and its handle can be dropped because RTLD_NODELETE keeps
    // the library mapped.
    static bool done = false;
    if (done) return;
    done = true;
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
          "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so", "/usr/lib/dri/swrast_dri.so"})
        if (dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) return;
}

// glibc serves a large block (a decoded picture, the driver's copy of a
// texture, a capture) from its own mappings, but raises that threshold to the
// size of every such block freed, so after the first scene change pictures come
// from the heap and their memory stays with the process when the scene goes
// (about 45 MB over a day drawn every frame). A fixed threshold gives every
// large block back to the system when it is freed.
void returnLargeBlocksWhenFreed() {
#ifdef __GLIBC__
    static bool done = false;
    if (done) return;
    done = true;
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

// A relative XDG_DATA_HOME is ignored and HOME comes next: /home/me gives
// /home/me/.local/share/mellowpine. With neither, the folder is relative to the current directory
// until claimWritableFolder makes it absolute.
std::string defaultWritableFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data == '/') return std::string(data) + "/mellowpine";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.local/share/mellowpine";
    return "mellowpine-data";
}

bool envSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// One run of the game: set-up, the loop the options ask for, full teardown.
class HostRun : public GameScriptTarget {
public:
    // Only a run with a window hands links to the system, and a window asks for every frame to be
    // drawn whatever drawEveryFrame says. Nothing is started here; execute does the work.
    HostRun(const HostOptions& options, std::string* errorOut)
        : o_(options),
          errorOut_(errorOut),
          platform_(!options.headless, options.drawEveryFrame || !options.headless) {}
    ~HostRun() override { teardown(); }

    int execute();

    // ScriptTarget
    void runFrame() override;
    void bridge(const std::string& json) override { handleNativeCallText(json); }
    engine::Node* scene() override { return engine::runtime().stage.running(); }
    bool screenshot(const std::string& path, std::string& error) override;
    bool ended() const override { return platform_.exitRequested() || windowClosed_; }

private:
    bool claimWritableFolder();
    bool setUp();
    bool startVideo(std::string& problem);
    bool openWindow();
    void teardown();
    void hostError(const std::string& text);
    int endStatus() const { return platform_.exitRequested() ? platform_.exitStatus() : 0; }
    void pumpWindowEvents();
    void present();
    void paceToRealTime();
    void windowLoop();
    void pullAudio(double seconds);
    void cameToForeground() override { minimised_ = false; }

    HostOptions o_;
    std::string* errorOut_;
    Journal journal_;
    DesktopPlatform platform_;
    std::optional<AppDelegate> delegate_;  // made with the runtime
    SDL_Window* window_ = nullptr;
    bool sdlVideo_ = false;
    std::unique_ptr<GlContext> gl_;
    std::unique_ptr<engine::Renderer> renderer_;
    // The window's device pulls the mix; without one the host pulls it itself,
    // frame by frame, into the WAV file when there is one.
    std::unique_ptr<SdlAudioOut> audioOut_;
    WavWriter wav_;
    std::vector<int16_t> audioFrame_;
    double audioDue_ = 0;  // samples due but not yet pulled, below one
    bool minimised_ = false;  // the background came from minimising the window
    bool windowClosed_ = false;
    bool mouseDown_ = false;
    bool started_ = false;
    bool tornDown_ = false;
    // In performance counter ticks; 0 means that pacing has not begun.
    Uint64 nextFrameAt_ = 0;
    std::string writable_;  // absolute once it exists
    bool writableMade_ = false;
    int temporaryRemoved_ = 0;
    FolderLock writableLock_;
};

// Bypasses the log, so the message appears even under --quiet. errorOut_ keeps the first message,
// so a later error does not hide the cause.
void HostRun::hostError(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    if (errorOut_ && errorOut_->empty()) *errorOut_ = text;
}

// Starts SDL's video for the window, or says why there is no display for it.
// With nothing to show on, SDL would fall back to its off-screen driver and the
// game would play where nobody sees it.
bool HostRun::startVideo(std::string& problem) {
    // Without these SDL only probes (and the Wayland client prints a complaint);
    // a console display is still reachable by naming SDL_VIDEODRIVER.
    if (!envSet("DISPLAY") && !envSet("WAYLAND_DISPLAY") && !envSet("SDL_VIDEODRIVER")) {
        problem = "DISPLAY is not set";
        return false;
    }
    int failed = 0;
    {
        // The inner scope ends the QuietStderr object right after SDL's attempt, so messages
        // printed later are not under it.
        QuietStderr quiet;
        failed = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    if (failed != 0) {
        problem = SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    // SDL can start successfully on a driver that shows nothing, so the driver's name decides. A
    // missing name is refused as well and reported as "null".
    if (name.empty() || SDL_strcasecmp(name.c_str(), "offscreen") == 0 ||
        SDL_strcasecmp(name.c_str(), "dummy") == 0) {
        problem = "the video library offers only its " + (name.empty() ? "null" : name) + " driver";
        // sdlVideo_ is still false here, so teardown would not undo this start.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    sdlVideo_ = true;
    return true;
}

// A failure can leave window_ set without gl_. setUp then returns false, and teardown, called by
// the destructor, removes the window.
bool HostRun::openWindow() {
    requestWindowGlAttributes();
    window_ =
        SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         o_.screenWidth, o_.screenHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!window_) {
        hostError(std::string("cannot open a window: ") + SDL_GetError());
        return false;
    }
    gl_ = createWindowGl(window_);
    if (!gl_) {
        hostError("cannot create the window's GL context");
        return false;
    }
    return true;
}

bool HostRun::setUp() {
    started_ = true;
    gLastSaturated = 0;
    engine::setLogEcho(!o_.quiet);
    engine::createRuntime();
    engine::Runtime& rt = engine::runtime();

    if (!journal_.open(o_.journalFile)) {
        hostError("cannot write the journal " + o_.journalFile);
        return false;
    }
    journal_.captureInto(o_.journalLines);
    journal_.start(rt.context());

    engine::GameSetup setup;
    setup.content = o_.resources.empty() ? MP_DEFAULT_RESOURCES : o_.resources;
    engine::reportMissingContent(setup.content);
    if (!writableMade_) engine::logLine(kLogNoWritable, writable_.c_str());
    if (temporaryRemoved_ > 0)
        engine::logLine(kLogTemporaryRemoved, temporaryRemoved_, writable_.c_str());
    setup.writable = writable_;
    setup.seed = o_.seed;
    setup.platform = &platform_;
    setup.server = o_.promoServer.empty() ? MP_DEFAULT_PROMO_SERVER : o_.promoServer;
    if (!o_.offline) {
        engine::NetOptions net;
        net.lockstep = o_.headless;
        // The window delivers each result as soon as it has arrived.
        net.latencyFrames =
            o_.headless ? std::max(1, int(std::lround(o_.netLatency / kFrameSeconds))) : 1;
        net.transferCapSeconds = o_.netTimeout;
        setup.network = net;
        setup.installNetwork = engine::installCurlNetwork;
    }
    engine::startGame(rt, setup);
    rt.view.setScreenSize(engine::Size(float(o_.screenWidth), float(o_.screenHeight)));

    returnLargeBlocksWhenFreed();
    // The GL context comes before anything that may make textures.
    if (!o_.headless) {
        if (!openWindow()) return false;
    } else {
        keepGlDriverResident();
        gl_ = createHeadlessGl(o_.screenWidth, o_.screenHeight);
        if (!gl_) engine::logLine(kLogNoGl);
    }
    if (gl_) {
        renderer_ = engine::createGlesRenderer();
        rt.context().setRenderer(renderer_.get());
    }

    if (!o_.headless) audioOut_ = SdlAudioOut::open(rt.audio.mixer());
    if (!o_.audioOut.empty() && !wav_.open(o_.audioOut, engine::kMixRate)) {
        hostError("cannot write the audio file " + o_.audioOut);
        return false;
    }

    if (o_.javaSide == "none")
        setJavaSide(makeJournalOnlyJavaSide());
    else
        setJavaSide(makeSimulatedJavaSide(o_.bannerHeight, o_.bannerDelay, o_.interstitialDelay));

    delegate_.emplace(engine::runtime());
    setDelegate(&*delegate_);
    delegate_->launched(o_.startScreen.empty() ? nullptr : o_.startScreen.c_str());
    return true;
}

// The writable folder is resolved once: made, turned absolute (a path kept by
// the game, such as the photo's, then means the same file wherever it is used),
// locked against a second game and cleared of temporary files that a killed
// run left. False when another game holds it.
bool HostRun::claimWritableFolder() {
    writable_ = o_.writable.empty() ? defaultWritableFolder() : o_.writable;
    writableMade_ = engine::makeDirectories(writable_);
    if (!writableMade_) return true;  // logged once the journal runs; nothing to lock
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::canonical(writable_, ec);
    // When the path cannot be resolved it stays as it was given and the run goes on with it.
    if (!ec) writable_ = absolute.string();
    // Only another holder stops the run; when locking fails for a different reason the game still
    // starts, unlocked.
    if (writableLock_.take(writable_) == FolderLock::Result::Busy) {
        hostError("the writable folder " + writable_ +
                  " is in use by another game (each game needs its own --writable folder)");
        return false;
    }
    // Without the lock (a file system that has none) nothing is swept: the
    // temporary files may be another game's.
    if (writableLock_.held()) temporaryRemoved_ = engine::removeTemporaryFiles(writable_);
    return true;
}

void HostRun::teardown() {
    if (tornDown_ || !started_) return;  // nothing to undo before set-up
    tornDown_ = true;
    journal_.stop();
    setJavaSide(nullptr);
    audioOut_.reset();  // the device's callback ends before the sounds go
    if (engine::hasRuntime()) {
        engine::Runtime& rt = engine::runtime();
        gLastSaturated = rt.audio.mixer().saturatedSamples();
        rt.teardown();  // scenes and textures go while the GL context still exists
        rt.context().setRenderer(nullptr);
        renderer_.reset();
        rt.context().setPlatform(nullptr);
        setDelegate(nullptr);
        delegate_.reset();
        engine::destroyRuntime();
    }
    renderer_.reset();
    gl_.reset();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (sdlVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    sdlVideo_ = false;
    engine::setLogEcho(true);
    writableLock_.release();
    if (wav_.isOpen()) {
        const unsigned long long frames = wav_.frames();
        if (!wav_.close())
            hostError("cannot write the audio file " + o_.audioOut);
        else if (!o_.quiet)
            std::fprintf(stderr, kAudioWritten, o_.audioOut.c_str(), frames,
                         static_cast<unsigned long long>(gLastSaturated));
    }
}

// The mix of `seconds` of game time, when no device pulls it. A headless frame
// is exactly 735 samples.
void HostRun::pullAudio(double seconds) {
    if (audioOut_) return;
    audioDue_ += seconds * engine::kMixRate;
    const long frames = std::lround(std::floor(audioDue_ + 1e-6));
    if (frames <= 0) return;
    audioDue_ = std::max(0.0, audioDue_ - double(frames));
    audioFrame_.resize(size_t(frames));
    engine::runtime().audio.mixer().render(audioFrame_.data(), int(frames));
    wav_.append(audioFrame_.data(), audioFrame_.size());
}

void HostRun::runFrame() {
    engine::Runtime& rt = engine::runtime();
    if (window_) pumpWindowEvents();
    // A minimised scripted window holds the script too, until it is restored.
    while (window_ && minimised_ && !ended()) {
        SDL_WaitEventTimeout(nullptr, 100);
        pumpWindowEvents();
    }
    if (!rt.context().frameLoopRunning() || ended()) return;
    if (JavaSide* side = javaSide()) side->update(rt.context().time());
    rt.frame(kFrameSeconds);
    pullAudio(kFrameSeconds);
    if (window_) {
        present();
        paceToRealTime();
    }
}

bool HostRun::screenshot(const std::string& path, std::string& error) {
    if (!renderer_) {
        error = "no renderer";
        return false;
    }
    // A headless run need not have drawn its latest frame, so the scene is drawn now, before the
    // pixels are read back.
    engine::runtime().drawNow();
    if (!engine::writeScreenshotPng(path, o_.screenWidth, o_.screenHeight)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

void HostRun::present() {
    journal_.flush();  // a reader of a pipe sees each frame's lines as they happen
    if (!gl_) return;
    if (!renderer_) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    drawSimulatedBanner(o_.screenWidth, o_.screenHeight);
    gl_->present();
}

// Deadlines advance by a fixed step instead of restarting after each frame, so uneven frames
// average out. If the last deadline was 1033 ms and this frame is done at 1043, the new deadline
// is about 1066 and the call sleeps 23 ms. A frame that is already late gets no sleep.
void HostRun::paceToRealTime() {
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 now = SDL_GetPerformanceCounter();
    Uint64 step = Uint64(double(freq) * kFrameSeconds);
    // The first call, or a lag of more than a second, starts afresh from now. Otherwise a long
    // stall would be followed by a rush of frames without any delay.
    if (nextFrameAt_ == 0 || now > nextFrameAt_ + freq) nextFrameAt_ = now;
    nextFrameAt_ += step;
    if (nextFrameAt_ > now) SDL_Delay(Uint32((nextFrameAt_ - now) * 1000 / freq));
}

void HostRun::pumpWindowEvents() {
    engine::Runtime& rt = engine::runtime();
    int winW = 1, winH = 1;
    SDL_GetWindowSize(window_, &winW, &winH);
    // Mouse positions come in window units and are scaled to the screen size from the options: for
    // a screen 960 wide in a window 1920 wide, x = 1000 becomes 500. The lower limit of 1 prevents
    // a division by zero.
    auto pixels = [&](int x, int y) {
        return engine::Vec2(float(x) * float(o_.screenWidth) / float(std::max(1, winW)),
                            float(y) * float(o_.screenHeight) / float(std::max(1, winH)));
    };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                // Only noted here: the rest of the queue is still drained, and the loops stop when
                // they next test ended().
                windowClosed_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT && !background_) {
                    // Remembers that a press was passed on, so movement without a press and a
                    // release without one send nothing to the game.
                    mouseDown_ = true;
                    rt.queueTouch(engine::TouchPhase::Began, 0, pixels(e.button.x, e.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                if (mouseDown_)
                    rt.queueTouch(engine::TouchPhase::Moved, 0, pixels(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    rt.queueTouch(engine::TouchPhase::Ended, 0, pixels(e.button.x, e.button.y));
                }
                break;
            case SDL_KEYDOWN:
                // SDL repeats a held key; only its first press counts.
                if (e.key.repeat || background_) break;
                if (e.key.keysym.sym == SDLK_ESCAPE)
                    rt.queueKey(engine::KeyCode::Escape);
                else if (e.key.keysym.sym == SDLK_BACKSPACE)
                    rt.queueKey(engine::KeyCode::Backspace);
                else if (e.key.keysym.sym == SDLK_AC_BACK)
                    rt.queueKey(engine::KeyCode::Back);
                break;
            case SDL_WINDOWEVENT:
                // Only a restore after a minimise brings the app back: a window
                // that is shown while a script holds it in the background stays there.
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background_) {
                    // The release may not reach a minimised window, so the touch is cancelled
                    // before the delegate hears of the background. With mouseDown_ cleared, a late
                    // release is ignored.
                    if (mouseDown_) rt.queueTouch(engine::TouchPhase::Cancelled, 0, {0, 0});
                    mouseDown_ = false;
                    background();
                    // Set only when the app was in front. Minimising a window that a script
                    // already holds in the background leaves this false, so restoring the window
                    // does not bring the app back.
                    minimised_ = true;
                } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                            e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                           minimised_) {
                    foreground();
                }
                break;
            default:
                break;
        }
    }
}

void HostRun::windowLoop() {
    engine::Runtime& rt = engine::runtime();
    Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    while (!ended()) {
        pumpWindowEvents();
        if (ended()) break;
        Uint64 now = SDL_GetPerformanceCounter();
        double dt = std::min(kMaxWindowDelta, double(now - last) / double(freq));
        last = now;
        if (!rt.context().frameLoopRunning()) {
            SDL_WaitEventTimeout(nullptr, 100);
            continue;
        }
        if (JavaSide* side = javaSide()) side->update(rt.context().time());
        rt.frame(dt);
        pullAudio(dt);
        present();
        paceToRealTime();
    }
}

int HostRun::execute() {
    // What can make the run impossible is checked before the game launches, so
    // a mistyped option writes nothing into the store and journals nothing.
    bool scripted = !o_.scriptFile.empty() || !o_.scriptText.empty();
    std::string text = o_.scriptText;
    std::string name = o_.scriptFile.empty() ? "script" : o_.scriptFile;
    if (scripted && text.empty()) {
        std::optional<std::string> file = engine::readFile(o_.scriptFile);
        if (!file) {
            hostError("cannot read the script " + o_.scriptFile);
            return kStatusHostError;
        }
        text = *file;
    }
    registerBuiltLevels();  // level class names are known from here on
    if (!o_.startScreen.empty() && !screens::exists(o_.startScreen)) {
        hostError("unknown start screen " + o_.startScreen);
        return kStatusHostError;
    }
    if (!o_.headless) {
        std::string problem;
        if (!startVideo(problem)) {
            char line[512];
            std::snprintf(line, sizeof line, kNoDisplay, problem.c_str());
            hostError(line);
            return kStatusNoDisplay;
        }
    }
    if (!claimWritableFolder()) return kStatusFolderInUse;
    if (!setUp()) return kStatusHostError;
    int status = 0;
    if (scripted) {
        ScriptRunner runner(*this, o_.stormSeed);
        ScriptRunner::Result result = runner.run(text, name);
        if (result == ScriptRunner::Result::Error) {
            hostError(runner.error());
            status = kStatusScriptError;
        } else {
            status = endStatus();
        }
    } else if (o_.headless) {
        // Runs until the game ends the process.
        while (!ended() && engine::runtime().context().frameLoopRunning()) runFrame();
        status = endStatus();
    } else {
        windowLoop();
        status = endStatus();
    }
    if (o_.atEnd) o_.atEnd();
    teardown();
    return status;
}

}  // namespace
int runHost(const HostOptions& options) {
    // This and the command list are answered before a HostRun exists, so they open no window and
    // claim no folder.
    if (options.help) {
        std::fputs(hostUsage(), stdout);
        return 0;
    }
    if (options.listCommands) {
        std::fputs(ScriptRunner::commandList().c_str(), stdout);
        return 0;
    }
    HostRun run(options, nullptr);
    return run.execute();
}

RunResult runScript(const std::string& scriptText, HostOptions options) {
    RunResult result;
    options.headless = true;
    options.window = false;
    options.scriptText = scriptText.empty() ? std::string("\n") : scriptText;
    options.quiet = true;
    options.journalLines = &result.journal;
    // A run without a writable folder gets a fresh one, so runs repeat exactly.
    std::string temporary;
    if (options.writable.empty()) {
        char pattern[] = "/tmp/mellowpine_run_XXXXXX";
        if (const char* made = mkdtemp(pattern)) temporary = options.writable = made;
    }
    {
        HostRun run(options, &result.error);
        result.status = run.execute();
    }
    result.saturatedSamples = gLastSaturated;
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(temporary, ignored);
    }
    return result;
}

// The browser host: the page (web/page/) calls these functions. One run of the
// game lives here: set up once, then either frames from the page's animation
// frames in real time, or a QA script on the headless driver's virtual clock
// (the desktop's script runner), all on the page's one thread.
#include <GLES2/gl2.h>
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/banner_band.h"
#include "desktop/dump.h"
#include "desktop/game_script_target.h"
#include "desktop/java_side_sim.h"
#include "desktop/script_runner.h"
#include "engine/base/log.h"
#include "engine/render/capture.h"
#include "engine/render/renderer_gles.h"
#include "engine/runtime.h"
#include "engine/startup.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "engine/services/journal.h"
#include "engine/services/sound.h"
#include "game/app/app_delegate.h"
#include "game/app/screen_registry.h"
#include "game/bridge/java_side.h"
#include "game/bridge/ndk_helper.h"
#include "game/framework/level_registry.h"
#include "web/fetch_http.h"
#include "web/web_platform.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 30;
constexpr int kMaxStepsPerAnimationFrame = 8;  // a tab that slept does not race ahead

// What the page asks for: where content and the writable folder are, the
// screen, and whether a script runs on the virtual clock.
struct WebOptions {
    std::string resources;    // the content pack in the page's file system
    std::string writable;     // kept in the browser's storage by the page
    std::string promoServer;  // the publisher's server
    std::string startScreen;  // QA: a screen's class name to start on
    int screenWidth = 960;
    int screenHeight = 640;
    bool scripted = false;  // test mode: virtual clock, draws only when pixels are needed
    bool offline = false;
    uint64_t seed = 1;
    int bannerHeight = 100;
    double bannerDelay = 0.5;
    double interstitialDelay = 3.0;
};

class WebRun : public GameScriptTarget {
public:
    explicit WebRun(const WebOptions& o) : o_(o), platform_(!o.scripted) {}
    ~WebRun() override { teardown(); }

    bool setUp();
    void teardown();
    int animationFrame(double seconds);
    std::vector<std::string>& journal() { return lines_; }
    bool ended() const override { return platform_.exitRequested(); }

    // ScriptTarget
    void runFrame() override;
    void bridge(const std::string& json) override { handleNativeCallText(json); }
    engine::Node* scene() override { return engine::runtime().stage.running(); }
    bool screenshot(const std::string& path, std::string& error) override;


private:
    void present();
    void cameToForeground() override { due_ = 0; }  // no catching up on the time away

    WebOptions o_;
    Journal journal_;
    std::vector<std::string> lines_;
    WebPlatform platform_;
    std::optional<AppDelegate> delegate_;  // made with the runtime
    std::unique_ptr<engine::Renderer> renderer_;
    bool started_ = false;
    double due_ = 0;  // real seconds not yet run as frames
};

// The shared start-up with the browser's pieces: the journal (the page prints
// it to the console), the content pack, the writable folder, the seeds, the
// platform and the web client through fetch; then the view, the WebGL
// renderer, the simulated Java part and the launch, as the desktop host does.
bool WebRun::setUp() {
    started_ = true;
    engine::setLogEcho(false);  // log lines are journal events already
    engine::createRuntime();
    engine::Runtime& rt = engine::runtime();

    journal_.open("");
    journal_.captureInto(&lines_);
    journal_.start(rt.context());

    engine::GameSetup setup;
    setup.content = o_.resources;
    engine::reportMissingContent(setup.content);
    engine::makeDirectories(o_.writable);
    setup.writable = o_.writable;
    setup.seed = o_.seed;
    setup.platform = &platform_;
    setup.server = o_.promoServer;
    // A script runs in one go on the virtual clock, where no answer of the
    // browser's could arrive in between: it runs offline, as the desktop's
    // --offline does. In real time each answer is delivered as it arrives.
    if (!o_.offline && !o_.scripted) {
        engine::NetOptions net;
        net.latencyFrames = 1;
        net.transferCapSeconds = 10;
        setup.network = net;
        setup.installNetwork = installFetchNetwork;
    }
    engine::startGame(rt, setup);
    rt.view.setScreenSize(engine::Size(float(o_.screenWidth), float(o_.screenHeight)));

    renderer_ = engine::createGlesRenderer();  // the page made the WebGL context current
    rt.context().setRenderer(renderer_.get());

    setJavaSide(makeSimulatedJavaSide(o_.bannerHeight, o_.bannerDelay, o_.interstitialDelay));
    registerBuiltLevels();
    if (!o_.startScreen.empty() && !screens::exists(o_.startScreen)) {
        engine::logLine("unknown start screen %s", o_.startScreen.c_str());
        o_.startScreen.clear();
    }
    delegate_.emplace(rt);
    setDelegate(&*delegate_);
    delegate_->launched(o_.startScreen.empty() ? nullptr : o_.startScreen.c_str());
    return true;
}

void WebRun::teardown() {
    if (!started_) return;
    started_ = false;
    journal_.stop();
    setJavaSide(nullptr);
    if (engine::hasRuntime()) {
        engine::Runtime& rt = engine::runtime();
        rt.teardown();
        rt.context().setRenderer(nullptr);
        renderer_.reset();
        rt.context().setPlatform(nullptr);
        setDelegate(nullptr);
        delegate_.reset();
        engine::destroyRuntime();
    }
}

void WebRun::runFrame() {
    engine::Runtime& rt = engine::runtime();
    if (!rt.context().frameLoopRunning() || ended()) return;
    if (JavaSide* side = javaSide()) side->update(rt.context().time());
    rt.frame(kFrameSeconds);
}

// Real time: whole 30 fps steps for the time the browser's frames have taken.
int WebRun::animationFrame(double seconds) {
    engine::Runtime& rt = engine::runtime();
    if (background_ || ended()) return 0;
    due_ = std::min(due_ + seconds, kMaxStepsPerAnimationFrame * kFrameSeconds);
    int steps = 0;
    while (due_ + 1e-6 >= kFrameSeconds && rt.context().frameLoopRunning() && !ended()) {
        due_ -= kFrameSeconds;
        runFrame();
        ++steps;
    }
    if (steps > 0) present();
    return steps;
}

void WebRun::present() { drawSimulatedBanner(o_.screenWidth, o_.screenHeight); }

bool WebRun::screenshot(const std::string& path, std::string& error) {
    engine::runtime().drawNow();
    if (!engine::writeScreenshotPng(path, o_.screenWidth, o_.screenHeight)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

std::unique_ptr<WebRun> gRun;
std::string gText;  // the last text handed to the page

const char* handOver(std::string text) {
    gText = std::move(text);
    return gText.c_str();
}

}  // namespace

// The page's calls.
extern "C" {

EMSCRIPTEN_KEEPALIVE int webStart(const char* resources, const char* writable,
                                  const char* promoServer, const char* startScreen, int width,
                                  int height, int scripted, int offline) {
    if (gRun) return 0;
    WebOptions o;
    o.resources = resources;
    o.writable = writable;
    o.promoServer = promoServer;
    o.startScreen = startScreen;
    o.screenWidth = width;
    o.screenHeight = height;
    o.scripted = scripted != 0;
    o.offline = offline != 0;
    gRun = std::make_unique<WebRun>(o);
    return gRun->setUp() ? 1 : 0;
}

// Real time: the seconds since the previous animation frame; the number of
// 30 fps steps it ran.
EMSCRIPTEN_KEEPALIVE int webAnimationFrame(double seconds) {
    return gRun ? gRun->animationFrame(seconds) : 0;
}

// phase: 0 began, 1 moved, 2 ended, 3 cancelled; x, y in canvas pixels from the top left.
EMSCRIPTEN_KEEPALIVE void webTouch(int phase, double x, double y) {
    if (!gRun) return;
    static const engine::TouchPhase phases[] = {
        engine::TouchPhase::Began, engine::TouchPhase::Moved, engine::TouchPhase::Ended,
        engine::TouchPhase::Cancelled};
    if (phase < 0 || phase > 3) return;
    gRun->touchPixels(phases[phase], engine::Vec2(float(x), float(y)));
}

EMSCRIPTEN_KEEPALIVE void webBackKey() {
    if (gRun) gRun->key(engine::KeyCode::Escape);
}

EMSCRIPTEN_KEEPALIVE void webVisibility(int visible) {
    if (!gRun) return;
    if (visible)
        gRun->foreground();
    else
        gRun->background();
}

// The next `frames` samples of the mix (mono, 16 bits, engine::kMixRate).
EMSCRIPTEN_KEEPALIVE void webRenderAudio(int16_t* out, int frames) {
    if (gRun && engine::hasRuntime())
        engine::runtime().audio.mixer().render(out, frames);
    else
        std::fill(out, out + frames, int16_t(0));
}

EMSCRIPTEN_KEEPALIVE int webMixRate() {
    return engine::kMixRate;
}

// The journal lines written since the last call, one a line.
EMSCRIPTEN_KEEPALIVE const char* webTakeJournal() {
    std::string text;
    if (gRun) {
        for (const std::string& line : gRun->journal()) text += line + "\n";
        gRun->journal().clear();
    }
    return handOver(std::move(text));
}

// The running scene's node tree, as the desktop's `dump` writes it.
EMSCRIPTEN_KEEPALIVE const char* webDump() {
    return handOver(gRun ? dumpNodeTree(gRun->scene()) : std::string("null"));
}

// Test mode: runs a whole script on the virtual clock; "" when it ran to its
// end, else the script error.
EMSCRIPTEN_KEEPALIVE const char* webRunScript(const char* text, const char* name) {
    if (!gRun) return handOver("no game");
    ScriptRunner runner(*gRun);
    ScriptRunner::Result result = runner.run(text, name);
    return handOver(result == ScriptRunner::Result::Error ? runner.error() : std::string());
}

// Tests: draws the current frame and tells the share of its pixels that are not black.
EMSCRIPTEN_KEEPALIVE double webLitShare() {
    if (!gRun || !engine::hasRuntime()) return 0;
    engine::runtime().drawNow();
    GLint view[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, view);
    const int w = std::max(1, int(view[2])), h = std::max(1, int(view[3]));
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    size_t lit = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        if (pixels[i] > 8 || pixels[i + 1] > 8 || pixels[i + 2] > 8) ++lit;
    return double(lit) / double(size_t(w) * size_t(h));
}

EMSCRIPTEN_KEEPALIVE void webStop() {
    gRun.reset();
}

}  // extern "C"

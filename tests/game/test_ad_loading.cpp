// The interstitial loading screen over a small test screen, opened the way a
// level opens it, with the Java part answering only through the script.
#include <gtest/gtest.h>

#include <string>

#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "frame_journal.h"
#include "game/app/screen_registry.h"
#include "game/bridge/ndk_helper.h"
#include "game/framework/load_ad.h"
#include "game/framework/screen.h"

using frames::Event;
using frames::play;

// Opens the loading screen while it is built, as the levels do.
class AdLoadingTestScreen : public loadAd {
public:
    using loadAd::loadAd;
    // The loading screen opens inside init, so its first messages carry the frame in which the
    // test screen is entered. The timed test relies on that when it counts from `entered`.
    bool init() {
        if (!initLayer()) return false;
        loadInterAd(this, nullptr);
        return true;
    }
};

// Opens it when the script sends {"calling_method_name":"openLoadingScreen"}.
class AdLoadingLaterTestScreen : public loadAd {
public:
    using loadAd::loadAd;
    bool init() {
        if (!initLayer()) return false;
        // Opening waits for the script's bridge message, so `set` lines placed before that message
        // (useCase, scaleY, adData) are already stored when loadInterAd runs.
        NDKHelper::AddSelector("test", "openLoadingScreen", &AdLoadingLaterTestScreen::open, this);
        return true;
    }
    // Both arguments are ignored. The script may send the message again while the loading screen
    // is up, which the reopening test does.
    void open(engine::Node*, engine::ValueDictionary*) { loadInterAd(this, nullptr); }
};

namespace {

// The outgoing messages are matched as whole strings against the journal's `json` field, so key
// order and spacing here must equal what is sent.
constexpr const char* kRequest =
    R"({"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
constexpr const char* kLoad =
    R"({"calling_method_name":"loadAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})";
constexpr const char* kShowAd = R"({"calling_method_name":"showAd"})";
constexpr const char* kHideAd = R"({"calling_method_name":"hideAd"})";
// Unlike the constants above, this is a script line for an incoming message. It has no line end,
// so callers append "\n" themselves.
constexpr const char* kOnClose = R"(bridge {"calling_method_name":"onCloseReturn"})";

// Whether the loading screen is in the running scene.
bool screenUp() {
    // Reads the live stage, so it has to run from `atEnd`, while the scene still exists.
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene) return false;
    for (const auto& layer : scene->children())
        if (layer->findChild("adLoadingScreen")) return true;
    return false;
}

// Registers both screens, so `screen` may name either. `upAtEnd` is written during the run and
// must outlive the call; null skips the check.
frames::Run playScreen(const char* screen, const std::string& script, bool* upAtEnd = nullptr) {
    screens::registerScreen("AdLoadingTestScreen", &createPlainScene<AdLoadingTestScreen>);
    screens::registerScreen("AdLoadingLaterTestScreen",
                            &createPlainScene<AdLoadingLaterTestScreen>);
    return play(script, {.start = screen, .atEnd = [upAtEnd] {
                             if (upAtEnd) *upAtEnd = screenUp();
                         }});
}

// Gives -1 when the screen was never entered, so tests check for that before counting frames from
// it.
int64_t entered(const frames::Run& run, const char* screen) {
    return run.first("entered", {{"screen", screen}}).frame;
}

// Frames of the outgoing messages with this text.
std::vector<int64_t> sentAt(const frames::Run& run, const char* json) {
    // Keeps one frame per sending, so comparing with a one-element list checks both the time and
    // that the message went out exactly once.
    std::vector<int64_t> out;
    for (const Event& e : run.all("bridge_out", {{"json", json}})) out.push_back(e.frame);
    return out;
}

}  // namespace

// The flags start opposite to the expected results, so an end callback that never ran fails the
// test. The two runs differ by one frame, which pins down the removal.
TEST(AdLoading, TimedVariantWithTheDefaults) {
    // The frame at t = 6.2 s (frame 186, the 187th run) removes the screen.
    bool upBefore = false, upAfter = true;
    frames::Run before = playScreen("AdLoadingTestScreen", "wait 6.2\n", &upBefore);
    frames::Run run = playScreen("AdLoadingTestScreen", "wait 6.2333\n", &upAfter);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const int64_t t0 = entered(run, "AdLoadingTestScreen");
    ASSERT_GE(t0, 0);

    EXPECT_EQ(sentAt(run, kHideAd), std::vector<int64_t>{t0});
    EXPECT_EQ(sentAt(run, kRequest), std::vector<int64_t>{t0});
    // At 30 frames a second, 60 frames are 2 s and 180 are 6 s.
    EXPECT_EQ(sentAt(run, kLoad), std::vector<int64_t>{t0 + 60});
    EXPECT_EQ(sentAt(run, kShowAd), std::vector<int64_t>{t0 + 180});
    // The close step logs, clears the loading flag and sends showAd in one frame. The screen
    // itself goes slightly later, as the shorter run shows.
    EXPECT_EQ(run.first("log", {{"text", "i am back form hell"}}).frame, t0 + 180);
    EXPECT_EQ(run.first("setting", {{"key", "isOnLoading"}, {"value", "true"}}).frame, t0);
    EXPECT_EQ(run.first("setting", {{"key", "isOnLoading"}, {"value", "false"}}).frame, t0 + 180);
    EXPECT_FALSE(run.logged("i am called onCloseReturn"));
    EXPECT_TRUE(upBefore);
    EXPECT_FALSE(upAfter);
    EXPECT_EQ(run.count("missing"), 0u);
}

TEST(AdLoading, OnCloseReturnClosesAtOnceAndTheTimerFindsNothing) {
    bool up = true;
    // The first answer comes at 3 s, after the 2 s step that makes it count. The last wait carries
    // the run to 8.1 s, past the 6 s at which the timer would have closed the screen.
    frames::Run run = playScreen(
        "AdLoadingTestScreen",
        std::string("wait 3\n") + kOnClose + "\nwait 0.1\n" + kOnClose + "\nwait 5\n", &up);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_FALSE(up);
    auto closes = run.all("log", {{"text", "i am called onCloseReturn"}});
    ASSERT_EQ(closes.size(), 2u);  // the second answer is logged and changes nothing
    EXPECT_EQ(run.first("setting", {{"key", "isOnLoading"}, {"value", "false"}}).frame,
              closes[0].frame);
    // A second write would mean that the repeated answer had run the close again.
    EXPECT_EQ(run.count("setting", {{"key", "isOnLoading"}, {"value", "false"}}), 1u);
    EXPECT_TRUE(
        sentAt(run, kShowAd).empty());  // no banner height known, and the timer no longer runs
    EXPECT_FALSE(run.logged("i am back form hell"));
}

TEST(AdLoading, OnCloseReturnBeforeTheAskIsIgnored) {
    bool up = false;
    // The run ends at 1.5 s, before the 2 s step, so the screen must still be up.
    frames::Run run =
        playScreen("AdLoadingTestScreen", std::string("wait 1\n") + kOnClose + "\nwait 0.5\n", &up);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_TRUE(up);  // only "returnFromAD" is registered until 2 s
    EXPECT_FALSE(run.logged("i am called onCloseReturn"));
    // Shows that a message sent this early does arrive when its name is registered, so the silence
    // above comes from the name and not from the bridge.
    frames::Run late =
        playScreen("AdLoadingTestScreen",
                   "wait 0.5\nbridge {\"calling_method_name\":\"returnFromAD\"}\nwait 0.1\n");
    EXPECT_TRUE(late.logged("i am called returnFromAD"));
}

// Variant 3 closes after 12 frames (0.4 s). The values 7 and 0 follow the 6 s timing, and the 7 s
// wait covers both.
TEST(AdLoading, QuickAndUnknownVariants) {
    struct Case {
        int useCase;
        int64_t closeFrame;  // after the opening
        const char* back;
    } cases[] = {{3, 12, "i am back form another hell"},
                 {7, 180, "i am back form hell"},
                 {0, 180, "i am back form hell"}};
    for (const auto& c : cases) {
        bool up = true;
        frames::Run run =
            playScreen("AdLoadingLaterTestScreen",
                       "set useCase int " + std::to_string(c.useCase) +
                           "\nbridge {\"calling_method_name\":\"openLoadingScreen\"}\nwait 7\n",
                       &up);
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        EXPECT_FALSE(up) << c.useCase;
        // The screen opens on the message and not on entry, so frames are counted from the
        // request, which goes out as it opens.
        const int64_t opened = run.first("bridge_out", {{"json", kRequest}}).frame;
        ASSERT_GE(opened, 0);
        EXPECT_EQ(run.first("log", {{"text", c.back}}).frame, opened + c.closeFrame) << c.useCase;
        EXPECT_EQ(sentAt(run, kShowAd).size(), 1u) << c.useCase;
        // The quick variant loads 6 frames (0.2 s) after opening, where the default takes 60.
        if (c.useCase == 3) {
            EXPECT_EQ(sentAt(run, kLoad), std::vector<int64_t>{opened + 6});
        }
    }
}

// With a banner height known the close re-applies the squeeze (and shows the banner).
TEST(AdLoading, CloseReappliesTheBannerSqueeze) {
    float scale = 0;
    screens::registerScreen("AdLoadingLaterTestScreen",
                            &createPlainScene<AdLoadingLaterTestScreen>);
    frames::Run run = play(
        "set scaleY bool true\nset adData int 64\n"
        "bridge {\"calling_method_name\":\"openLoadingScreen\"}\nwait 7\n",
        {.start = "AdLoadingLaterTestScreen", .atEnd = [&scale] {
             // The squeeze is read from the scene's first child, the test layer. The starting
             // value 0 cannot pass for the expected scale if nothing is read.
             auto* scene = engine::runtime().stage.running();
             if (scene && !scene->children().empty()) scale = scene->children()[0]->scaleY();
         }});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_FLOAT_EQ(scale, 0.9f);                // 1 - 64 / 640
    EXPECT_EQ(sentAt(run, kShowAd).size(), 2u);  // close part A, then the squeeze
    EXPECT_TRUE(run.logged("scale of scene 0.900000"));
}

// The banner is hidden and the squeeze undone before the screen's pieces are
// built; with no content the order shows in where the missing pictures fall.
TEST(AdLoading, OpeningHidesTheBannerBeforeBuildingThePieces) {
    // An empty string would select the build's content, so a real folder with nothing in it is
    // needed to make the pictures fail.
    const std::string empty = testfolder::make();
    screens::registerScreen("AdLoadingTestScreen", &createPlainScene<AdLoadingTestScreen>);
    frames::Run run = play("wait 0.1\n", {.start = "AdLoadingTestScreen", .resources = empty});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Returns the position of the first match in the journal, or -1. Frame numbers would not do,
    // since hideAd and the request go out in the same frame.
    auto index = [&run](const char* ev, const std::map<std::string, std::string>& match) {
        for (size_t i = 0; i < run.events.size(); ++i) {
            const Event& e = run.events[i];
            bool ok = e.ev == ev;
            for (const auto& [k, v] : match) ok = ok && e[k] == v;
            if (ok) return static_cast<long>(i);
        }
        return -1L;
    };
    const long root = index("missing", {{"name", "Adloading/bg.png"}});
    const long onLoading = index("setting", {{"key", "isOnLoading"}, {"value", "true"}});
    const long hide = index("bridge_out", {{"json", kHideAd}});
    const long panel = index("missing", {{"name", "Adloading/textBg.png"}});
    const long sparkle = index("missing", {{"name", "Adloading/title.plist"}});
    const long request = index("bridge_out", {{"json", kRequest}});
    // Checking the first position is enough: each later one must be greater than the one before,
    // so a -1 further on breaks the chain.
    ASSERT_GE(root, 0);
    EXPECT_LT(root, onLoading);
    EXPECT_LT(onLoading, hide);
    EXPECT_LT(hide, panel);
    EXPECT_LT(panel, sparkle);
    EXPECT_LT(sparkle, request);
}

// A second opening while the screen is up replaces it with all its timers: the
// first opening's steps on the scene no longer close the new screen early.
TEST(AdLoading, ReopeningDropsTheFirstOpeningsTimers) {
    bool up = false;
    const std::string open = "bridge {\"calling_method_name\":\"openLoadingScreen\"}\n";
    // The run ends 0.5 s after the first opening, beyond its close at 0.4 s but short of the
    // second's at 0.7 s.
    frames::Run run =
        playScreen("AdLoadingLaterTestScreen",
                   "set useCase int 3\n" + open + "wait 0.3\n" + open + "wait 0.2\n", &up);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_TRUE(up);  // the first opening would have closed it at 0.4 s
    auto requests = run.all("bridge_out", {{"json", kRequest}});
    // The second opening sends its own request even though a screen is already up.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(run.logged("i am back form another hell"));

    // The same script with a longer last wait, so that the second opening reaches its own close.
    frames::Run later =
        playScreen("AdLoadingLaterTestScreen",
                   "set useCase int 3\n" + open + "wait 0.3\n" + open + "wait 1\n", &up);
    EXPECT_FALSE(up);
    auto reopened = later.all("bridge_out", {{"json", kRequest}});
    ASSERT_EQ(reopened.size(), 2u);
    auto backs = later.all("log", {{"text", "i am back form another hell"}});
    ASSERT_EQ(backs.size(), 1u);
    EXPECT_EQ(backs[0].frame, reopened[1].frame + 12);
    // Both loads go out: the first opening's is due at 0.2 s, before the reopening at 0.3 s drops
    // what remains of its steps.
    EXPECT_EQ(sentAt(later, kLoad),
              (std::vector<int64_t>{reopened[0].frame + 6, reopened[1].frame + 6}));
    // showAd belongs to the close, which the first opening never reaches.
    EXPECT_EQ(sentAt(later, kShowAd).size(), 1u);
}

/*
 * Holds the journal, the host's runs and the option parser to exact results. One part formats
 * single events and compares whole lines; another runs scripts through the host in this process
 * and looks at the status, error and journal that come back; the rest checks which command lines
 * and links are accepted. Journal time is the frame number at 30 frames a second, so expected
 * lines can name exact times. A run has to release its objects and switch tracing off, because the
 * next one starts in the same process.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "desktop/desktop_platform.h"
#include "desktop/host.h"
#include "engine/services/journal.h"
#include "engine/base/object.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/scene/layer.h"
#include "game/app/screen_registry.h"
#include "tests/temp_folder.h"

using engine::trace::Event;

namespace {

TEST(JournalFormat, OneObjectPerLineWithTimeFrameAndEventFirst) {
    const struct {
        Event event;
        int64_t frame;
        const char* line;
    } cases[] = {
        {{"setting",
          {{"key", std::string("touchState")}, {"type", std::string("bool")}, {"value", true}}},
         0,
         R"({"t":0.0000,"frame":0,"ev":"setting","key":"touchState","type":"bool","value":true})"},
        {{"effect", {{"file", std::string("sounds/a.mp3")}, {"loop", false}, {"id", int64_t(7)}}},
         1,
         R"({"t":0.0333,"frame":1,"ev":"effect","file":"sounds/a.mp3","loop":false,"id":7})"},
        {{"music", {{"volume", 1.0}, {"x", 0.25}, {"y", 1e-7}}},
         45,
         R"({"t":1.5000,"frame":45,"ev":"music","volume":1.0,"x":0.25,"y":1e-07})"},
        {{"texture", {{"texture", nullptr}}},
         30000,
         R"({"t":1000.0000,"frame":30000,"ev":"texture","texture":null})"},
        {{"effects_stopped", {}}, 2, R"({"t":0.0667,"frame":2,"ev":"effects_stopped"})"},
        {{"log", {{"text", std::string("a \"q\" \\ \n\t\x01 \xc3\xa9")}}},
         0,
         R"({"t":0.0000,"frame":0,"ev":"log","text":"a \"q\" \\ \n\t\u0001 )"
         "\xc3\xa9\"}"},
        // Bytes that are not UTF-8 never make the line unreadable.
        {{"bridge_in", {{"json", std::string("\xff{\xc3")}}},
         0,
         "{\"t\":0.0000,\"frame\":0,\"ev\":\"bridge_in\",\"json\":\"\xEF\xBF\xBD{\xEF\xBF\xBD\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Journal::format(c.event, c.frame), c.line);
    }
}

bool has(const std::vector<std::string>& journal, const std::string& part) {
    for (const auto& line : journal)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

TEST(HostInProcess, ConsecutiveRunsGiveIdenticalJournalsAndLeaveNothingBehind) {
    // The wait takes 15 frames and the tap two more, so `set` is journalled at frame 17, t = 17 /
    // 30 = 0.5667.
    const char* script = "wait 0.5\ntap 480 320\nset adData int 9\necho mid\nwait 1\n";
    int liveBefore = engine::Object::liveCount();
    RunResult first = runScript(script);
    EXPECT_EQ(engine::Object::liveCount(), liveBefore);
    RunResult second = runScript(script);
    EXPECT_EQ(first.status, 0) << first.error;
    // Comparing whole journals catches state carried over from the first run, such as the adData
    // its script stored.
    EXPECT_EQ(first.journal, second.journal);
    EXPECT_TRUE(has(first.journal, R"("ev":"scene","screen":"Policy","fade":0.0)"));
    EXPECT_TRUE(has(first.journal, R"({"t":0.5667,"frame":17,"ev":"setting","key":"adData")"));
    EXPECT_TRUE(has(first.journal, R"("ev":"mark","text":"mid")"));
    EXPECT_FALSE(engine::trace::enabled());
}

TEST(HostInProcess, ScriptErrorStopsWithStatusAndLine) {
    // The error counts script lines from 1, and the run stops there: the echo after the bad line
    // leaves no mark.
    RunResult r = runScript("wait 0.1\nbogus 1\necho never\n");
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.error, "script error: script:2: unknown command bogus: bogus 1");
    EXPECT_FALSE(has(r.journal, "never"));
}

int count(const std::vector<std::string>& journal, const std::string& part) {
    int n = 0;
    // A line counts once, however often it contains the part.
    for (const auto& line : journal) n += line.find(part) != std::string::npos;
    return n;
}

TEST(HostInProcess, BackgroundStopsTimeAndDropsTouches) {
    // A repeated background or a foreground while in front changes nothing.
    RunResult r = runScript(
        "foreground\nwait 0.1\nbackground\nbackground\nwait 5\ntap 100 100\nforeground\n"
        "foreground\necho back\nwait 0.1\n");
    EXPECT_EQ(r.status, 0) << r.error;
    EXPECT_TRUE(has(r.journal, R"({"t":0.1000,"frame":3,"ev":"frame_loop","running":false})"));
    EXPECT_TRUE(
        has(r.journal, R"("frame":3,"ev":"log","text":"touch dropped: app in background")"));
    EXPECT_TRUE(has(r.journal, R"({"t":0.1000,"frame":3,"ev":"frame_loop","running":true})"));
    EXPECT_TRUE(has(r.journal, R"({"t":0.1000,"frame":3,"ev":"mark","text":"back"})"));
    // Just the first background and the first foreground after it are recorded. The 5 s wait
    // between them passes no frames, so both stand at frame 3.
    EXPECT_EQ(count(r.journal, R"("ev":"frame_loop")"), 2);
}

// A screen that ends the game one second after it starts.
engine::Ref<engine::Scene> exitProbeScene(engine::Context& ctx) {
    engine::Ref<engine::Scene> scene = engine::Scene::create(ctx);
    engine::Ref<engine::Layer> layer = engine::Layer::create(ctx);
    scene->addChild(layer);
    // The callback keeps a reference to ctx, so the context must outlive the scene.
    layer->runAction(engine::act::sequence(
        {engine::act::wait(1), engine::act::call([&ctx] { ctx.exitApp(3); })}));
    return scene;
}

TEST(HostInProcess, GameEndStopsTheRunJournalsExitAndReturnsTheStatus) {
    screens::registerScreen("HostExitProbe", &exitProbeScene);
    HostOptions options;
    options.startScreen = "HostExitProbe";
    // The 5 s wait outlasts the probe's one second, so the exit comes in the middle of it, at
    // frame 30, and the echo is not reached.
    RunResult r = runScript("wait 5\necho never\n", options);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.journal.back(), R"({"t":1.0000,"frame":30,"ev":"exit","status":3})");
    EXPECT_FALSE(has(r.journal, "never"));

    options.startScreen = "NoSuchScreen";
    r = runScript("wait 1\n", options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.error, "unknown start screen NoSuchScreen");
    EXPECT_TRUE(r.journal.empty());  // refused before the launch
}

TEST(HostInProcess, UnreadableScriptStopsBeforeTheGameLaunches) {
    std::string dir = testfolder::make("mp_host");
    std::vector<std::string> journal;
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parseHostOptions(
        {"--script", dir + "/missing.txt", "--writable", dir + "/w", "--quiet"}, o, error));
    // The journal lines are collected in this vector, which has to live until runHost returns.
    o.journalLines = &journal;
    EXPECT_EQ(runHost(o), 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_FALSE(std::filesystem::exists(dir + "/w"));  // no store was written
}

TEST(HostOptionsParse, OptionsAndErrors) {
    HostOptions o;
    std::string error;
    // The seed is given as --seed=7 and the others with a separate value: both forms are accepted.
    ASSERT_TRUE(
        parseHostOptions({"--script", "s.txt", "--screen", "1280x720", "--seed=7", "--java-side",
                          "none", "--net-latency", "0.5", "--net-timeout", "1.5"},
                         o, error))
        << error;
    EXPECT_TRUE(o.headless);  // a script runs headless unless --window
    EXPECT_EQ(o.screenWidth, 1280);
    EXPECT_EQ(o.screenHeight, 720);
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.javaSide, "none");
    EXPECT_DOUBLE_EQ(o.netLatency, 0.5);
    EXPECT_DOUBLE_EQ(o.netTimeout, 1.5);

    // The rows cover a malformed value, a missing one, one out of range and an unknown option.
    // 10x10 has the right form but is still refused, and a timeout must be above 0.
    const std::vector<std::vector<std::string>> bad = {
        {"--screen", "big"},     {"--screen", "10x10"},  {"--seed", "-1"},
        {"--java-side", "real"}, {"--script"},           {"--frobnicate"},
        {"--net-latency", "x"},  {"--net-timeout", "0"}, {"--net-timeout", "-1"},
    };
    for (const auto& args : bad) {
        HostOptions other;
        EXPECT_FALSE(parseHostOptions(args, other, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }

    // The usage states the defaults the options really have.
    HostOptions defaults;
    std::string usage = hostUsage();
    // Each default is checked in the struct and in the text, so changing one means changing the
    // usage and this test too.
    EXPECT_DOUBLE_EQ(defaults.interstitialDelay, 3.0);
    EXPECT_NE(usage.find("closes (default 3)"), std::string::npos);
    EXPECT_DOUBLE_EQ(defaults.netTimeout, 10.0);
    EXPECT_NE(usage.find("download (default 10)"), std::string::npos);
    EXPECT_NE(usage.find("--help"), std::string::npos);
}

}  // namespace

namespace {

TEST(HostPlatform, OnlyPlainLinksReachTheOpener) {
    // A link needs a scheme that begins with a letter, and may hold no spaces or control
    // characters. The first rule also stops text that starts with a dash.
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"market://details?id=com.example.app", true},
        {"http://127.0.0.1:8089/PrivacyPolicy.php", true},
        {"market://search?q=pub:zumkits+Studio", true},
        {"--help", false},  // an option, not a link
        {"-a http://x", false},
        {"http://x\n--y", false},  // control characters
        {"no scheme", false},
        {"", false},
        {"1http://x", false},
        {"ht tp://x", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << c.url;
}

}  // namespace

/*
 * Tests the message bridge between the game and its Java part in both directions. An incoming text
 * is journaled, parsed and matched by name against NDKHelper::selectorList; the selector found is
 * called at the next frame() on its target, which is held weakly. A banner answer takes another
 * path: the installed height handler deals with it during delivery and the selector stays
 * uncalled. Outgoing calls are wrapped in a JSON envelope, journaled and handed to the Java side
 * if one is set. The registry is shared state, so the tests register the selectors they need
 * themselves.
 */
#include <string>
#include <vector>

#include "engine/base/value.h"
#include "game/bridge/send_message.h"
#include "game/framework/load_banner.h"
#include "game/framework/settings_keys.h"
#include "tests/unit/bridge_test_support.h"

namespace {

using engine::make;
using engine::Ref;

// A node whose selectors record what arrives.
class Probe : public engine::Node {
public:
    void first(engine::Node* node, engine::ValueDictionary* params) {
        record("first", node, params);
    }
    void second(engine::Node* node, engine::ValueDictionary* params) {
        record("second", node, params);
    }
    // Keeps the order of the calls and the last arguments. A null dictionary leaves value as it
    // was, so hadParams is what tells the two cases apart.
    void record(const char* which, engine::Node* node, engine::ValueDictionary* params) {
        calls.push_back(which);
        nodeArg = node;
        hadParams = params != nullptr;
        if (params) value = params->getString("v", "<absent>");
    }
    std::vector<std::string> calls;
    engine::Node* nodeArg = nullptr;
    bool hadParams = false;
    std::string value;
};

class BridgeDispatch : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        probe_ = make<Probe>();
        scene_->addChild(probe_);
    }
    void deliver(const std::string& text) { handleNativeCallText(text); }
    // The scene holds one reference and this is another, so a test must drop both to destroy the
    // probe.
    Ref<Probe> probe_;
};

std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const auto& e : NDKHelper::selectorList) out.push_back(e.getName());
    return out;
}

TEST_F(BridgeDispatch, RegistryRemoval) {
    for (const char* n : {"a", "b", "c", "d", "e"})
        NDKHelper::AddSelector(n[0] == 'b' || n[0] == 'd' ? "g1" : "g2", n, &Probe::first,
                               probe_.get());
    NDKHelper::RemoveAtIndex(1);  // the last entry moves into the freed slot
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "e", "c", "d"}));
    NDKHelper::RemoveAtIndex(9);  // out of range: nothing
    EXPECT_EQ(names().size(), 4u);

    NDKHelper::AddSelector("g1", "f", &Probe::first, probe_.get());
    NDKHelper::AddSelector("g1x", "h", &Probe::first, probe_.get());  // similar name, other group
    // Takes out d and f; h stays because the whole group name must match. The names are sorted
    // before the comparison because removal may reorder the list, as it did at index 1 above.
    NDKHelper::RemoveSelectorsInGroup("g1");
    auto left = names();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"a", "c", "e", "h"}));
}

TEST_F(BridgeDispatch, SelectorRunsDeferredOnItsTarget) {
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    NDKHelper::AddSelector("g", "probe", &Probe::second, probe_.get());  // duplicate: never called
    deliver(R"({"calling_method_name":"probe","calling_method_params":{"v":7}})");
    // Delivery just queues the call, so the probe is untouched until the next frame.
    EXPECT_TRUE(probe_->calls.empty());
    frame();
    EXPECT_EQ(probe_->calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(probe_->nodeArg, probe_.get());
    // The JSON number 7 reads back as text through getString.
    EXPECT_EQ(probe_->value, "7");
    frame();
    EXPECT_EQ(probe_->calls.size(), 1u);
}

TEST_F(BridgeDispatch, IgnoredMessages) {
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    // Captures standard error to show that these texts, all valid JSON, are dropped silently,
    // unlike the parse errors of the next test.
    testing::internal::CaptureStderr();
    const char* texts[] = {
        R"({"calling_method_name":"Probe"})",  // names are case-sensitive
        R"({"calling_method_name":"other"})",
        R"({"calling_method_name":7})",
        R"({"calling_method_params":{"v":"1"}})",
        R"(["calling_method_name","probe"])",
        "{}",
    };
    for (const char* t : texts) deliver(t);
    frame();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(probe_->calls.empty());
}

TEST_F(BridgeDispatch, ParseErrorsGoToStandardError) {
    struct Case {
        std::string text;
        const char* prefix;
    } cases[] = {
        {"", "error: on line 1: "},
        {"not json", "error: on line 1: "},
        {"{\n\"calling_method_name\": }", "error: on line 2: "},
        {std::string("{\"calling_method_name\":\"a\0b\"}", 29), "error: on line 1: "},  // NUL byte
        {"{\"calling_method_name\":\"\xC3\x28\"}", "error: on line 1: "},               // bad UTF-8
        {R"({"calling_method_name":"probe\u0000"})", "error: on line 1: "},
        {R"("probe")", "error: on line 1: "},  // a bare value is not a message
    };
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        deliver(c.text);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind(c.prefix, 0), 0u) << err;
        EXPECT_EQ(err.back(), '\n');
    }
    frame();
    EXPECT_TRUE(probe_->calls.empty());
}

TEST_F(BridgeDispatch, ParamsOfEveryKind) {
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    // An object becomes a dictionary; any other kind, or no params at all (the null row), still
    // calls the selector but with a null dictionary.
    struct Case {
        const char* params;
        bool dictionary;
    } cases[] = {{R"({"v":"x"})", true}, {"[1,2]", false}, {R"("s")", false}, {"1", false},
                 {"2.5", false},         {"true", false},  {"null", false},   {nullptr, false}};
    for (const auto& c : cases) {
        probe_->calls.clear();
        std::string text = R"({"calling_method_name":"probe")";
        if (c.params) text += std::string(R"(,"calling_method_params":)") + c.params;
        deliver(text + "}");
        frame();
        ASSERT_EQ(probe_->calls.size(), 1u) << text;
        EXPECT_EQ(probe_->hadParams, c.dictionary) << text;
    }
}

// The target is held through a weak handle: a screen that is gone is never called.
TEST_F(BridgeDispatch, GoneTargetIsNotCalled) {
    Probe* raw = probe_.get();
    NDKHelper::AddSelector("g", "probe", &Probe::first, raw);
    // Both references have to go, the scene's and the fixture's, before the weak handle reads as
    // null.
    probe_->removeFromParent();
    probe_ = nullptr;  // destroyed now
    EXPECT_EQ(NDKHelper::selectorList[0].getTarget(), nullptr);
    deliver(R"({"calling_method_name":"probe"})");
    frame();

    // Target dies between the message and its deferred call.
    auto other = make<Probe>();
    scene_->addChild(other);
    // Points into the probe, so it may be read just until other is released below.
    std::vector<std::string>* calls = &other->calls;
    NDKHelper::AddSelector("h", "late", &Probe::first, other.get());
    deliver(R"({"calling_method_name":"late","calling_method_params":{"v":"1"}})");
    EXPECT_TRUE(calls->empty());
    // The call is already queued here, so the target has to be looked up again when the frame runs
    // it.
    other->removeFromParent();
    other = nullptr;
    frame();  // ASan would catch a call on the freed probe
}

TEST_F(BridgeDispatch, DeepAndLargeMessages) {
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    std::string deep = R"({"calling_method_name":"probe","calling_method_params":)";
    // 1000 levels against the limit of 64 that the log line names. The message is refused whole,
    // so the selector is not called either.
    for (int i = 0; i < 1000; ++i) deep += "{\"v\":";
    deep += "1";
    for (int i = 0; i < 1000; ++i) deep += "}";
    deliver(deep + "}");
    frame();
    EXPECT_TRUE(probe_->calls.empty());
    EXPECT_TRUE(logged("bridge message refused: nested deeper than 64"));

    // 10 MB of text in one parameter arrives whole.
    std::string big(10u << 20, 'x');
    deliver(R"({"calling_method_name":"probe","calling_method_params":{"v":")" + big + "\"}}");
    frame();
    ASSERT_EQ(probe_->calls.size(), 1u);
    EXPECT_EQ(probe_->value.size(), big.size());
}

// Every incoming text is reported as it arrived, before parsing.
TEST_F(BridgeDispatch, IncomingTextIsJournaled) {
    // The capture keeps the parse error for "garbage" out of the test output; the text is
    // journaled despite that error.
    testing::internal::CaptureStderr();
    deliver("garbage");
    testing::internal::GetCapturedStderr();
    deliver(R"({"calling_method_name":"x"})");
    EXPECT_EQ(texts("bridge_in"),
              (std::vector<std::string>{"garbage", R"({"calling_method_name":"x"})"}));
}

// Takes the place of the Java part and collects each JSON text. The vector belongs to the test and
// must outlive the recorder.
class Recorder : public JavaSide {
public:
    explicit Recorder(std::vector<std::string>* out) : out_(out) {}
    void receive(const std::string& json) override { out_->push_back(json); }
    std::vector<std::string>* out_;
};

TEST_F(BridgeDispatch, SendBuildsTheEnvelope) {
    std::vector<std::string> got;
    setJavaSide(std::make_unique<Recorder>(&got));
    auto params = make<engine::ValueDictionary>();
    params->set("bundleid", make<engine::ValueString>("loadADMob"));
    SendMessageWithParams("requestAdMobInterstitial", params);
    SendMessageWithParams("hideAd");
    // An empty name and one that is not valid UTF-8 are dropped: neither reaches the receiver or
    // the journal.
    SendMessageWithParams("");
    SendMessageWithParams("\xFF");  // a name the Java part could not read
    std::vector<std::string> expected = {
        R"({"calling_method_name":"requestAdMobInterstitial","calling_method_params":{"bundleid":"loadADMob"}})",
        R"({"calling_method_name":"hideAd"})"};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(sent(), expected);
    setJavaSide(nullptr);
    SendMessageWithParams("showAd");  // no Java part: journaled only
    EXPECT_EQ(sent().size(), 3u);
}

TEST_F(BridgeDispatch, BannerSizeRule) {
    engine::runtime().view.setScreenSize({1280, 800});
    // The game's rule, as every screen of the game installs it.
    NDKHelper::setBannerHeightHandler(&loadBanner::storeBannerHeight);
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Probe::first, probe_.get());
    // The height is read as a leading integer: spaces, a sign, then digits up to the first other
    // character. "  +42px" gives 42, no digits give 0, and values past the range of int are
    // clamped to its ends. The smallest int is written as a subtraction because 2147483648 does
    // not fit an int.
    struct Case {
        const char* bundleid;
        int stored;
    } cases[] = {
        {R"("100")", 100},
        {R"("  +42px")", 42},
        {R"("-5")", -5},
        {R"("abc")", 0},
        {R"("")", 0},
        {"150", 0},  // not text: no digits
        {R"("99999999999999999999")", 2147483647},
        {R"("-99999999999999999999")", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        events_.clear();
        auto& settings = engine::runtime().settings;
        // Starts each case from no answer and a height of 1, a value that no row expects, so an
        // untouched setting fails the check.
        settings.setBool(keys::kScaleY, false);
        settings.setInt(keys::kAdData, 1);
        deliver(
            std::string(
                R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":)") +
            c.bundleid + "}}");
        EXPECT_EQ(settings.getInt(keys::kAdData, 1), c.stored) << c.bundleid;
        EXPECT_TRUE(settings.getBool(keys::kScaleY, false));
        EXPECT_EQ(sent(), (std::vector<std::string>{R"({"calling_method_name":"hideAd"})"}));
        ASSERT_EQ(logs().size(), 4u);
        EXPECT_EQ(logs()[1], "device scene height 800");
        EXPECT_EQ(logs()[3], "breaked here");
    }
    events_.clear();
    deliver(
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    EXPECT_EQ(logs(),
              (std::vector<std::string>{"ad size form java 100.000000", "device scene height 800",
                                        "scale of scene 0.875000", "breaked here"}));
    frame();
    EXPECT_TRUE(probe_->calls.empty());  // the selector itself never runs for a banner answer

    // Without a registered "returnFromBanner" the answer is ignored.
    NDKHelper::selectorList.clear();
    engine::runtime().settings.setInt(keys::kAdData, 0);
    deliver(
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    EXPECT_EQ(engine::runtime().settings.getInt(keys::kAdData, 0), 0);
}

TEST_F(BridgeDispatch, RegistryIsClearedOnTeardown) {
    NDKHelper::AddSelector("g", "probe", &Probe::first, probe_.get());
    // The list is static, so without this clearing the entries of one runtime would still be there
    // for the next.
    engine::runtime().teardown();
    EXPECT_TRUE(NDKHelper::selectorList.empty());
}

}  // namespace

/*
 * Runs the simulated Java part against the real bridge in virtual time. Messages sent by the game
 * set off timed answers there; runFor steps the simulation and then the frame, and the answers
 * come back through the bridge as incoming texts. Here the banner answers with a height of 90
 * after 0.5 s and the interstitial closes after 3 s.
 */
#include <filesystem>
#include <fstream>

#include "desktop/java_side_sim.h"
#include "game/bridge/send_message.h"
#include "game/framework/settings_keys.h"
#include "tests/unit/bridge_test_support.h"

namespace {

namespace fs = std::filesystem;

class Probe : public engine::Node {
public:
    void onMessage(engine::Node*, engine::ValueDictionary*) { calls++; }
    int calls = 0;
};

class SimulatedJava : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        probe_ = engine::make<Probe>();
        scene_->addChild(probe_);
        setJavaSide(makeSimulatedJavaSide(90, 0.5, 3.0));
    }
    // Runs frames as the host does: the Java part first, then the frame.
    void runFor(double seconds) {
        // Rounds to whole frames at 30 a second, so 0.4667 s, a shade over 14 frames, gives 14 and
        // not a neighbour through a rounding error.
        for (long i = std::lround(seconds * 30); i > 0; --i) {
            javaSide()->update(engine::runtime().context().time());
            frame();
        }
    }
    engine::Ref<Probe> probe_;
};

TEST_F(SimulatedJava, AnswersTheBannerAndTheInterstitialInVirtualTime) {
    NDKHelper::AddSelector("bannerSel", "returnFromBanner", &Probe::onMessage, probe_.get());
    NDKHelper::AddSelector("AdSelectors", "onCloseReturn", &Probe::onMessage, probe_.get());
    SendMessageWithParams("loadAdMobBanner");
    SendMessageWithParams("loadAdMobInterstitial");
    const double start = engine::runtime().context().time();
    runFor(0.4667);
    EXPECT_TRUE(texts("bridge_in").empty());
    runFor(0.0667);
    auto in = texts("bridge_in");
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(
        in[0],
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"90"}})");
    EXPECT_EQ(engine::runtime().settings.getInt(keys::kAdData, 0), 90);

    // The rest of the three seconds plus one frame: update sees the time before the frame advances
    // it, so the answer due at 3 s comes one step later.
    runFor(3.0 - (engine::runtime().context().time() - start) + 1.0 / 30);
    ASSERT_EQ(texts("bridge_in").size(), 2u);
    EXPECT_EQ(texts("bridge_in")[1], R"({"calling_method_name":"onCloseReturn"})");
    runFor(0.1);
    EXPECT_EQ(probe_->calls, 1);  // only onCloseReturn reaches its selector
}

TEST_F(SimulatedJava, BannerStateAndPhotos) {
    SendMessageWithParams("showAd");
    EXPECT_TRUE(simulatedBannerShown());
    SendMessageWithParams("hideAd");
    EXPECT_FALSE(simulatedBannerShown());

    SendMessageWithParams("savePhoto");  // no photo yet
    EXPECT_TRUE(logged("gallery: no photo to save"));
    // The temporary stream closes at the end of the statement, so the file is complete before
    // savePhoto needs it.
    std::ofstream(fs::path(dir_) / "GalleryImageName.png") << "png";
    SendMessageWithParams("savePhoto");
    SendMessageWithParams("savePhoto");
    EXPECT_TRUE(fs::exists(fs::path(dir_) / "gallery" / "photo_0001.png"));
    EXPECT_TRUE(fs::exists(fs::path(dir_) / "gallery" / "photo_0002.png"));
    EXPECT_TRUE(logged("gallery: saved photo_0002.png"));
}

}  // namespace

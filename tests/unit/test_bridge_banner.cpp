/*
 * Checks how a layer asks the Java part for a banner and how it is squeezed vertically to leave
 * room for one. The state lives in the settings: kScaleY says that an answer has come, kAdData
 * holds the banner's height. Without an answer setSceneScale requests a banner if kBannerAllowed
 * is set; with one it sends showAd and scales by 1 - banner height / screen height. The tests read
 * the outcome from the layer, the selector registry and the journaled messages.
 */
#include <string>
#include <vector>

#include "game/framework/load_banner.h"
#include "game/framework/settings_keys.h"
#include "tests/unit/bridge_test_support.h"

namespace {

using engine::make;
using engine::Ref;

constexpr const char* kBannerRequest =
    R"({"calling_method_name":"loadAdMobBanner","calling_method_params":{"bundleid":"loadADMob"}})";
constexpr const char* kShowAd = R"({"calling_method_name":"showAd"})";

class Banner : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        screen_ = make<loadBanner>(engine::runtime().context());
        scene_->addChild(screen_);
        // Drops what was journaled during set-up, so that sent() and logs() hold just what the
        // test itself causes.
        events_.clear();
    }
    engine::Settings& settings() { return engine::runtime().settings; }
    // Puts the settings into the state that follows an answer, without a message exchange. The
    // flag marks the height as known, so a height of 0 or less still counts as an answer.
    void bannerKnown(int height) {
        settings().setBool(keys::kScaleY, true);
        settings().setInt(keys::kAdData, height);
        events_.clear();
    }
    Ref<loadBanner> screen_;
};

TEST_F(Banner, NoAnswerAndNotAllowedDoesNothing) {
    // A scale other than 1 shows that the layer is left alone, not merely reset to full height.
    screen_->setScaleY(0.5f);
    screen_->setSceneScale(screen_);
    EXPECT_TRUE(sent().empty());
    EXPECT_FLOAT_EQ(screen_->scaleY(), 0.5f);
    EXPECT_TRUE(NDKHelper::selectorList.empty());
}

TEST_F(Banner, AllowedWithoutAnswerRequestsTheBanner) {
    settings().setBool(keys::kBannerAllowed, true);
    auto other = make<loadBanner>(engine::runtime().context());
    scene_->addChild(other);
    screen_->setSceneScale(screen_);
    screen_->setSceneScale(other);  // the registration is replaced, its target is the latest layer
    EXPECT_EQ(sent(), (std::vector<std::string>{kBannerRequest, kBannerRequest}));
    ASSERT_EQ(NDKHelper::selectorList.size(), 1u);
    EXPECT_EQ(NDKHelper::selectorList[0].getName(), "returnFromBanner");
    EXPECT_EQ(NDKHelper::selectorList[0].getGroup(), "bannerSel");
    EXPECT_EQ(NDKHelper::selectorList[0].getTarget(), other.get());
    EXPECT_EQ(screen_->bannerLayer.get(), other.get());
}

TEST_F(Banner, LoadBannerAdIgnoresBannerAllowed) {
    screen_->loadBannerAd(screen_);
    EXPECT_EQ(sent(), (std::vector<std::string>{kBannerRequest}));
    EXPECT_EQ(screen_->bannerLayer.get(), screen_.get());

    bannerKnown(100);
    engine::runtime().view.setScreenSize({1280, 800});
    screen_->loadBannerAd(screen_);
    EXPECT_EQ(sent(), (std::vector<std::string>{kShowAd}));
    // 100 of 800 is an eighth, so 1 - 100 / 800 = 0.875 of the height remains.
    EXPECT_FLOAT_EQ(screen_->scaleY(), 0.875f);
}

TEST_F(Banner, SqueezeUnderTheBanner) {
    engine::runtime().view.setScreenSize({1280, 800});
    bannerKnown(100);
    // Starts from a centred anchor so that the checks below show the squeeze moving it to the
    // origin.
    screen_->setAnchor({0.5f, 0.5f});
    screen_->setSceneScale(screen_);
    EXPECT_EQ(sent(), (std::vector<std::string>{kShowAd}));
    EXPECT_FLOAT_EQ(screen_->scaleY(), 0.875f);
    EXPECT_FLOAT_EQ(screen_->scaleX(), 1.0f);
    EXPECT_EQ(screen_->anchor().x, 0);
    EXPECT_EQ(screen_->anchor().y, 0);
    EXPECT_EQ(logs(),
              (std::vector<std::string>{"ad size form java 100.000000", "device scene height 800",
                                        "scale of scene 0.875000"}));
    screen_->stretchBack(screen_);
    EXPECT_FLOAT_EQ(screen_->scaleY(), 1.0f);
}

// Heights that would divide by zero, stretch the scene or turn it inside out.
TEST_F(Banner, UnusableHeightsGiveNoSqueeze) {
    struct Case {
        float screenHeight;
        int banner;
        float scale;  // expected vertical scale; the layer starts at 0.5
        bool applied;
    } cases[] = {
        {800, 0, 1.0f, true},    {800, -40, 1.0f, true},   {0, 100, 1.0f, true},
        {800, 800, 0.5f, false}, {800, 5000, 0.5f, false}, {800, 799, 1.0f - 799.0f / 800, true},
    };
    for (const auto& c : cases) {
        engine::runtime().view.setScreenSize({960, c.screenHeight});
        bannerKnown(c.banner);
        // The 0.5 set before each call tells the outcomes apart: 800 over 800 leaves it at 0.5, a
        // height of 0 or -40 resets it to 1, and 799 over 800 still squeezes, to 0.00125. showAd
        // goes out in each case, squeezed or not.
        screen_->setScaleY(0.5f);
        screen_->setSceneScale(screen_);
        EXPECT_FLOAT_EQ(screen_->scaleY(), c.scale) << c.screenHeight << " " << c.banner;
        EXPECT_EQ(sent(), (std::vector<std::string>{kShowAd}));
        if (!c.applied) {
            EXPECT_EQ(logs().back(), "banner height " + std::to_string(c.banner) +
                                         " not below scene height 800: no squeeze");
        }
    }
}

// The whole exchange: request, the Java part's answer, the squeeze at the next layout.
TEST_F(Banner, AnswerThenSqueeze) {
    engine::runtime().view.setScreenSize({1280, 800});
    screen_->loadBannerAd(screen_);
    handleNativeCallText(
        R"({"calling_method_name":"returnFromBanner","calling_method_params":{"bundleid":"100"}})");
    EXPECT_FLOAT_EQ(screen_->scaleY(), 1.0f);  // not squeezed at the answer
    screen_->setSceneScale(screen_);
    EXPECT_FLOAT_EQ(screen_->scaleY(), 0.875f);
    // The answer itself sends hideAd; showAd follows from the later setSceneScale.
    EXPECT_EQ(sent(), (std::vector<std::string>{kBannerRequest,
                                                R"({"calling_method_name":"hideAd"})", kShowAd}));
}

}  // namespace

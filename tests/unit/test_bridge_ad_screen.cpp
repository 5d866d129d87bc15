/*
 * Builds the ad loading screen at two fixed scene sizes and checks where its pieces land. The
 * fixture points the runtime at the generated content, because the panel's size, and with it the
 * expected places of the title and the badge, comes from a real picture. Each test calls
 * createRoot, then build with a scene size, and then reads the pieces.
 */
#include "engine/scene/particle_emitter.h"
#include "engine/scene/progress_bar.h"
#include "game/framework/ad_loading_screen.h"
#include "tests/unit/bridge_test_support.h"

namespace {

class AdScreenLayout : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        engine::runtime().files.setResourceRoot(MP_CONTENT_DIR);
    }
};

TEST_F(AdScreenLayout, PiecesSitWhereTheLayoutSays) {
    AdLoadingScreen screen = AdLoadingScreen::createRoot(engine::runtime().context());
    screen.build({960, 640});
    engine::Sprite* root = screen.root;
    EXPECT_EQ(root->name(), "adLoadingScreen");
    EXPECT_EQ(root->textureFile(), "Adloading/bg.png");
    EXPECT_EQ(root->anchor().x, 0);
    EXPECT_EQ(root->anchor().y, 0);

    const engine::Vec2 strip = root->findChild("adStrip")->position();
    EXPECT_FLOAT_EQ(strip.x, 480);
    // Half the height less 0.34 of it: 320 - 217.6 = 102.4. The progress bar shares this height,
    // with z 2 against the strip's 3.
    EXPECT_FLOAT_EQ(strip.y, 320 - 640 * 0.34f);
    EXPECT_FLOAT_EQ(screen.progressBar->position().y, strip.y);
    EXPECT_EQ(screen.progressBar->percentage(), 0);
    EXPECT_EQ(root->findChild("adStrip")->z(), 3);
    EXPECT_EQ(screen.progressBar->z(), 2);
    EXPECT_FLOAT_EQ(screen.textPanel->position().y, 320 + 640 * 0.13f);
    EXPECT_FLOAT_EQ(screen.sparkle->position().y, screen.textPanel->position().y);

    const engine::Size panel = screen.textPanel->size();
    ASSERT_GT(panel.height, 0);  // the generated picture exists
    // Offsets inside the panel are fractions of its own height, so a picture of another size moves
    // the title and the badge with it.
    EXPECT_FLOAT_EQ(screen.title->position().y, 0.5f * panel.height - panel.height * 0.037f);
    EXPECT_FLOAT_EQ(screen.textPanel->findChild("adBadge")->position().y,
                    0.5f * panel.height + panel.height * 0.257f);
    EXPECT_EQ(root->findChild("adLoadingBg")->rotation(), 0);
    EXPECT_EQ(screen.title->runningActionCount(), 2);
}

TEST_F(AdScreenLayout, PortraitTurnsTheInnerBackground) {
    AdLoadingScreen screen = AdLoadingScreen::createRoot(engine::runtime().context());
    screen.build({640, 960});
    EXPECT_EQ(screen.root->findChild("adLoadingBg")->rotation(), 90);
}

}  // namespace

// Drawing through the real game in the headless host: a frame is the same
// whichever way it was reached, and screenshots change nothing in the journal.
#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <filesystem>

#include "desktop/gl_context.h"
#include "desktop/host.h"
#include "engine/render/png_image.h"
#include "engine/services/files.h"
#include "tests/game/promo_server.h"
#include "tests/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
};

Shot decode(const fs::path& p) {
    Shot s;
    auto bytes = engine::readFile(p.string());
    if (bytes) engine::decodePngPremultiplied(*bytes, s.px, s.w, s.h);
    return s;
}

bool driverLoaded() {
    bool found = false;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                *static_cast<bool*>(data) = true;
            return 0;
        },
        &found);
    return found;
}

// Each headless run opens and closes a context; the GL driver stays loaded
// between them rather than being unloaded and loaded again every run.
TEST(RenderHostTest, GlDriverStaysLoadedBetweenContexts) {
    for (int i = 0; i < 3; ++i) {
        auto gl = createHeadlessGl(64, 32);
        ASSERT_TRUE(gl);
        ASSERT_TRUE(gl->makeCurrent());
        gl.reset();
        EXPECT_TRUE(driverLoaded()) << "after context " << i;
    }
}

TEST(RenderHostTest, ScreenshotsMatchWithOrWithoutDrawingEveryFrame) {
    const fs::path dir = testfolder::make("mp_render_host");
    auto run = [&](bool everyFrame, const std::string& shot, int w = 960, int h = 640) {
        fs::remove_all(dir / "writable");
        HostOptions o;
        o.writable = (dir / "writable").string();
        o.promoServer = promo_test::noServerBase();
        o.quiet = true;
        o.drawEveryFrame = everyFrame;
        o.screenWidth = w;
        o.screenHeight = h;
        // The splash, then the middle of the fade from the main menu into the
        // level selection, whose pictures are decoded ahead when every frame is drawn.
        std::string script = "wait 1.5\n";
        if (!shot.empty()) script += "screenshot " + (dir / shot).string() + "\n";
        script += "wait 6\ntap-node Play\nwait 0.3\n";
        if (!shot.empty()) script += "screenshot " + (dir / ("fade-" + shot)).string() + "\n";
        script += "wait 0.5\n";
        return runScript(script, o);
    };
    RunResult plain = run(false, "");
    RunResult lazy = run(false, "lazy.png");
    RunResult eager = run(true, "eager.png");
    RunResult wide = run(false, "wide.png", 1920, 1080);
    ASSERT_EQ(lazy.status, 0) << lazy.error;
    ASSERT_EQ(eager.status, 0) << eager.error;
    EXPECT_FALSE(plain.journal.empty());
    EXPECT_EQ(lazy.journal, plain.journal);
    EXPECT_EQ(eager.journal, plain.journal);

    Shot a = decode(dir / "lazy.png"), b = decode(dir / "eager.png"), c = decode(dir / "wide.png");
    ASSERT_EQ(a.w, 960);
    ASSERT_EQ(a.h, 640);
    EXPECT_TRUE(a.px == b.px);
    Shot fadeA = decode(dir / "fade-lazy.png"), fadeB = decode(dir / "fade-eager.png");
    ASSERT_EQ(fadeA.w, 960);
    EXPECT_TRUE(fadeA.px == fadeB.px);
    EXPECT_FALSE(fadeA.px == a.px);
    EXPECT_EQ(c.w, 1920);
    EXPECT_EQ(c.h, 1080);
    // Something was drawn: not a blank frame.
    size_t lit = 0;
    for (size_t i = 0; i < a.px.size(); i += 4) lit += (a.px[i] | a.px[i + 1] | a.px[i + 2]) != 0;
    EXPECT_GT(lit, a.px.size() / 40);
}

}  // namespace

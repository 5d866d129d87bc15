// The renderer drawing real frames through the headless GL context.
#include <cstdio>

#include "engine/render/capture.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/progress_bar.h"
#include "engine/scene/sprite.h"
#include "render_test_support.h"

using namespace engine;
using namespace render_test;

namespace {

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

class DrawTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        writeFile("red.png", solidPng(64, 64, kRed));
        writeFile("green.png", solidPng(64, 64, kGreen));
        writeFile("blue.png", solidPng(64, 64, kBlue));
        writeFile("white.png", solidPng(64, 64, kWhite));
        // Four 32 x 32 quadrants: red top left, green top right, blue bottom left, white bottom
        // right.
        writeFile("quads.png", patternPng(64, 64, [](int x, int y) {
                      if (y < 32) return x < 32 ? kRed : kGreen;
                      return x < 32 ? kBlue : kWhite;
                  }));
    }
    static Ref<Sprite> at(const std::string& file, float x, float y, Node* parent, int z = 0) {
        Ref<Sprite> s = Sprite::create(ctx(), file);
        s->setPosition(x, y);
        parent->addChild(s, z);
        return s;
    }
};

TEST_F(DrawTest, SpritesLandWhereTheirAnchorSaysInDesignSpace) {
    auto scene = emptyScene();
    at("red.png", 100, 100, scene);  // anchor (0.5, 0.5): covers 68..132
    auto green = at("green.png", 0, 0, scene);
    green->setAnchor({0, 0});  // bottom left corner at the origin
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed)) << str(pixelAt(100, 100));
    EXPECT_TRUE(near(pixelAt(70, 130), kRed));
    EXPECT_TRUE(near(pixelAt(134, 100), kBlack));
    EXPECT_TRUE(near(pixelAt(2, 2), kGreen));
    EXPECT_TRUE(near(pixelAt(62, 62), kGreen));
    EXPECT_TRUE(near(pixelAt(480, 320), kBlack));
}

TEST_F(DrawTest, OrderFollowsGlobalZThenLocalZThenChildOrder) {
    auto scene = emptyScene();
    // Same spot: later siblings draw over earlier ones; lower local z draws first.
    at("red.png", 100, 100, scene);
    at("green.png", 100, 100, scene);
    at("blue.png", 300, 100, scene, 1);
    at("red.png", 300, 100, scene, 0);
    // A child with negative z goes under its parent.
    auto parent = at("white.png", 500, 100, scene);
    at("blue.png", 0, 0, parent, -1)->setAnchor({0, 0});
    // Global z beats tree order.
    auto top = at("blue.png", 700, 100, scene);
    top->setGlobalZ(1);
    at("green.png", 700, 100, scene);
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kGreen));
    EXPECT_TRUE(near(pixelAt(300, 100), kBlue));
    EXPECT_TRUE(near(pixelAt(480, 80), kWhite));
    EXPECT_TRUE(near(pixelAt(700, 100), kBlue));
}

TEST_F(DrawTest, ColourOpacityAndBlendModes) {
    auto scene = emptyScene();
    auto tinted = at("white.png", 100, 100, scene);
    tinted->setColor({255, 0, 0});
    auto faded = at("white.png", 200, 100, scene);
    faded->setOpacity(128);
    // Opacity cascades: a half-faded parent halves its child.
    auto parent = Node::create(ctx());
    parent->setOpacity(128);
    scene->addChild(parent);
    at("white.png", 300, 100, parent);
    // Additive: red + green gives yellow.
    at("red.png", 400, 100, scene);
    at("green.png", 400, 100, scene)->setBlend(BlendMode::Additive);
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    EXPECT_TRUE(near(pixelAt(200, 100), Rgba{128, 128, 128, 255}));
    EXPECT_TRUE(near(pixelAt(300, 100), Rgba{128, 128, 128, 255}));
    EXPECT_TRUE(near(pixelAt(400, 100), Rgba{255, 255, 0, 255}));
}

TEST_F(DrawTest, TranslucentPixelsArePremultipliedOnLoad) {
    writeFile("halfred.png", solidPng(16, 16, Rgba{255, 0, 0, 128}));
    auto scene = emptyScene();
    at("white.png", 100, 100, scene);
    at("halfred.png", 100, 100, scene);
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), Rgba{255, 127, 127, 255})) << str(pixelAt(100, 100));
}

TEST_F(DrawTest, TextureRectsAndFlips) {
    auto scene = emptyScene();
    // The top-right quadrant (green) in pixels, origin top left.
    auto part = Sprite::create(ctx(), "quads.png", Rect(32, 0, 32, 32));
    part->setPosition(100, 100);
    scene->addChild(part);
    EXPECT_EQ(part->size(), Size(32, 32));
    auto flipped = at("quads.png", 300, 300, scene);
    flipped->setFlip(true, true);  // red now bottom right
    auto whole = at("quads.png", 500, 300, scene);
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kGreen)) << str(pixelAt(100, 100));
    EXPECT_TRUE(near(pixelAt(316, 284), kRed)) << str(pixelAt(316, 284));
    EXPECT_TRUE(near(pixelAt(484, 316), kRed));    // top left
    EXPECT_TRUE(near(pixelAt(516, 284), kWhite));  // bottom right
}

TEST_F(DrawTest, SameTextureQuadsShareOneDrawCallAcrossTheTree) {
    auto scene = emptyScene();
    for (int i = 0; i < 50; ++i) {
        auto group = Node::create(ctx());
        scene->addChild(group);
        at("red.png", float(i * 10), 100, group);
        at("red.png", float(i * 10), 200, group);
    }
    show(scene);
    EXPECT_EQ(renderer->lastDrawCalls(), 1);
    // Small pictures alternating in tree order share their atlas page and still
    // batch; a change of blend mode breaks the batch.
    auto mixed = emptyScene();
    for (int i = 0; i < 4; ++i) at(i % 2 ? "red.png" : "blue.png", float(i * 100), 100, mixed);
    at("blue.png", 600, 100, mixed)->setBlend(BlendMode::Additive);
    show(mixed);
    EXPECT_EQ(renderer->lastDrawCalls(), 2);
    EXPECT_TRUE(near(pixelAt(0, 100), kBlue));
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
}

// A frame of more quads than the vertex array starts with keeps the early
// ones as it grows; a sprite moved, turned or scaled after a frame is drawn
// where it is now, also when only its parent changed.
TEST_F(DrawTest, ManyQuadsAndChangesBetweenFrames) {
    auto scene = emptyScene();
    std::vector<Ref<Sprite>> grid;
    for (int i = 0; i < 600; ++i) {  // 30 x 20 cells of 16 x 16
        auto s = at(i == 0 ? "blue.png" : i == 599 ? "green.png" : "red.png",
                    float(i % 30) * 32 + 8, float(i / 30) * 32 + 8, scene);
        s->setScale(0.25f);
        grid.push_back(s);
    }
    show(scene);
    EXPECT_TRUE(near(pixelAt(8, 8), kBlue)) << str(pixelAt(8, 8));
    EXPECT_TRUE(near(pixelAt(29 * 32 + 8, 19 * 32 + 8), kGreen));
    EXPECT_TRUE(near(pixelAt(15 * 32 + 8, 10 * 32 + 8), kRed));
    EXPECT_TRUE(near(pixelAt(24, 24), kBlack));

    grid[0]->setPosition(24, 24);
    grid[599]->setScale(0.5f);  // now 32 x 32 about its centre
    engine::runtime().drawNow();
    EXPECT_TRUE(near(pixelAt(24, 24), kBlue));
    EXPECT_TRUE(near(pixelAt(8, 8), kBlack));
    EXPECT_TRUE(near(pixelAt(29 * 32 - 6, 19 * 32 + 8), kGreen));

    auto parent = Node::create(ctx());
    auto child = at("white.png", 100, 100, parent);
    child->setScale(0.25f);
    scene->addChild(parent);
    engine::runtime().drawNow();
    EXPECT_TRUE(near(pixelAt(100, 100), kWhite));
    parent->setPosition(300, 0);
    parent->setRotation(180);  // about its origin: the child lands at (200, -100) + (0, 200)
    parent->setPosition(300, 200);
    engine::runtime().drawNow();
    EXPECT_FALSE(near(pixelAt(100, 100), kWhite));
    EXPECT_TRUE(near(pixelAt(200, 100), kWhite)) << str(pixelAt(200, 100));
}

// Packed pictures look as they would in textures of their own: magnified and
// turned, a picture's edge never takes colour from its neighbours in the page,
// and a sub-rectangle shows its own part. Pictures over the packing size
// keep a texture of their own.
TEST_F(DrawTest, AtlasPagesBatchWithoutBleeding) {
    writeFile("big.png", solidPng(AtlasPage::kMaxPicture + 1, 8, kWhite));
    auto scene = emptyScene();
    Ref<Sprite> red = at("red.png", 300, 320, scene);
    red->setScale(5);
    red->setRotation(30);
    Ref<Sprite> green = at("green.png", 40, 40, scene);
    Ref<Sprite> part = Sprite::create(ctx(), "quads.png", Rect(0, 0, 32, 32));  // the red quadrant
    part->setPosition(800, 320);
    part->setScale(4);
    scene->addChild(part);
    Ref<Sprite> big = at("big.png", 700, 600, scene);
    show(scene);
    ASSERT_TRUE(red->texture()->packed());
    EXPECT_EQ(red->texture()->batchKey(), green->texture()->batchKey());
    EXPECT_FALSE(big->texture()->packed());
    EXPECT_EQ(renderer->lastDrawCalls(), 2);  // the page, then the large picture
    // Every pixel in and around the magnified red sprite is red, black or a blend of the two.
    for (int y = 90; y < 550; y += 2)
        for (int x = 60; x < 560; x += 2) {
            Rgba c = pixelAt(float(x), float(y));
            ASSERT_TRUE(c.g == 0 && c.b == 0) << x << "," << y << " " << str(c);
        }
    EXPECT_TRUE(near(pixelAt(800, 320), kRed));
    EXPECT_TRUE(near(pixelAt(700, 600), kWhite));
}

TEST_F(DrawTest, MissingPictureDrawsNothingAndIsReported) {
    auto scene = emptyScene();
    auto ghost = at("nope.png", 100, 100, scene);
    EXPECT_EQ(ghost->size(), Size(0, 0));
    show(scene);
    EXPECT_TRUE(missingFile("nope.png"));
    EXPECT_TRUE(near(pixelAt(100, 100), kBlack));
    EXPECT_EQ(renderer->lastDrawCalls(), 0);
}

TEST_F(DrawTest, FadeOverlayDarkensTheFrame) {
    auto first = emptyScene();
    at("white.png", 100, 100, first);
    show(first);
    auto second = emptyScene();
    at("white.png", 100, 100, second);
    ASSERT_TRUE(runtime().stage.replace(second, 0.5));
    std::vector<int> levels;
    for (int i = 0; i < 16; ++i) {
        runtime().frame(kDt);
        runtime().drawNow();
        levels.push_back(pixelAt(100, 100).r);
    }
    // Down to black at mid-fade, back up to white when it ends.
    EXPECT_LT(*std::min_element(levels.begin(), levels.end()), 20);
    EXPECT_GT(levels.front(), 150);
    EXPECT_EQ(levels.back(), 255);
}

TEST_F(DrawTest, NoGlWorkWithoutADraw) {
    auto scene = emptyScene();
    auto s = at("red.png", 100, 100, scene);
    runtime().stage.runFirst(scene);
    for (int i = 0; i < 5; ++i) runtime().frame(kDt);
    EXPECT_FALSE(s->texture()->uploaded());
    runtime().drawNow();
    EXPECT_TRUE(s->texture()->uploaded());
}

TEST_F(DrawTest, ProgressBarFillsFromTheLeftOverTime) {
    auto scene = emptyScene();
    auto bar = ProgressBar::create(ctx(), "white.png");
    bar->setPosition(200, 200);  // covers 168..232
    scene->addChild(bar);
    runtime().stage.runFirst(scene);
    runtime().drawNow();
    EXPECT_TRUE(near(pixelAt(170, 200), kBlack));  // 0 %
    bar->runAction(act::progressTo(1.0, 50));
    for (int i = 0; i < 40; ++i) runtime().frame(kDt);
    EXPECT_FLOAT_EQ(bar->percentage(), 50);
    runtime().drawNow();
    EXPECT_TRUE(near(pixelAt(170, 200), kWhite));
    EXPECT_TRUE(near(pixelAt(198, 200), kWhite));
    EXPECT_TRUE(near(pixelAt(202, 200), kBlack));
    EXPECT_EQ(bar->textureFile(), "white.png");
}

// --- shaders -------------------------------------------------------------------

TEST_F(DrawTest, ProgramUniformsAndFallbacks) {
    const ShaderProgram::Attributes attribs = {{"a_position", kAttribPosition},
                                               {"a_color", kAttribColor},
                                               {"a_texCoord", kAttribTexCoord}};
    writeFile("tint.vsh",
              "attribute vec4 a_position; attribute vec2 a_texCoord; varying vec2 v_uv;\n"
              "void main() { gl_Position = a_position; v_uv = a_texCoord; }\n");
    writeFile("tint.fsh",
              "precision mediump float; uniform float u_green; uniform int u_blue;\n"
              "void main() { gl_FragColor = vec4(0.0, u_green, float(u_blue) / 255.0, 1.0); }\n");
    writeFile("broken.fsh", "void main() { this is not glsl }\n");
    auto good = ShaderProgram::createFromFiles(ctx().files, "tint.vsh", "tint.fsh", attribs);
    good->setUniformFloat("u_green", 1.0f);
    good->setUniformInt("u_blue", 255);
    auto broken = ShaderProgram::createFromFiles(ctx().files, "tint.vsh", "broken.fsh", attribs);
    auto missing = ShaderProgram::createFromFiles(ctx().files, "tint.vsh", "absent.fsh", attribs);
    EXPECT_TRUE(missingFile("absent.fsh"));

    auto scene = emptyScene();
    at("red.png", 100, 100, scene)->setProgram(good);
    at("red.png", 200, 100, scene)->setProgram(broken);
    at("red.png", 300, 100, scene)->setProgram(missing);
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), Rgba{0, 255, 255, 255})) << str(pixelAt(100, 100));
    // Both broken programs fall back to the default one: the picture as it is.
    EXPECT_TRUE(near(pixelAt(200, 100), kRed));
    EXPECT_TRUE(near(pixelAt(300, 100), kRed));
    EXPECT_TRUE(loggedContaining("fragment compile failed"));
}

// --- render textures and commands ------------------------------------------------

TEST_F(DrawTest, RenderTextureClearDrawMaskAndShowAsSprite) {
    auto rt = RenderTexture::create(ctx(), 128, 128);
    auto red = Sprite::create(ctx(), "white.png");
    red->setAnchor({0, 0});
    rt->begin(Color4{0, 0, 255, 255});
    rt->setWriteMask(true, false, false, true);  // only red and alpha of the white sprite
    rt->draw(red);
    rt->end();
    renderer->flush();
    // Shown through a sprite: the white square became magenta (red over the blue clear).
    auto scene = emptyScene();
    auto shown = Sprite::create(ctx());
    shown->setTexture(rt->texture());
    shown->setAnchor({0, 0});
    shown->setPosition(0, 0);
    scene->addChild(shown);
    show(scene);
    EXPECT_TRUE(near(pixelAt(10, 10), Rgba{255, 0, 255, 255})) << str(pixelAt(10, 10));
    // Outside the drawn square only the clear colour: and right side up.
    EXPECT_TRUE(near(pixelAt(100, 100), kBlue)) << str(pixelAt(100, 100));
    EXPECT_TRUE(near(pixelAt(10, 70), kBlue));
}

TEST_F(DrawTest, CommandsRunInGlobalZOrderBetweenQuads) {
    auto scene = emptyScene();
    std::vector<std::string> order;
    struct Probe : Node {
        std::vector<std::string>* out;
        std::string tag;
        void draw(DrawContext& ctx) override {
            ctx.command([this] { out->push_back(tag); });
        }
    };
    auto probe = [&](const std::string& tag, float globalZ) {
        Ref<Probe> p = make<Probe>();
        p->out = &order;
        p->tag = tag;
        p->setGlobalZ(globalZ);
        scene->addChild(p);
    };
    probe("a", 2);
    probe("b", 0);
    probe("c", 2);
    probe("d", -1);
    show(scene);
    EXPECT_EQ(order, (std::vector<std::string>{"d", "b", "a", "c"}));
}

// --- screenshot and capture -----------------------------------------------------

TEST_F(DrawTest, ScreenshotMatchesTheDrawnPixels) {
    auto scene = emptyScene();
    at("red.png", 100, 540, scene);   // top left area
    at("blue.png", 860, 100, scene);  // bottom right area
    show(scene);
    std::string path = (root / "shot.png").string();
    ASSERT_TRUE(writeScreenshotPng(path, 960, 640));
    auto bytes = readFile(path);
    ASSERT_TRUE(bytes);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(decodePngPremultiplied(*bytes, px, w, h));
    ASSERT_EQ(w, 960);
    ASSERT_EQ(h, 640);
    auto at = [&](int x, int yTop) {
        const uint8_t* p = px.data() + (size_t(yTop) * 960 + size_t(x)) * 4;
        return Rgba{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(near(at(100, 100), kRed)) << str(at(100, 100));
    EXPECT_TRUE(near(at(860, 540), kBlue));
    EXPECT_TRUE(near(at(480, 320), kBlack));
    EXPECT_EQ(count("capture"), 0);  // screenshots journal nothing
}

TEST_F(DrawTest, CaptureWritesAfterTheFrameAndReports) {
    auto scene = emptyScene();
    auto s = at("green.png", 480, 320, scene);
    runtime().stage.runFirst(scene);
    bool called = false, ok = false;
    std::string full;
    captureScreen(ctx(), "GalleryImageName.png", [&](bool success, const std::string& path) {
        called = true;
        ok = success;
        full = path;
    });
    s->setVisible(false);  // changes made before the frame is drawn are in the picture
    EXPECT_FALSE(called);
    runtime().frame(kDt);
    ASSERT_TRUE(called);
    EXPECT_TRUE(ok);
    EXPECT_EQ(full, runtime().files.writableFolder() + "GalleryImageName.png");
    ASSERT_EQ(count("capture"), 1);
    auto bytes = readFile(full);
    ASSERT_TRUE(bytes);
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(decodePngPremultiplied(*bytes, px, w, h));
    const uint8_t* centre = px.data() + (size_t(320) * 960 + 480) * 4;
    EXPECT_TRUE(near(Rgba{centre[0], centre[1], centre[2], centre[3]}, kBlack));
}

TEST_F(DrawTest, FailedCaptureReportsFailureAndLeavesNoFile) {
    auto dir = std::filesystem::path(runtime().files.writableFolder()) / "GalleryImageName.png";
    std::filesystem::create_directories(dir);  // a directory stands where the file must go
    runtime().stage.runFirst(emptyScene());
    int calls = 0;
    bool ok = true;
    captureScreen(ctx(), "GalleryImageName.png", [&](bool success, const std::string&) {
        ++calls;
        ok = success;
    });
    captureScreen(ctx(), "../escape.png", [&](bool success, const std::string&) {
        ++calls;
        ok = ok || success;
    });
    runtime().frame(kDt);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(ok);
    for (const auto& e : events)
        if (e.ev == "capture") {
            EXPECT_EQ(field(e, "ok"), "false");
        }
    // Nothing else was left in the writable folder (no temporary file).
    int entries = 0;
    for (auto& entry : std::filesystem::directory_iterator(runtime().files.writableFolder())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
    EXPECT_FALSE(std::filesystem::exists(root / "escape.png"));
}

// --- exact fit on other screens -----------------------------------------------

class WideScreenTest : public DrawTest {
protected:
    std::pair<int, int> screen() const override { return {1920, 1080}; }
};

TEST_F(WideScreenTest, DesignAreaIsStretchedToTheWholeScreen) {
    auto scene = emptyScene();
    for (auto [x, y] : {std::pair{0.f, 0.f}, {960.f, 0.f}, {0.f, 640.f}, {960.f, 640.f}})
        at("red.png", x, y, scene);
    at("green.png", 480, 320, scene);
    show(scene);
    // Every corner of the screen shows its quarter sprite: nothing cut off, no bars.
    EXPECT_TRUE(near(glPixel(1, 1), kRed));
    EXPECT_TRUE(near(glPixel(1918, 1), kRed));
    EXPECT_TRUE(near(glPixel(1, 1078), kRed));
    EXPECT_TRUE(near(glPixel(1918, 1078), kRed));
    // The 64 x 64 sprite is 128 x 108 pixels: x scaled by 2, y by 1.6875.
    EXPECT_TRUE(near(glPixel(960 + 62, 540), kGreen));
    EXPECT_TRUE(near(glPixel(960 + 66, 540), kBlack));
    EXPECT_TRUE(near(glPixel(960, 540 + 52), kGreen));
    EXPECT_TRUE(near(glPixel(960, 540 + 56), kBlack));
}

}  // namespace

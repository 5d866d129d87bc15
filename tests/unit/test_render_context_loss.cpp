// A lost GL context: everything drawn is made again from its source on the new
// context, old names are forgotten without being deleted there, and render
// textures come back empty until their owner draws into them again.
#include "engine/render/gl_generation.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"
#include "render_test_support.h"
#include "tests/zip_writer.h"

using namespace engine;
using namespace render_test;

namespace {

std::vector<uint8_t> readScreen(int w, int h) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Where two read-backs first differ, for the failure message ("" when equal).
std::string firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int w) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) {
            size_t px = i / 4;
            return "pixel " + std::to_string(px % size_t(w)) + "," +
                   std::to_string(px / size_t(w)) + " channel " + std::to_string(i % 4) + ": " +
                   std::to_string(a[i]) + " vs " + std::to_string(b[i]);
        }
    return a.size() == b.size() ? "" : "sizes differ";
}

class ContextLossTest : public RenderTest {};

TEST_F(ContextLossTest, EveryObjectIsRebuiltOnTheNewContextAndNoNewNameIsDeleted) {
    writeFile("big.png", patternPng(200, 150, [](int x, int y) {
                  return Rgba{x % 256, y % 256, 90, 255};
              }));
    writeFile("small.png", solidPng(20, 20, Rgba{0, 200, 0, 255}));
    writeFile("white.png", solidPng(8, 8, Rgba{255, 255, 255, 255}));
    auto tint = ShaderProgram::createFromSource(
        "tint", "attribute vec4 a_position; void main() { gl_Position = a_position; }\n",
        "precision mediump float; uniform float u_red;\n"
        "void main() { gl_FragColor = vec4(u_red, 0.0, 1.0, 1.0); }\n",
        {{"a_position", kAttribPosition}});
    tint->setUniformFloat("u_red", 1.0f);

    auto target = RenderTexture::create(ctx(), 64, 64);
    auto fill = [&] {
        auto square = Sprite::create(ctx(), "white.png");
        square->setAnchor({0, 0});
        square->setScale(4);
        target->begin(Color4{200, 100, 0, 255});
        target->draw(square);
        target->end();
    };
    fill();

    auto scene = emptyScene();
    auto place = [&](Ref<Sprite> s, float x, float y) {
        s->setPosition(x, y);
        scene->addChild(s);
        return s;
    };
    place(Sprite::create(ctx(), "big.png"), 200, 200);
    place(Sprite::create(ctx(), "small.png"), 500, 100);
    place(Sprite::create(ctx(), "small.png"), 560, 100)->setProgram(tint);
    auto shown = Sprite::create(ctx());
    shown->setTexture(target->texture());
    place(shown, 700, 400);
    show(scene);
    const std::vector<uint8_t> before = readScreen(960, 640);
    const Rgba pictureBefore = pixelAt(200, 200);
    ASSERT_TRUE(near(pixelAt(700, 400), Rgba{200, 100, 0, 255})) << str(pixelAt(700, 400));

    // The platform's new context, on which some names are already taken.
    std::unique_ptr<GlContext> fresh = createHeadlessGl(960, 640);
    ASSERT_NE(fresh, nullptr);
    GLuint own[8];
    glGenTextures(8, own);
    GLuint ownBuffer = 0;
    glGenBuffers(1, &ownBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, ownBuffer);
    glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STATIC_DRAW);
    for (GLuint t : own) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glContextReplaced();

    // Render-texture contents come back empty (transparent over the black clear) ...
    engine::runtime().drawNow();
    EXPECT_TRUE(near(pixelAt(700, 400), Rgba{0, 0, 0, 255})) << str(pixelAt(700, 400));
    EXPECT_TRUE(near(pixelAt(200, 200), pictureBefore, 0)) << str(pixelAt(200, 200));
    // ... and once their owner draws again the frame is what it was.
    fill();
    engine::runtime().drawNow();
    EXPECT_EQ(firstDifference(readScreen(960, 640), before, 960), "");

    // Dropping everything deletes only names made on this context.
    engine::runtime().stage.clear();
    scene.reset();
    shown.reset();
    target.reset();
    tint.reset();
    engine::runtime().teardown();
    engine::runtime().context().setRenderer(nullptr);
    renderer.reset();
    for (GLuint t : own) EXPECT_TRUE(glIsTexture(t)) << t;
    EXPECT_TRUE(glIsBuffer(ownBuffer));
    glDeleteTextures(8, own);
    glDeleteBuffers(1, &ownBuffer);
    fresh.reset();
    gl->makeCurrent();
}

TEST_F(ContextLossTest, NamesOfTheLostContextAreNeverDeletedOnTheNewOne) {
    // Objects made on the old context and dropped after the switch leave the
    // new context's names alone even when the numbers coincide.
    writeFile("big.png", solidPng(200, 150, Rgba{10, 20, 30, 255}));
    auto scene = emptyScene();
    auto s = Sprite::create(ctx(), "big.png");
    s->setPosition(300, 300);
    scene->addChild(s);
    show(scene);
    ASSERT_TRUE(s->texture()->uploaded());

    std::unique_ptr<GlContext> fresh = createHeadlessGl(960, 640);
    ASSERT_NE(fresh, nullptr);
    GLuint own[8];
    glGenTextures(8, own);
    for (GLuint t : own) {
        glBindTexture(GL_TEXTURE_2D, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    }
    glContextReplaced();
    engine::runtime().stage.clear();
    scene.reset();
    s.reset();
    engine::runtime().teardown();
    engine::runtime().context().setRenderer(nullptr);
    renderer.reset();
    for (GLuint t : own) EXPECT_TRUE(glIsTexture(t)) << t;
    glDeleteTextures(8, own);
    fresh.reset();
    gl->makeCurrent();
}

TEST_F(ContextLossTest, PicturesOfAContentPackAreReadFromItAgainOnTheNewContext) {
    // A picture of its own texture and one on an atlas page: neither has a
    // file on disk to be read from again.
    const std::string pack = (root / "app.apk").string();
    ASSERT_TRUE(testzip::write(
        pack, {{"assets/big.png", patternPng(200, 150, [](int x, int y) {
                    return Rgba{x % 256, y % 256, 90, 255};
                })},
               {"assets/misc/small.png", solidPng(20, 20, Rgba{0, 200, 0, 255}), false}}));
    engine::runtime().files.setResourceRoot(pack);
    engine::runtime().files.addSearchFolder("misc");
    auto scene = emptyScene();
    for (const char* name : {"big.png", "small.png"}) {
        auto s = Sprite::create(ctx(), name);
        s->setPosition(name[0] == 'b' ? 200 : 500, name[0] == 'b' ? 200 : 100);
        scene->addChild(s);
    }
    show(scene);
    const std::vector<uint8_t> before = readScreen(960, 640);
    ASSERT_TRUE(near(pixelAt(500, 100), Rgba{0, 200, 0, 255})) << str(pixelAt(500, 100));

    std::unique_ptr<GlContext> fresh = createHeadlessGl(960, 640);
    ASSERT_NE(fresh, nullptr);
    glContextReplaced();
    engine::runtime().drawNow();
    EXPECT_EQ(firstDifference(readScreen(960, 640), before, 960), "");

    engine::runtime().stage.clear();
    scene.reset();
    engine::runtime().teardown();
    engine::runtime().context().setRenderer(nullptr);
    renderer.reset();
    fresh.reset();
    gl->makeCurrent();
}

}  // namespace

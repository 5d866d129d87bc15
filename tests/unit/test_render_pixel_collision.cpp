// PixelCollision with real drawing through the headless context.
#include "engine/render/shader.h"
#include "engine/scene/sprite.h"
#include "game/framework/pixel_collision.h"
#include "render_test_support.h"

using namespace engine;
using namespace render_test;

namespace {

// Runs PixelCollision on sprites that are really drawn, testing points, pairs of sprites, the
// overlap rectangle and the reader that fetches the pixels. The pictures vary only from left to
// right, so the expected answer follows from x alone. A point counts as hit when the drawn pixel
// there has red in it, which is why white hits while opaque blue and black do not. Further tests
// check that sprites come out of a test unchanged, that no earlier result leaks into the next one,
// and what happens with no renderer.
constexpr Rgba kClear{0, 0, 0, 0}, kRed{255, 0, 0, 255}, kWhite{255, 255, 255, 255},
    kBlue{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

class PixelCollisionTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // Five 16 px stripes, left to right: transparent, red, white, blue, black.
        writeFile("stripes.png", patternPng(80, 16, [](int x, int) {
                      // The picture must stay 80 px wide: x / 16 then runs from 0 to 4, within the
                      // five entries. Column 20, for example, gives 1, red.
                      const Rgba stripes[] = {kClear, kRed, kWhite, kBlue, kBlack};
                      return stripes[x / 16];
                  }));
        writeFile("solid.png", solidPng(64, 64, kWhite));
        writeFile("leftHalf.png", patternPng(64, 64, [](int x, int) { return x < 32 ? kRed : kClear; }));
        writeFile("rightHalf.png", patternPng(64, 64, [](int x, int) { return x >= 32 ? kRed : kClear; }));
        scene = emptyScene();
        runtime().stage.runFirst(scene);
        pc = PixelCollision::getInstance(engine::runtime().context());
    }
    // Without a parent the sprite goes straight into the scene, and pos is then in scene
    // coordinates.
    Ref<Sprite> add(const std::string& file, Vec2 pos, Node* parent = nullptr) {
        Ref<Sprite> s = Sprite::create(ctx(), file);
        s->setPosition(pos);
        (parent ? parent : scene.get())->addChild(s);
        return s;
    }
    Ref<Scene> scene;
    // Borrowed from the runtime's context and not to be used after a teardown.
    PixelCollision* pc = nullptr;
};

TEST_F(PixelCollisionTest, PointTestSeesOnlyRedAsDrawn) {
    // The sprite sits in a moved parent; points are given in the parent's space.
    auto parent = Node::create(ctx());
    parent->setPosition(200, 100);
    scene->addChild(parent);
    auto s = add("stripes.png", {100, 50}, parent);  // box 60..140 x 42..58 in the parent
    // Each x is the middle of a 16 px stripe: red covers 76..92, so 84 is tested. The last one,
    // 150, lies past the box's right edge at 140.
    struct Case {
        float x;
        bool hit;
        const char* what;
    } cases[] = {{68, false, "transparent"}, {84, true, "red"},   {100, true, "white"},
                 {116, false, "blue"},       {132, false, "black"}, {150, false, "outside"}};
    for (const Case& c : cases)
        EXPECT_EQ(pc->collidesWithPoint(s, {c.x, 50}), c.hit) << c.what;
    // The sprite must be back where it was once the point tests are done.
    EXPECT_EQ(s->position(), Vec2(100, 50));
}

TEST_F(PixelCollisionTest, PointTestUnderAScaledRotatedParent) {
    auto parent = Node::create(ctx());
    parent->setPosition(480, 320);
    parent->setScale(2);
    parent->setRotation(90);  // clockwise: the stripes now run top to bottom
    scene->addChild(parent);
    // Points stay in the parent's unscaled units, where the stripes start at -40: transparent to
    // -24, red to -8, white to 8, blue to 24. The point at -24 therefore sits right on the edge of
    // red.
    auto s = add("stripes.png", {0, 0}, parent);
    EXPECT_TRUE(pc->collidesWithPoint(s, {-24, 0}));   // red
    EXPECT_FALSE(pc->collidesWithPoint(s, {-36, 0}));  // transparent
    EXPECT_FALSE(pc->collidesWithPoint(s, {16, 0}));   // blue
}

TEST_F(PixelCollisionTest, PointOutsideTheTargetIsAMissEvenAfterAHit) {
    // The 64 px box covers -22..42, so (-5, -5) is inside the sprite yet off the render target. A
    // check of the box alone would wrongly call it a hit.
    auto s = add("solid.png", {10, 10});
    EXPECT_TRUE(pc->collidesWithPoint(s, {10, 10}));
    // The read lands outside the render texture: no stale red from the last test.
    EXPECT_FALSE(pc->collidesWithPoint(s, {-5, -5}));
    EXPECT_FALSE(pc->collidesWithPoint(s, {2000, 10}));
}

TEST_F(PixelCollisionTest, SpriteTestBoxesThenPixels) {
    auto a = add("solid.png", {100, 100});  // box 68..132
    // Box 88..152 by 78..142, overlapping the first in solid pixels.
    auto b = add("solid.png", {120, 110});
    EXPECT_TRUE(pc->collidesWithSprite(a, b));

    // Boxes touching only at an edge: zero-area intersection.
    auto c = add("solid.png", {164, 100});  // box 132..196
    // The third argument chooses the method: false compares boxes only, where a shared edge is
    // enough, while true, the default, also needs pixels that overlap.
    EXPECT_TRUE(pc->collidesWithSprite(a, c, false));
    EXPECT_FALSE(pc->collidesWithSprite(a, c, true));

    // Boxes overlap, visible pixels do not.
    auto left = add("leftHalf.png", {400, 300});    // visible 368..400
    auto right = add("rightHalf.png", {440, 300});  // box 408..472, visible 440..472
    // The boxes share x 408..432, but the left picture is transparent from 400 on and the right
    // one up to 440.
    EXPECT_TRUE(pc->collidesWithSprite(left, right, false));
    EXPECT_FALSE(pc->collidesWithSprite(left, right));
    // Far apart: no box overlap at all.
    auto far = add("solid.png", {800, 500});
    EXPECT_FALSE(pc->collidesWithSprite(a, far, false));
    EXPECT_FALSE(pc->collidesWithSprite(a, far));
}

TEST_F(PixelCollisionTest, GetIntersectionIsTheOverlapRectangle) {
    // The overlap runs from the larger start to the smaller end: x 60..100 gives width 40, y
    // 20..50 gives height 30.
    Rect r = pc->getIntersection(Rect(0, 0, 100, 50), Rect(60, 20, 100, 100));
    EXPECT_EQ(r, Rect(60, 20, 40, 30));
    // Rectangles that only touch give a width of 0.
    EXPECT_EQ(pc->getIntersection(Rect(0, 0, 10, 10), Rect(10, 0, 10, 10)).size.width, 0);
}

TEST_F(PixelCollisionTest, SpritesAreLeftAsFoundAndDrawNormallyNextFrame) {
    auto custom = ShaderProgram::createPositionTextureColor();
    auto a = add("solid.png", {100, 100});
    auto b = add("solid.png", {120, 100});
    // One sprite keeps its defaults and the other gets its own blend, program and colour, so both
    // kinds of state must survive the test.
    b->setBlend(BlendMode::Additive);
    b->setProgram(custom);
    b->setColor({0, 0, 255});
    a->setColor({255, 0, 0});
    // The blue tint leaves no red in the second sprite's normal picture, yet the pair collides:
    // the sprite test does not go by the tint.
    EXPECT_TRUE(pc->collidesWithSprite(a, b));
    EXPECT_EQ(a->program(), nullptr);
    EXPECT_EQ(a->blend(), BlendMode::PremultipliedAlpha);
    EXPECT_EQ(b->program(), custom.get());
    EXPECT_EQ(b->blend(), BlendMode::Additive);
    EXPECT_EQ(a->position(), Vec2(100, 100));
    runtime().frame(1.0 / 30);
    runtime().drawNow();
    // The boxes are 68..132 and 88..152, so x 80 shows only the first sprite, 120 both and 145
    // only the second.
    EXPECT_TRUE(near(pixelAt(80, 100), kRed)) << str(pixelAt(80, 100));
    EXPECT_TRUE(near(pixelAt(120, 100), Rgba{255, 0, 255, 255}));  // blue added over red
    EXPECT_TRUE(near(pixelAt(145, 100), kBlue));
}

TEST_F(PixelCollisionTest, ReaderBufferOnlyGrows) {
    auto reader = PixelCollision::PixelReaderNode::create(engine::runtime().context(), {0, 0});
    // A size of zero is raised to one pixel, 4 bytes of RGBA.
    EXPECT_EQ(reader->readSize, Size(1, 1));
    EXPECT_EQ(reader->bufferBytes, 4u);
    reader->setReadSize({10, 5});
    // 10 x 5 pixels at 4 bytes each.
    EXPECT_EQ(reader->bufferBytes, 200u);
    uint8_t* before = reader->buffer.get();
    reader->setReadSize({2, 2});
    EXPECT_EQ(reader->bufferBytes, 200u);
    // The smaller read needs 16 bytes and reuses the same block; only readSize follows the
    // request.
    EXPECT_EQ(reader->buffer.get(), before);
    EXPECT_EQ(reader->readSize, Size(2, 2));
}

TEST_F(PixelCollisionTest, SingletonLivesUntilTeardown) {
    EXPECT_EQ(PixelCollision::getInstance(engine::runtime().context()), pc);
    EXPECT_EQ(pc->renderTexture->width(), 960);
    EXPECT_EQ(pc->renderTexture->height(), 640);
    EXPECT_TRUE(pc->solidColorProgram->usable());
    EXPECT_EQ(count("missing"), 0);  // the shipped shader files are found
    // The old pointer must not be used from here on, so the check below fetches the instance
    // again.
    runtime().teardown();
    runtime().files.setResourceRoot(root.string());
    EXPECT_NE(PixelCollision::getInstance(engine::runtime().context()),
              nullptr);  // a fresh one after teardown
}

TEST_F(PixelCollisionTest, WithoutARendererEveryTestMissesAndLogsOnce) {
    auto a = add("solid.png", {100, 100});
    auto b = add("solid.png", {110, 100});
    runtime().context().setRenderer(nullptr);
    EXPECT_FALSE(pc->collidesWithPoint(a, {100, 100}));
    EXPECT_FALSE(pc->collidesWithSprite(a, b));
    EXPECT_TRUE(pc->collidesWithSprite(a, b, false));  // boxes need no drawing
    int lines = 0;
    // Counts log events whose text begins with PixelCollision. Two pixel tests failed above, but
    // only one line is expected.
    for (const auto& e : events) lines += e.ev == "log" && field(e, "text").find("PixelCollision") == 0;
    EXPECT_EQ(lines, 1);
    // Gives the context its renderer back before the fixture is torn down.
    runtime().context().setRenderer(renderer.get());
}

}  // namespace

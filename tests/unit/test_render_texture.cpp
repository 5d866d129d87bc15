// Picture loading and the texture cache: bad files, sharing, lifetime, and the
// repeated edges of a picture's atlas cell.
#include <algorithm>

#include "engine/render/texture.h"
#include "engine/scene/sprite.h"
#include "render_test_support.h"

using namespace engine;
using namespace render_test;

namespace {

constexpr Rgba kRed{255, 0, 0, 255};

class TextureTest : public RenderTest {};

TEST_F(TextureTest, BrokenPicturesGiveATransparentTextureAndAReport) {
    std::string good = solidPng(8, 8, kRed);
    std::string zeroWide = good;
    // The PNG signature fills bytes 0 to 7 and the chunk's length and type 8 to 15, so the width
    // is bytes 16 to 19. The chunk's checksum is not redone and no longer matches either.
    zeroWide[16] = zeroWide[17] = zeroWide[18] = zeroWide[19] = 0;  // IHDR width
    // The 20 byte file stops right after the width, before the height. The last case is a valid
    // picture, refused for being one pixel wider than the limit.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated.png", good.substr(0, good.size() / 2)},
        {"headerOnly.png", good.substr(0, 20)},
        {"text.png", "this is not a picture at all"},
        {"empty.png", ""},
        {"zeroWide.png", zeroWide},
        {"huge.png", solidPng(kMaxTextureSide + 1, 1, kRed)},
    };
    auto scene = emptyScene();
    for (const Case& c : cases) {
        writeFile(c.name, c.bytes);
        Ref<Sprite> s = Sprite::create(ctx(), c.name);
        s->setPosition(100, 100);
        scene->addChild(s);
        EXPECT_EQ(s->size(), Size(0, 0)) << c.name;
        EXPECT_TRUE(missingFile(c.name)) << c.name;
    }
    show(scene);  // draws nothing, breaks nothing
    EXPECT_TRUE(near(pixelAt(100, 100), Rgba{0, 0, 0, 255}));
    // The sprites are in the scene, but with size 0 by 0 they must not cost a draw call.
    EXPECT_EQ(renderer->lastDrawCalls(), 0);
}

TEST_F(TextureTest, DamagedPixelDataIsFoundAtUploadAndDrawsNothing) {
    // 41 is the 8 byte signature, 25 bytes of IHDR chunk and the 8 bytes of IDAT length and type.
    // The 16 bytes spared at the end are the IDAT checksum and the 12 byte IEND chunk.
    std::string bytes = solidPng(16, 16, kRed);
    // Chunk structure intact, compressed data garbled (IDAT payload starts at 41).
    for (size_t i = 41; i < bytes.size() - 16; ++i) bytes[i] = char(0x5a);
    writeFile("garbled.png", bytes);
    auto scene = emptyScene();
    Ref<Sprite> s = Sprite::create(ctx(), "garbled.png");
    s->setPosition(100, 100);
    scene->addChild(s);
    // Creating the sprite needs no more than the header, so the damage stays unnoticed until the
    // pixels are decoded for the first draw. A caller can thus see a proper size on a sprite that
    // shows nothing.
    EXPECT_EQ(s->size(), Size(16, 16));  // the header is fine
    show(scene);
    EXPECT_TRUE(loggedContaining("texture decode failed: garbled.png"));
    EXPECT_TRUE(near(pixelAt(100, 100), Rgba{0, 0, 0, 255}));
}

TEST_F(TextureTest, AtlasCellBorderRepeatsEachEdgeOfThePicture) {
    // A 3 x 2 picture of six colours: each border pixel of its cell is the
    // picture's pixel next to it (corners: the corner pixel), read back from
    // the page's own texture.
    constexpr int w = 3, h = 2;
    const uint8_t picture[h][w][4] = {{{10, 0, 0, 255}, {20, 0, 0, 255}, {30, 0, 0, 255}},
                                      {{0, 40, 0, 255}, {0, 50, 0, 255}, {0, 60, 0, 255}}};
    Ref<AtlasPage> page = make<AtlasPage>();
    int x = 0, y = 0;
    ASSERT_TRUE(page->reserve(w, h, x, y));
    ASSERT_GE(x, 1);
    ASSERT_GE(y, 1);
    ASSERT_TRUE(page->upload(x, y, w, h, &picture[0][0][0]));
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, page->glHandle(),
                           0);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    uint8_t cell[h + 2][w + 2][4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x - 1, y - 1, w + 2, h + 2, GL_RGBA, GL_UNSIGNED_BYTE, cell);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    for (int row = 0; row < h + 2; ++row)
        for (int col = 0; col < w + 2; ++col) {
            const uint8_t* want =
                picture[std::clamp(row - 1, 0, h - 1)][std::clamp(col - 1, 0, w - 1)];
            EXPECT_EQ(std::vector<uint8_t>(cell[row][col], cell[row][col] + 4),
                      std::vector<uint8_t>(want, want + 4))
                << "cell pixel " << col << "," << row;
        }
}

TEST_F(TextureTest, CacheReadsEachFileOnceAndKeepsTexturesSpritesStillShow) {
    for (int i = 0; i < 64; ++i)
        writeFile("pic" + std::to_string(i) + ".png", solidPng(4, 4, kRed));
    TextureCache& cache = runtime().textures();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 64; ++i) cache.get("pic" + std::to_string(i) + ".png");
    EXPECT_EQ(cache.fileReads(), 64);
    EXPECT_EQ(cache.size(), 64u);

    // A sprite of the outgoing scene keeps drawing its texture after removeAll.
    writeFile("big.png", solidPng(64, 64, kRed));
    auto scene = emptyScene();
    Ref<Sprite> s = Sprite::create(ctx(), "big.png");
    s->setPosition(100, 100);
    scene->addChild(s);
    Texture* texture = s->texture();
    Weak<Texture> watch(texture);
    cache.removeAll();
    EXPECT_EQ(cache.size(), 0u);
    ASSERT_TRUE(watch.alive());
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    // Gone once the sprite lets go; a new request loads the file again.
    runtime().stage.clear();
    scene.reset();
    s.reset();
    EXPECT_FALSE(watch.alive());
    cache.get("big.png");
    EXPECT_EQ(cache.fileReads(), 66);
}

TEST_F(TextureTest, OneFileUnderTwoNamesIsOneTexture) {
    writeFile("misc/shared.png", solidPng(4, 4, kRed));
    runtime().files.addSearchFolder("misc");
    TextureCache& cache = runtime().textures();
    // The first name is found through the search folder and the second directly below the root.
    // Both lead to the same file, so the cache has to match textures by the file found and not by
    // the name asked for.
    Texture* a = cache.get("shared.png");
    Texture* b = cache.get("misc/shared.png");
    EXPECT_EQ(a, b);
    EXPECT_EQ(cache.fileReads(), 1);
    EXPECT_EQ(a->size(), Size(4, 4));
}

// Pictures decoded ahead on the cache's thread: whether a picture is done,
// half way or not yet begun when its first frame comes, it is drawn whole.
TEST_F(TextureTest, PicturesDecodedAheadAreDrawnWholeHoweverFarTheDecodingGot) {
    TextureCache& cache = runtime().textures();
    cache.setDecodeAhead(true);
    // Large noisy pictures take the thread long enough that the first frame
    // meets some finished, one being decoded and some still queued; two small
    // ones go into an atlas page.
    struct Pic {
        std::string name;
        int side;
        Rgba centre;
    };
    std::vector<Pic> pics;
    for (int i = 0; i < 6; ++i)
        pics.push_back({"big" + std::to_string(i) + ".png", 600, Rgba{40 * i, 200, 30, 255}});
    pics.push_back({"small0.png", 32, Rgba{0, 0, 255, 255}});
    pics.push_back({"small1.png", 32, Rgba{255, 0, 255, 255}});
    for (const Pic& p : pics)
        writeFile(p.name, patternPng(p.side, p.side, [&](int x, int y) {
                      const int c = p.side / 2;
                      if (std::abs(x - c) < c / 2 && std::abs(y - c) < c / 2) return p.centre;
                      return Rgba{(x * 7 + y * 13) & 255, (x * y) & 255, (x ^ y) & 255, 255};
                  }));
    auto scene = emptyScene();
    std::vector<Ref<Sprite>> sprites;
    for (size_t i = 0; i < pics.size(); ++i) {
        Ref<Sprite> s = Sprite::create(ctx(), pics[i].name);
        s->setScale(16.0f / float(pics[i].side) * 2);  // 32 x 32 on screen
        s->setPosition(60 + float(i) * 100, 300);
        scene->addChild(s);
        sprites.push_back(s);
    }
    for (const Ref<Sprite>& s : sprites) EXPECT_FALSE(s->texture()->uploaded());
    show(scene);
    for (size_t i = 0; i < pics.size(); ++i)
        EXPECT_TRUE(near(pixelAt(60 + float(i) * 100, 300), pics[i].centre, 8))
            << pics[i].name << " " << str(pixelAt(60 + float(i) * 100, 300));
    EXPECT_EQ(renderer->lastDrawCalls(), 7);  // six own textures, one page
}

// A screen's pictures stay while its sprites show them and are gone once the
// scene that showed them is released.
TEST_F(TextureTest, LiveTexturesFallWhenTheScreenShowingThemIsGone) {
    TextureCache& cache = runtime().textures();
    cache.setDecodeAhead(true);
    auto screen = [&](const std::string& prefix, int n) {
        auto scene = emptyScene();
        for (int i = 0; i < n; ++i) {
            const std::string name = prefix + std::to_string(i) + ".png";
            writeFile(name, solidPng(200, 8, kRed));
            scene->addChild(Sprite::create(ctx(), name));
        }
        return scene;
    };
    runtime().stage.runFirst(screen("first", 5));
    runtime().frame(kDt);
    EXPECT_EQ(cache.liveTextures(), 5);
    // The next screen is built (the cache let go of the first's pictures) and
    // faded in; the first's pictures go with its scene.
    cache.removeAll();
    auto next = screen("second", 3);
    EXPECT_EQ(cache.liveTextures(), 8);
    ASSERT_TRUE(runtime().stage.replace(next, 0.5));
    for (int i = 0; i < 30 && cache.liveTextures() > 3; ++i) runtime().frame(kDt);
    EXPECT_EQ(cache.liveTextures(), 3);
    EXPECT_EQ(cache.size(), 3u);
}

}  // namespace

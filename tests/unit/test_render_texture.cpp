// Picture loading and the texture cache: bad files, sharing, lifetime.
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

TEST_F(TextureTest, CacheReadsEachFileOnceAndKeepsTexturesSpritesStillShow) {
    for (int i = 0; i < 64; ++i) writeFile("pic" + std::to_string(i) + ".png", solidPng(4, 4, kRed));
    TextureCache& cache = runtime().textures();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 64; ++i) cache.get("pic" + std::to_string(i) + ".png");
    // The two rounds make 128 requests, and the second is answered from the cache.
    EXPECT_EQ(cache.fileReads(), 64);
    EXPECT_EQ(cache.size(), 64u);

    // A sprite of the outgoing scene keeps drawing its texture after removeAll.
    writeFile("big.png", solidPng(64, 64, kRed));
    auto scene = emptyScene();
    Ref<Sprite> s = Sprite::create(ctx(), "big.png");
    s->setPosition(100, 100);
    scene->addChild(s);
    Texture* texture = s->texture();
    // The weak reference does not keep the texture alive, so it shows whether the sprite does
    // after the cache has dropped its own hold.
    Weak<Texture> watch(texture);
    cache.removeAll();
    EXPECT_EQ(cache.size(), 0u);
    ASSERT_TRUE(watch.alive());
    show(scene);
    EXPECT_TRUE(near(pixelAt(100, 100), kRed));
    // Gone once the sprite lets go; a new request loads the file again.
    runtime().stage.clear();
    // The stage, this handle and the sprite's own handle all have to go. While one remains, the
    // sprite lives and holds the texture.
    scene.reset();
    s.reset();
    EXPECT_FALSE(watch.alive());
    cache.get("big.png");
    // 64 small pictures, big.png once for the sprite and once more after the texture was gone.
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

}  // namespace

// Particle files and emitters.
#include "engine/content/particle_file.h"
#include "engine/scene/particle_emitter.h"
#include "render_test_support.h"

using namespace engine;
using namespace render_test;

namespace {

// Checks particle configs in two stages: parsing JSON text into a config, with its clamps and
// refusals, then running emitters built from such files. The emitter tests put a node in the
// running scene, step it frame by frame and count live particles. Those counts can be exact
// because the rates give a whole number of particles per step, such as one at 30 per second. The
// last test also draws a frame and reads its pixels back.
TEST(ParticleFileTest, ReadsEveryMember) {
    auto c = parseParticleConfig(R"({ "format": 1, "texture": "particles/spark.png",
        "maxParticles": 100, "emissionRate": 40, "duration": 0.5, "life": 1.0, "lifeVar": 0.3,
        "speed": 120, "speedVar": 40, "angle": 90, "angleVar": 180, "gravity": [0, -200],
        "positionVar": [10, 10], "startSize": 24, "startSizeVar": 8, "endSize": 4,
        "endSizeVar": 2, "startColor": [255, 220, 80, 255], "startColorVar": [0, 0, 0, 0],
        "endColor": [255, 80, 40, 0], "endColorVar": [0, 0, 0, 0], "blend": "additive" })");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->texture, "particles/spark.png");
    EXPECT_EQ(c->maxParticles, 100);
    EXPECT_FLOAT_EQ(c->emissionRate, 40);
    EXPECT_FLOAT_EQ(c->duration, 0.5f);
    EXPECT_EQ(c->gravity, Vec2(0, -200));
    EXPECT_FLOAT_EQ(c->endSize, 4);
    EXPECT_FLOAT_EQ(c->startColor.g, 220);
    EXPECT_FLOAT_EQ(c->endColor.a, 0);
    EXPECT_TRUE(c->additive);
}

// Numbers out of range do not refuse the file, they are pulled to the nearest accepted value. The
// colour here has only three components and still parses.
TEST(ParticleFileTest, AbsurdValuesAreClamped) {
    auto c = parseParticleConfig(R"({ "maxParticles": 1000000000, "emissionRate": 1e30,
        "life": -3, "duration": -7, "startSize": -5, "startColor": [999, -1, 20] })");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->maxParticles, kMaxParticlesPerEmitter);
    EXPECT_LE(c->emissionRate, 100000);
    EXPECT_FLOAT_EQ(c->life, 0);
    EXPECT_FLOAT_EQ(c->duration, -1);
    EXPECT_FLOAT_EQ(c->startSize, 0);
    EXPECT_FLOAT_EQ(c->startColor.r, 255);
    EXPECT_FLOAT_EQ(c->startColor.g, 0);
    // A negative particle limit becomes 0.
    EXPECT_EQ(parseParticleConfig(R"({"maxParticles": -4})")->maxParticles, 0);
    // Without a rate the emitter stays full: max / life.
    EXPECT_FLOAT_EQ(parseParticleConfig(R"({"maxParticles": 50, "life": 2})")->emissionRate, 25);
}

TEST(ParticleFileTest, MalformedFilesAreRefusedWithAReason) {
    // Besides broken syntax and a wrong type at the root, this refuses wrongly typed members, an
    // array that is too short and a key given twice.
    for (const char* text : {"", "{", "[1, 2]", "\"text\"", R"({"life": "long"})",
                             R"({"gravity": [1]})", R"({"startColor": [1, "x", 3]})",
                             R"({"texture": 5})", R"({"life": 1, "life": 2})"}) {
        // Declared inside the loop, so a reason left by an earlier text cannot satisfy the check
        // for this one.
        std::string error;
        EXPECT_FALSE(parseParticleConfig(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

class EmitterTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        // White, so the colour on screen comes from the particle colours alone.
        writeFile("dot.png", solidPng(8, 8, Rgba{255, 255, 255, 255}));
        scene = emptyScene();
        // The scene has to be on the stage before frames are stepped, or emitters added to it
        // would not be advanced.
        runtime().stage.runFirst(scene);
    }
    // Every call overwrites the same e.plist, so a later call changes the file under emitters that
    // already exist. The scene holds the emitter as well as the caller.
    Ref<ParticleEmitter> emitter(const std::string& json, Vec2 pos = {480, 320}) {
        writeFile("e.plist", json);
        auto e = ParticleEmitter::create(ctx(), "e.plist");
        e->setPosition(pos);
        scene->addChild(e);
        return e;
    }
    // Advances time without asking for a drawing; a test that reads pixels calls drawNow itself.
    static void frames(int n) {
        for (int i = 0; i < n; ++i) runtime().frame(kDt);
    }
    Ref<Scene> scene;
};

TEST_F(EmitterTest, EmitsAtItsRateForItsDurationThenLetsParticlesDie) {
    auto e = emitter(R"({"maxParticles": 100, "emissionRate": 30, "duration": 1, "life": 0.5})");
    frames(10);
    EXPECT_EQ(e->particleCount(), 10);
    EXPECT_TRUE(e->active());
    // With a life of 0.5 s, particles born in the last half second before this point, up to the
    // end of emission at 1 s, are still counted.
    frames(25);  // 35 frames: emitting ended at 1 s; the last ones are still alive
    EXPECT_FALSE(e->active());
    EXPECT_GT(e->particleCount(), 0);
    // Now at 55 frames, about 1.8 s: even a particle born at 1 s was dead by 1.5 s.
    frames(20);
    EXPECT_EQ(e->particleCount(), 0);
}

TEST_F(EmitterTest, StopKeepsLiveParticlesRestartBeginsAgain) {
    auto e = emitter(R"({"maxParticles": 100, "emissionRate": 30, "life": 2})");
    frames(15);
    int live = e->particleCount();
    e->stop();
    // Only 20 frames, about 0.67 s, have passed and a life is 2 s, so no particle can have died of
    // age. The count would change only if stop dropped particles or let new ones in.
    frames(5);
    EXPECT_EQ(e->particleCount(), live);
    e->restart();
    // Checked before another frame: restart itself drops the live particles.
    EXPECT_EQ(e->particleCount(), 0);
    frames(3);
    EXPECT_EQ(e->particleCount(), 3);
    // Stopped before it enters a scene, an emitter stays quiet.
    auto quiet = emitter(R"({"emissionRate": 30})");
    quiet->stop();
    frames(5);
    EXPECT_EQ(quiet->particleCount(), 0);
}

TEST_F(EmitterTest, AFileMadeAgainIsReadAgainAndParsedWhenItChanged) {
    const char* slow = R"({"maxParticles": 100, "emissionRate": 30, "life": 2})";
    auto a = emitter(slow);
    auto b = emitter(slow);
    auto c = emitter(R"({"maxParticles": 100, "emissionRate": 60, "life": 2})");
    // Spoils the file between two good versions, to show that neither an old config nor the
    // failure is carried over to the next emitter.
    writeFile("e.plist", "{ broken");
    auto d = ParticleEmitter::create(ctx(), "e.plist");
    scene->addChild(d);
    auto e = emitter(slow);
    // All five emitters exist before the first step, so each has run the same 3 frames: 3
    // particles at rate 30 and 6 at rate 60.
    frames(3);
    EXPECT_EQ(a->particleCount(), 3);
    EXPECT_EQ(b->particleCount(), 3);
    EXPECT_EQ(c->particleCount(), 6);
    EXPECT_EQ(d->particleCount(), 0);
    EXPECT_TRUE(loggedContaining("particle file malformed: e.plist"));
    EXPECT_EQ(e->particleCount(), 3);
}

TEST_F(EmitterTest, ABillionParticlesAreCapped) {
    // The life of 100 s keeps any particle from dying during the test, so the limit alone holds
    // the count down.
    auto e = emitter(R"({"maxParticles": 1000000000, "emissionRate": 1000000000, "life": 100})");
    frames(3);
    EXPECT_EQ(e->particleCount(), kMaxParticlesPerEmitter);
}

TEST_F(EmitterTest, MissingOrMalformedFilesGiveAnEmitterThatEmitsNothing) {
    auto missing = ParticleEmitter::create(ctx(), "absent.plist");
    scene->addChild(missing);
    writeFile("bad.plist", "{ not json");
    auto bad = ParticleEmitter::create(ctx(), "bad.plist");
    scene->addChild(bad);
    frames(5);
    EXPECT_EQ(missing->particleCount(), 0);
    EXPECT_EQ(bad->particleCount(), 0);
    // An absent file is reported as missing; a malformed one was found, so it gets only a log
    // line.
    EXPECT_TRUE(missingFile("absent.plist"));
    EXPECT_FALSE(missingFile("bad.plist"));
    EXPECT_TRUE(loggedContaining("particle file malformed: bad.plist"));
    bad->restart();
    frames(2);
    EXPECT_EQ(bad->particleCount(), 0);
}

TEST_F(EmitterTest, ParticlesAreDrawnInDesignSpaceInOneBatch) {
    // Inside a moved parent: particles start at the emitter's world position.
    auto parent = Node::create(ctx());
    parent->setPosition(100, 50);
    scene->addChild(parent);
    // Rate 300 over 5 frames of 1/30 s gives exactly the 50 allowed. With speed 0 and equal start
    // and end values they all lie still as one green 20 px square.
    writeFile("e.plist", R"({"texture": "dot.png", "maxParticles": 50, "emissionRate": 300,
        "life": 10, "speed": 0, "startSize": 20, "endSize": 20,
        "startColor": [0, 255, 0, 255], "endColor": [0, 255, 0, 255]})");
    auto e = ParticleEmitter::create(ctx(), "e.plist");
    e->setPosition(200, 200);
    parent->addChild(e);
    frames(5);
    EXPECT_EQ(e->particleCount(), 50);
    runtime().drawNow();
    EXPECT_EQ(renderer->lastDrawCalls(), 1);
    EXPECT_TRUE(near(pixelAt(300, 250), Rgba{0, 255, 0, 255})) << str(pixelAt(300, 250));
    // This is the emitter's position without its parent's offset; black here shows that the
    // particles were moved to (300, 250).
    EXPECT_TRUE(near(pixelAt(200, 200), Rgba{0, 0, 0, 255}));
    EXPECT_EQ(e->textureFile(), "dot.png");
}

}  // namespace

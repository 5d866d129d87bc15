// Two engines in one process, side by side: each has its own files, textures,
// scene-file cache, scheduler, timelines, frame clock, audio and GL context, and
// draws and plays its own scene without seeing the other's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/actions/action.h"
#include "engine/content/scene_file.h"
#include "engine/render/texture.h"
#include "engine/scene/sprite.h"
#include "engine/services/audio.h"
#include "render_test_support.h"

using engine::Ref;
using render_test::Rgba;

namespace {

constexpr double kDt = 1.0 / 30;

// A root "Card" whose child "box" moves from x 0 to 100 over frames 0 .. 20
// of animation "go"; `name` tells the two engines' copies apart.
std::string cardFile(const std::string& name) {
    return R"({"root": {"name": ")" + name + R"(", "type": "node", "children": [
        {"name": "box", "type": "node"}]},
      "timeline": {"fps": 30, "animations": [{"name": "go", "start": 0, "end": 20}],
        "tracks": [{"node": "box", "property": "position",
                    "keys": [{"frame": 0, "value": [0, 0]}, {"frame": 20, "value": [100, 0]}]}]}})";
}

// Whether the engine's mix has any sound in its next tenth of a second.
bool heard(engine::Runtime& rt) {
    std::vector<int16_t> pcm(engine::kMixRate / 10);
    rt.audio.mixer().render(pcm.data(), int(pcm.size()));
    for (int16_t v : pcm)
        if (v != 0) return true;
    return false;
}

// One engine: its runtime, a GL context of its own screen size, a renderer made
// in that context, and a resource folder where "pic.png" has its own colour.
struct Engine {
    Engine(const std::string& tag, int w, int h, Rgba colour, bool withSound)
        : gl(render_test::context(w, h)) {
        root = std::filesystem::temp_directory_path() /
               ("mp_two_engines_" + std::to_string(::getpid()) + "_" + tag);
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "writable");
        write("pic.png", render_test::solidPng(8, 8, colour));
        write("Card.csb", cardFile(tag + "Card"));
        if (withSound) {
            std::filesystem::create_directories(root / "sounds");
            std::filesystem::copy_file(MP_CONTENT_DIR "/sounds/selection.mp3",
                                       root / "sounds/tune.mp3");
        }
        rt.files.setResourceRoot(root.string());
        rt.files.setWritableFolder((root / "writable").string());
        rt.view.setScreenSize({float(w), float(h)});
        if (gl) {
            gl->makeCurrent();
            renderer = engine::createGlesRenderer();
            rt.context().setRenderer(renderer.get());
        }
    }
    ~Engine() {
        if (gl) gl->makeCurrent();
        rt.teardown();
        rt.context().setRenderer(nullptr);
        renderer.reset();
        std::filesystem::remove_all(root);
    }

    void write(const std::string& name, const std::string& bytes) {
        render_test::writeUnder(root, name, bytes);
    }

    // A scene whose background sprite covers the design area, and the card of
    // the scene file with its timeline.
    void build() {
        engine::Context& ctx = rt.context();
        scene = engine::Scene::create(ctx);
        background = engine::Sprite::create(ctx, "pic.png");
        background->setScale(960.0f / 8, 640.0f / 8);
        background->setPosition(480, 320);
        scene->addChild(background);
        card = engine::loadSceneFile(ctx, "Card.csb");
        scene->addChild(card);
        timeline = engine::loadTimeline(ctx, "Card.csb");
        timeline->runOn(card);
        rt.stage.runFirst(scene);
    }

    void frames(int n) {
        if (gl) gl->makeCurrent();
        for (int i = 0; i < n; ++i) rt.frame(kDt);
    }
    Rgba centrePixel() {
        gl->makeCurrent();
        rt.drawNow();
        engine::Size s = rt.view.screenSize();
        uint8_t p[4] = {0, 0, 0, 0};
        glReadPixels(int(s.width) / 2, int(s.height) / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }
    float boxX() const { return card->findChild("box")->position().x; }

    GlContext* gl;
    std::filesystem::path root;
    engine::Runtime rt;
    std::unique_ptr<engine::Renderer> renderer;
    Ref<engine::Scene> scene;
    Ref<engine::Sprite> background;
    Ref<engine::Node> card;
    Ref<engine::Timeline> timeline;
};

class TwoEngines : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogEcho(false);
        // Neither engine is the application's runtime.
        engine::destroyRuntime();
        a = std::make_unique<Engine>("A", 960, 640, Rgba{255, 0, 0, 255}, true);
        b = std::make_unique<Engine>("B", 480, 320, Rgba{0, 0, 255, 255}, false);
        ASSERT_NE(a->gl, nullptr) << "no headless GL";
        ASSERT_NE(b->gl, nullptr) << "no headless GL";
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            if (e.ev == "missing") missing.push_back(fieldOf(e, "name"));
        });
        a->build();
        b->build();
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        a.reset();
        b.reset();
        EXPECT_FALSE(engine::hasRuntime());
        engine::setLogEcho(true);
    }
    static std::string fieldOf(const engine::trace::Event& e, const std::string& key) {
        for (const auto& f : e.fields)
            if (f.key == key)
                if (auto* s = std::get_if<std::string>(&f.value)) return *s;
        return {};
    }

    std::unique_ptr<Engine> a, b;
    std::vector<std::string> missing;
};

}  // namespace

TEST_F(TwoEngines, EachDrawsItsOwnPicturesIntoItsOwnContext) {
    EXPECT_NE(a->background->texture(), b->background->texture());
    EXPECT_EQ(a->rt.textures().get("pic.png"), a->background->texture());
    EXPECT_EQ(b->rt.textures().get("pic.png"), b->background->texture());
    a->frames(1);
    b->frames(1);
    EXPECT_TRUE(render_test::near(a->centrePixel(), Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(render_test::near(b->centrePixel(), Rgba{0, 0, 255, 255}));
    // Drawing one again leaves the other's frame buffer as it was.
    a->centrePixel();
    EXPECT_TRUE(render_test::near(b->centrePixel(), Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(missing.empty());
}

TEST_F(TwoEngines, ScheduledWorkTimelinesAndClocksAdvanceOnlyWithTheirOwnFrames) {
    int aCalls = 0;
    a->background->runAction(
        engine::act::sequence({engine::act::wait(0.1), engine::act::call([&] { ++aCalls; })}));
    b->background->runAction(engine::act::moveBy(1.0, {30, 0}));
    a->timeline->play("go", false);

    a->frames(6);
    EXPECT_EQ(aCalls, 1);
    EXPECT_GT(a->boxX(), 0);
    EXPECT_EQ(b->boxX(), 0);
    EXPECT_EQ(b->background->position().x, 480);  // B has run no frame
    EXPECT_EQ(a->rt.context().frameNumber(), 6);
    EXPECT_EQ(b->rt.context().frameNumber(), 0);

    float aBox = a->boxX();
    b->frames(10);
    EXPECT_GT(b->background->position().x, 480);
    EXPECT_EQ(a->boxX(), aBox);  // A's timeline waits for A's frames
    EXPECT_EQ(b->boxX(), 0);     // B's copy was never played
    EXPECT_EQ(aCalls, 1);
    EXPECT_EQ(a->rt.context().frameNumber(), 6);
    EXPECT_EQ(b->rt.context().frameNumber(), 10);
}

TEST_F(TwoEngines, SoundsAndSceneFilesComeFromEachEnginesOwnFolders) {
    // The same names, looked up in each engine's own folder.
    EXPECT_EQ(a->card->name(), "ACard");
    EXPECT_EQ(b->card->name(), "BCard");
    EXPECT_EQ(engine::loadSceneFile(b->rt.context(), "Card.csb")->name(), "BCard");

    a->rt.audio.playMusic("sounds/tune.mp3", true);
    unsigned first = a->rt.audio.playEffect("sounds/tune.mp3", false, 1, 0, 1);
    unsigned onB = b->rt.audio.playEffect("sounds/tune.mp3", false, 1, 0, 1);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(onB, 1u);  // effect ids count per engine
    EXPECT_TRUE(a->rt.audio.isMusicPlaying());
    EXPECT_FALSE(b->rt.audio.isMusicPlaying());
    EXPECT_TRUE(heard(a->rt));
    EXPECT_FALSE(heard(b->rt));  // B ships no such sound
    EXPECT_EQ(missing, std::vector<std::string>{"sounds/tune.mp3"});
}

TEST_F(TwoEngines, TearingOneDownLeavesTheOtherRunning) {
    b->background->runAction(engine::act::moveBy(1.0, {30, 0}));
    a.reset();
    b->frames(3);
    EXPECT_GT(b->background->position().x, 480);
    EXPECT_TRUE(render_test::near(b->centrePixel(), Rgba{0, 0, 255, 255}));
    EXPECT_EQ(b->rt.textures().size(), 1u);
}

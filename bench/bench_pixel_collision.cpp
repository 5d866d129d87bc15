// Cost of one PixelCollision point test and one two-sprite test (each an
// off-screen draw and a pixel read-back), headless on llvmpipe.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "desktop/gl_context.h"
#include "engine/base/log.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer_gles.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"
#include "game/framework/pixel_collision.h"

using namespace engine;

namespace {

std::filesystem::path gRoot;

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

struct World {
    std::unique_ptr<Renderer> renderer = createGlesRenderer();
    Ref<Scene> scene = Scene::create(engine::runtime().context());
    Ref<Sprite> a, b;
    World() {
        createRuntime();
        runtime().files.setResourceRoot(gRoot.string());
        runtime().context().setRenderer(renderer.get());
        a = Sprite::create(engine::runtime().context(), "disc.png");
        b = Sprite::create(engine::runtime().context(), "disc.png");
        a->setPosition(400, 300);
        b->setPosition(440, 320);
        scene->addChild(a);
        scene->addChild(b);
        runtime().stage.runFirst(scene);
    }
    // The body runs before the members are destroyed, so the references are dropped here; left to
    // the members, the sprites and the scene would outlive the runtime. The renderer is freed
    // after the body, once the runtime that borrowed it is gone.
    ~World() {
        a.reset();
        b.reset();
        scene.reset();
        runtime().teardown();
        destroyRuntime();
    }
};

// The point is sprite a's own position. The counter keeps the last result, which tells whether the
// timed calls were hits or misses.
void BM_PointTest(benchmark::State& state) {
    World w;
    PixelCollision* pc = PixelCollision::getInstance(engine::runtime().context());
    bool hit = false;
    for (auto _ : state) benchmark::DoNotOptimize(hit = pc->collidesWithPoint(w.a, {400, 300}));
    state.counters["hit"] = hit;
}

// The discs stand 40 apart in x and 20 in y, about 45 between centres. Each has a radius of 60
// picture pixels, so at natural size their opaque parts overlap.
void BM_SpriteTest(benchmark::State& state) {
    World w;
    PixelCollision* pc = PixelCollision::getInstance(engine::runtime().context());
    bool hit = false;
    for (auto _ : state) benchmark::DoNotOptimize(hit = pc->collidesWithSprite(w.a, w.b));
    state.counters["hit"] = hit;
}

}  // namespace

BENCHMARK(BM_PointTest)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpriteTest)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    setenv("LP_NUM_THREADS", "2", 1);
    setLogEcho(false);
    // Lives to the end of main, so the context outlasts the renderer of each World.
    auto gl = createHeadlessGl(960, 640);
    if (!gl) return 1;
    gRoot = std::filesystem::temp_directory_path() / ("mp_bench_pc_" + std::to_string(getpid()));
    // A 128 x 128 white disc, and the shipped shader files.
    std::vector<uint8_t> px(128 * 128 * 4);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            // Radius 60 around (64, 64), edge excluded: in row 64, x = 5 gives 59 * 59 = 3481 and
            // is inside, x = 4 gives 3600 and is outside.
            bool in = (x - 64) * (x - 64) + (y - 64) * (y - 64) < 60 * 60;
            uint8_t* p = px.data() + (y * 128 + x) * 4;
            p[0] = p[1] = p[2] = 255;
            // The corners are white too; alpha alone separates the disc from its surroundings.
            p[3] = in ? 255 : 0;
        }
    std::string png;
    encodePng(px.data(), 128, 128, png);
    writeBytes(gRoot / "disc.png", png);
    // copy_file does not create folders, so the target folder has to exist first.
    std::filesystem::create_directories(gRoot / "shader");
    for (const char* f : {"shader/SolidColorShader.vsh", "shader/SolidColorShader.fsh"})
        std::filesystem::copy_file(std::filesystem::path(MP_CONTENT_DIR) / f, gRoot / f);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gRoot);
    return 0;
}

// Renderer pieces apart from the table (bench_table compares the node tree with
// the raw loop): a static scene's CPU cost before GL, and the texture cache.
#include <GLES2/gl2.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "bench/render_scene.h"
#include "desktop/gl_context.h"
#include "engine/base/log.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_gles.h"
#include "engine/render/texture.h"
#include "engine/runtime.h"
#include "engine/scene/draw_walk.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace engine;

namespace {

using benchsupport::median;
using benchsupport::threadCpu;
using renderscene::kHeight;
using renderscene::kWidth;
constexpr int kWarmup = 10, kFrames = 100;

std::filesystem::path gRoot;
std::unique_ptr<GlContext> gGl;

// Starts a runtime that borrows the renderer, which may be null when nothing is drawn. The caller
// ends it with teardown and destroyRuntime, and keeps the renderer alive until then.
void freshRuntime(Renderer* renderer) {
    createRuntime();
    runtime().files.setResourceRoot(gRoot.string());
    runtime().view.setScreenSize({float(kWidth), float(kHeight)});
    runtime().context().setRenderer(renderer);
}

// --- 2,000 static sprites: CPU spent before any GL call ---------------------------

void BM_StaticScene2000(benchmark::State& state) {
    auto renderer = createGlesRenderer();
    freshRuntime(renderer.get());
    Ref<Scene> scene = Scene::create(engine::runtime().context());
    // The fixed seed gives the same number sequence in each run, so timings stay comparable.
    std::mt19937 rng(3);
    for (int q = 0; q < 2000; ++q) {
        // Pictures are cells of a 4 x 4 grid: q = 22 gives pic 6, column 2 and row 1, so the
        // rectangle starts at (128, 64).
        int pic = q % 16;
        Ref<Sprite> s = Sprite::create(engine::runtime().context(), "atlas.png",
                                       Rect(float(pic % 4) * 64, float(pic / 4) * 64, 64, 64));
        s->setScale(0.5f);
        s->setPosition(float(rng() % kWidth), float(rng() % kHeight));
        scene->addChild(s);
    }
    runtime().stage.runFirst(scene);
    // These draws keep first-use costs, such as texture uploads, out of the samples.
    for (int i = 0; i < kWarmup; ++i)
        engine::drawStage(*renderer, engine::runtime().stage, engine::runtime().view);
    std::vector<double> build, cpu;
    for (auto _ : state) {
        // Thread CPU leaves out waiting and the work of the driver's own threads; the sample
        // covers the calling thread's share of the draw and of glFinish.
        double c0 = threadCpu();
        engine::drawStage(*renderer, engine::runtime().stage, engine::runtime().view);
        glFinish();
        cpu.push_back(threadCpu() - c0);
        build.push_back(renderer->lastBuildSeconds());
    }
    state.counters["build_cpu_ms"] = median(build) * 1e3;
    state.counters["cpu_ms"] = median(cpu) * 1e3;
    state.counters["draw_calls"] = renderer->lastDrawCalls();
    // The scene goes before its runtime; the renderer, a local declared first, is destroyed only
    // on return, after the runtime.
    scene.reset();
    runtime().teardown();
    destroyRuntime();
}

// --- texture cache: 64 pictures loaded twice ------------------------------------

void BM_TextureCacheTwice(benchmark::State& state) {
    // Distinct names make 64 separate cache entries from one picture. The existence check matters
    // when the function is entered again, since copy_file fails if the target exists.
    for (int i = 0; i < 64; ++i) {
        std::filesystem::path p = gRoot / ("cache" + std::to_string(i) + ".png");
        if (!std::filesystem::exists(p)) std::filesystem::copy_file(gRoot / "pic0.png", p);
    }
    int reads = 0;
    for (auto _ : state) {
        freshRuntime(nullptr);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 64; ++i)
                runtime().textures().get("cache" + std::to_string(i) + ".png");
        // Read before teardown, as the count belongs to this runtime. With one read per picture
        // loaded, 64 means the second round came from the cache and 128 that nothing was reused.
        reads = runtime().textures().fileReads();
        runtime().teardown();
        destroyRuntime();
    }
    state.counters["file_reads"] = reads;
}

}  // namespace

BENCHMARK(BM_StaticScene2000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureCacheTwice)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // llvmpipe reads its thread count when the context is made.
    setenv("LP_NUM_THREADS", "2", 1);
    setLogEcho(false);
    gGl = createHeadlessGl(kWidth, kHeight);
    if (!gGl) return 1;
    gRoot =
        std::filesystem::temp_directory_path() / ("mp_bench_render_" + std::to_string(getpid()));
    // Has to run before the benchmarks, which open atlas.png and pic0.png under this root.
    renderscene::makeContent(gRoot);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gRoot);
    return 0;
}

// The levels' playthrough scripts run headless:
// - BM_LevelPlaythrough: the whole host (journal, off-screen GL), wall time
//   against the virtual time the script covers (speedup = virtual / wall), with
//   and without drawing every frame, and the process's peak resident memory.
// - BM_LevelFrameCost: the same script on a bare runtime without GL, timing the
//   CPU of every frame; the busiest frame is reported, and frames that build a
//   scene are reported apart.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "desktop/host.h"
#include "desktop/java_side_sim.h"
#include "desktop/script_runner.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/services/http.h"
#include "game/app/app_delegate.h"
#include "game/bridge/java_side.h"

namespace {

using namespace benchsupport;

constexpr const char* kStart = "GamePlaySceneSelection";

void BM_LevelPlaythrough(benchmark::State& state) {
    const int level = int(state.range(0));
    const std::string script = levelScript(level);
    if (script.empty()) {
        state.SkipWithError("no playthrough script");
        return;
    }
    HostOptions o;
    o.headless = true;
    o.quiet = true;
    o.offline = true;
    o.javaSide = "none";
    o.drawEveryFrame = state.range(1) != 0;
    o.startScreen = kStart;
    o.scriptFile = scriptsDir() + "bench.txt";
    double wall = 0, virtualSeconds = 0;
    for (auto _ : state) {
        o.writable = tempFolder();
        auto t0 = std::chrono::steady_clock::now();
        RunResult result = runScript(script, o);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (result.status != 0) {
            state.SkipWithError(result.error.c_str());
            return;
        }
        virtualSeconds += double(lastFrame(result.journal)) * kFrameSeconds;
        std::filesystem::remove_all(o.writable);
    }
    state.counters["virtual_s"] = virtualSeconds / double(state.iterations());
    state.counters["speedup"] = wall > 0 ? virtualSeconds / wall : 0;
    state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_LevelPlaythrough)
    ->ArgsProduct({{1, 2, 3}, {0, 1}})
    ->ArgNames({"level", "draw_every_frame"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_LevelFrameCost(benchmark::State& state) {
    const int level = int(state.range(0));
    const std::string script = levelScript(level);
    if (script.empty()) {
        state.SkipWithError("no playthrough script");
        return;
    }
    double busiest = 0, busiestScene = 0, total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        TimedTarget target;
        std::string error;
        if (!timeFramesOnBareRuntime(script, target, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        busiest = std::max(busiest, target.busiestFrame);
        busiestScene = std::max(busiestScene, target.busiestSceneFrame);
        total += target.total;
        frames += target.frames;
    }
    state.counters["busiest_frame_ms"] = busiest * 1e3;
    state.counters["busiest_scene_build_frame_ms"] = busiestScene * 1e3;
    state.counters["mean_frame_us"] = frames ? total / double(frames) * 1e6 : 0;
}
BENCHMARK(BM_LevelFrameCost)
    ->DenseRange(1, 3)
    ->ArgName("level")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

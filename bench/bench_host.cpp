// The headless host with nothing to draw: launch, the first-start scene, and 60
// virtual seconds of frames. Reports how many times faster than real time it runs.
#include <benchmark/benchmark.h>

#include <chrono>

#include "desktop/host.h"

namespace {

constexpr double kVirtualSeconds = 60;

void BM_HeadlessSixtySeconds(benchmark::State& state) {
    double wall = 0;
    int runs = 0;
    for (auto _ : state) {
        HostOptions options;
        options.offline = true;  // measure the host, not the network
        auto start = std::chrono::steady_clock::now();
        RunResult r = runScript("wait 60\n", options);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
        if (r.status != 0) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.journal.size());
    }
    state.counters["times_real_time"] = kVirtualSeconds * runs / wall;
    state.counters["frames_per_s"] = kVirtualSeconds * 30 * runs / wall;
}
BENCHMARK(BM_HeadlessSixtySeconds)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();

// 10,000 settings writes, each persisted atomically (temporary file, fsync,
// rename): time per write and the size of the store file.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/base/log.h"
#include "engine/services/settings.h"

namespace {

void BM_SettingsAtomicWrites(benchmark::State& state) {
    char pattern[] = "/tmp/mp_bench_settings_XXXXXX";
    std::string dir = mkdtemp(pattern);
    std::string path = dir + "/settings.json";
    engine::setLogEcho(false);
    engine::Settings settings;
    settings.open(path);
    // A store the size of the game's: the launch keys plus two rule texts.
    for (int i = 0; i < 24; ++i) settings.setString("key" + std::to_string(i), "NULL");
    settings.setString("rulesMetaResponce", std::string(300, 'r'));
    settings.setString("rulesExitMetaResponce", std::string(200, 'e'));
    int n = 0;
    for (auto _ : state) {
        switch (n % 3) {
            case 0:
                settings.setBool("touchState", n % 2 == 0);
                break;
            case 1:
                settings.setInt("adData", n);
                break;
            default:
                settings.setString("newImagePath", dir + "/newImage.png");
                break;
        }
        ++n;
    }
    struct stat st {};
    ::stat(path.c_str(), &st);
    state.counters["file_bytes"] = double(st.st_size);
    state.counters["saved"] = settings.lastSaveOk() ? 1 : 0;
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SettingsAtomicWrites)->Unit(benchmark::kMicrosecond)->Iterations(10000);

}  // namespace

BENCHMARK_MAIN();

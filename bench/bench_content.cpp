// Scene-file loading and timeline stepping. Goals (release build): loading the
// largest generated scene file and a synthetic one of 1,000 nodes and 300
// tracks within 5 ms each, parse and node tree with a warm texture cache; a
// frame of a 300-track timeline within 0.1 ms. Picture decoding is measured
// apart, since textures decode when first drawn, not when a file loads.
// The JSON parse alone of the same two files is measured with our reader and
// with three libraries, the figures that decide which one reads scene files.
#include <benchmark/benchmark.h>
#include <jansson.h>
#include <rapidjson/document.h>
#include <simdjson.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/log.h"
#include "engine/content/json_reader.h"
#include "engine/content/scene_file.h"
#include "engine/content/timeline.h"
#include "engine/render/png_image.h"
#include "engine/render/texture.h"
#include "engine/runtime.h"

namespace fs = std::filesystem;

namespace {

const char* const kFolders[] = {"Armatures", "misc", "scenes", "sounds", "starsPop", "promotion"};

// Starts from a fresh runtime, so caches from an earlier benchmark do not carry over. Pair it with
// stopRuntime.
void startRuntime(const std::string& root) {
    engine::setLogEcho(false);
    engine::createRuntime();
    engine::runtime().files.setResourceRoot(root);
    for (const char* f : kFolders) engine::runtime().files.addSearchFolder(f);
}

// Callers must drop their nodes and timelines first, since those belong to the runtime destroyed
// here.
void stopRuntime() {
    engine::runtime().teardown();
    engine::destroyRuntime();
}

// Returns the path relative to the content folder, which is the form the loaders take once that
// folder is the resource root. The strict comparison keeps the first of equally large files and
// passes over empty ones; with no match the result is "" and 0 bytes.
std::string largest(const std::string& extension, size_t* bytes) {
    std::string best;
    *bytes = 0;
    for (const auto& e : fs::recursive_directory_iterator(MP_CONTENT_DIR))
        if (e.path().extension() == extension && e.file_size() > *bytes) {
            *bytes = e.file_size();
            best = fs::relative(e.path(), MP_CONTENT_DIR).generic_string();
        }
    return best;
}

// 1,000 sprites in groups of ten under a root, and 300 tracks over them.
std::string syntheticScene() {
    std::ostringstream s;
    s << R"({"format": 1, "root": {"name": "Root", "type": "node", "size": [960, 640], "children": [)";
    const char* pictures[] = {"home.png", "next.png", "camera.png", "soundOn.png"};
    // 100 groups of nine sprites: with the groups and the root that makes 900 + 100 + 1 = 1,001
    // nodes.
    for (int g = 0; g < 100; ++g) {
        s << (g ? "," : "") << R"({"name": "group)" << g << R"(", "type": "node", "children": [)";
        for (int i = 0; i < 9; ++i) {
            // Gives the sprites unique numbers from 0 to 899 (group 99, sprite 8 is 99 * 9 + 8 =
            // 899), which the tracks below use to name their nodes.
            int n = g * 9 + i;
            s << (i ? "," : "") << R"({"name": "n)" << n << R"(", "type": "sprite", "picture": ")"
              << pictures[n % 4] << R"(", "position": [)" << n % 960 << ", " << n % 640
              << R"(], "scale": 1.0, "rotation": 0, "opacity": 255, "z": )" << n % 3 << "}";
        }
        s << "]}";
    }
    s << R"(]}, "timeline": {"fps": 60, "animations": [{"name": "all", "start": 0, "end": 120}], "tracks": [)";
    const char* props[] = {"position", "scale", "rotation", "opacity"};
    for (int t = 0; t < 300; ++t) {
        // The four properties take turns, so 300 tracks give 75 of each.
        int prop = t % 4;
        // Value of key k, in the shape its property needs: a pair for position and scale, one
        // number for rotation and opacity. Keys 0, 1 and 2 give positions [0, 0], [10, 5], [20,
        // 10], scales of 1, 1.1 and 1.2 across, and 0, 40, 80 for the other two.
        auto v = [&](int k) -> std::string {
            if (prop == 0) return "[" + std::to_string(k * 10) + ", " + std::to_string(k * 5) + "]";
            if (prop == 1) return "[" + std::to_string(1 + k * 0.1) + ", 1]";
            return std::to_string(k * 40);
        };
        // Takes every third sprite: track 0 drives n0, track 1 n3 and track 299 n897, so no two
        // tracks share a node.
        s << (t ? "," : "") << R"({"node": "n)" << (t * 3) % 900 << R"(", "property": ")"
          << props[prop] << R"(", "keys": [{"frame": 0, "value": )" << v(0)
          << R"(, "ease": "sineInOut"}, {"frame": 60, "value": )" << v(1)
          << R"(}, {"frame": 120, "value": )" << v(2) << "}]}";
    }
    s << "]}}";
    return s.str();
}

void BM_LoadLargestGeneratedSceneFile(benchmark::State& state) {
    size_t bytes = 0;
    std::string file = largest(".csb", &bytes);
    startRuntime(MP_CONTENT_DIR);
    engine::loadSceneFile(engine::runtime().context(), file);  // warms the texture cache
    size_t nodes = 0;
    for (auto _ : state) {
        // Clears the parsed scene files but not the textures, so an iteration parses the text
        // again while the pictures stay warm.
        engine::clearSceneFileCache(engine::runtime().context());
        engine::Ref<engine::Node> root = engine::loadSceneFile(engine::runtime().context(), file);
        engine::Ref<engine::Timeline> tl = engine::loadTimeline(engine::runtime().context(), file);
        benchmark::DoNotOptimize(root.get());
        // Counts the root's direct children, not the whole tree.
        nodes = root->children().size();
    }
    state.SetLabel(file + " (" + std::to_string(bytes) + " bytes, " + std::to_string(nodes) +
                   " children)");
    stopRuntime();
}
BENCHMARK(BM_LoadLargestGeneratedSceneFile)->Unit(benchmark::kMillisecond);

// A content root holding the synthetic scene file and its pictures.
std::string syntheticRoot(size_t* bytes) {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/mp_bench_content_XXXXXX";
    std::string dir = mkdtemp(tmpl);
    std::string text = syntheticScene();
    *bytes = text.size();
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // loader opens it.
    std::ofstream(dir + "/Synthetic.csb") << text;
    // Must list the same pictures as syntheticScene, which names them without a folder.
    for (const char* p : {"home.png", "next.png", "camera.png", "soundOn.png"})
        fs::copy_file(std::string(MP_CONTENT_DIR) + "/" + p, dir + "/" + p);
    return dir;
}

void BM_LoadSynthetic1000Nodes300Tracks(benchmark::State& state) {
    size_t bytes = 0;
    std::string dir = syntheticRoot(&bytes);
    startRuntime(dir);
    // An untimed first load, so the timed ones find the textures already cached.
    engine::loadSceneFile(engine::runtime().context(), "Synthetic.csb");
    for (auto _ : state) {
        engine::clearSceneFileCache(engine::runtime().context());
        engine::Ref<engine::Node> root =
            engine::loadSceneFile(engine::runtime().context(), "Synthetic.csb");
        engine::Ref<engine::Timeline> tl =
            engine::loadTimeline(engine::runtime().context(), "Synthetic.csb");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetLabel(std::to_string(bytes) + " bytes");
    // The loop's references are gone by now, and the runtime stops before the folder it reads from
    // is deleted.
    stopRuntime();
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadSynthetic1000Nodes300Tracks)->Unit(benchmark::kMillisecond);

// The same load when the parsed file is already cached (every load after the first).
void BM_LoadSyntheticCached(benchmark::State& state) {
    size_t bytes = 0;
    std::string dir = syntheticRoot(&bytes);
    startRuntime(dir);
    engine::loadSceneFile(engine::runtime().context(), "Synthetic.csb");
    // Leaves the scene-file cache alone, so the difference from the benchmark above shows what the
    // parse costs. The timeline is not loaded here.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            engine::loadSceneFile(engine::runtime().context(), "Synthetic.csb").get());
    stopRuntime();
    fs::remove_all(dir);
}
BENCHMARK(BM_LoadSyntheticCached)->Unit(benchmark::kMillisecond);

void BM_Timeline300TracksOneFrame(benchmark::State& state) {
    // The scene comes from text in memory and is never drawn, so no real content folder is needed.
    startRuntime("/nonexistent");
    engine::LoadedScene scene =
        engine::sceneFromText(engine::runtime().context(), syntheticScene(), "Synthetic.csb");
    scene.root->enter();
    scene.timeline->runOn(scene.root);
    // The name has to match the animation in syntheticScene, which spans frames 0 to 120 at 60 per
    // second, or 2 s; an advance of 1/30 s covers two of those frames.
    scene.timeline->play("all", true);
    int64_t frame = 1;
    for (auto _ : state) scene.timeline->advance(1.0 / 30, frame++);
    scene.root->exit();
    // The local would otherwise live until the function returns and release its nodes after the
    // runtime is gone.
    scene = {};
    stopRuntime();
}
BENCHMARK(BM_Timeline300TracksOneFrame)->Unit(benchmark::kMicrosecond);

enum class JsonParser { Ours, Jansson, Simdjson, Rapidjson };

// Parse only, every parser held to strict JSON with exact numbers. The
// simdjson parser and its padded copy of the text are made once, as a loader
// would keep them; the others parse the text as it was read.
void BM_ParseSceneJson(benchmark::State& state, JsonParser parser, bool synthetic) {
    std::string text;
    if (synthetic) {
        text = syntheticScene();
    } else {
        size_t bytes = 0;
        std::ifstream in(std::string(MP_CONTENT_DIR) + "/" + largest(".csb", &bytes),
                         std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    simdjson::dom::parser simd;
    // simdjson reads in wide blocks that may run past the end of the text, so it needs a copy with
    // spare bytes behind it.
    simdjson::padded_string padded(text);
    // RapidJSON does neither by default: without these flags it would skip the UTF-8 check and
    // take a faster, less exact path for decimals, and the comparison would be uneven.
    constexpr unsigned kRapidFlags =
        rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag;
    auto parse = [&]() -> bool {
        switch (parser) {
            case JsonParser::Ours: {
                engine::JsonDocument doc;
                std::string error;
                return doc.parse(text, &error);
            }
            case JsonParser::Jansson: {
                json_error_t error;
                json_t* root = json_loadb(text.data(), text.size(), 0, &error);
                // json_decref accepts null, so a failed parse needs no branch; the line below only
                // compares the pointer and does not read the freed tree.
                json_decref(root);
                return root != nullptr;
            }
            case JsonParser::Simdjson:
                // The parsed document lives in the parser and is replaced by the next parse, so
                // nothing has to be freed here, unlike with the other three.
                return simd.parse(padded).error() == simdjson::SUCCESS;
            case JsonParser::Rapidjson: {
                rapidjson::Document doc;
                doc.Parse<kRapidFlags>(text.data(), text.size());
                return !doc.HasParseError();
            }
        }
        return false;
    };
    // One untimed parse checks that the text is accepted. After SkipWithError the loop below runs
    // no iterations, so a refusal is reported as an error and not as a fast time.
    if (!parse()) state.SkipWithError("the text was refused");
    for (auto _ : state) benchmark::DoNotOptimize(parse());
    state.SetLabel(std::to_string(text.size()) + " bytes");
}

// Each parser on each of the two files.
[[maybe_unused]] const bool kParseBenchmarks = [] {
    // Runs while static variables are initialised, ahead of main, so the eight benchmarks (four
    // parsers on two files) are registered before the run starts. One label is
    // "BM_ParseSceneJson/jansson_largest".
    const std::pair<const char*, JsonParser> parsers[] = {{"ours", JsonParser::Ours},
                                                          {"jansson", JsonParser::Jansson},
                                                          {"simdjson", JsonParser::Simdjson},
                                                          {"rapidjson", JsonParser::Rapidjson}};
    for (bool synthetic : {false, true})
        for (const auto& [name, parser] : parsers) {
            std::string label =
                std::string("BM_ParseSceneJson/") + name + (synthetic ? "_synthetic" : "_largest");
            // The arguments after the function are handed to it behind state on each run.
            benchmark::RegisterBenchmark(label.c_str(), BM_ParseSceneJson, parser, synthetic)
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

void BM_DecodeLargestPicture(benchmark::State& state) {
    size_t bytes = 0;
    std::string file = largest(".png", &bytes);
    std::ifstream in(std::string(MP_CONTENT_DIR) + "/" + file, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string png = ss.str();
    // Declared outside the loop with the size, so the label can report the width and height from
    // the last decode. Reading the file also stays outside the timing.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    for (auto _ : state) benchmark::DoNotOptimize(engine::decodePngPremultiplied(png, rgba, w, h));
    state.SetLabel(file + " " + std::to_string(w) + "x" + std::to_string(h));
}
BENCHMARK(BM_DecodeLargestPicture)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

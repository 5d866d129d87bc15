// Renderer cost: sprites through the node tree against a minimal hand-written
// GLES 2 loop, a static scene's CPU cost, and the texture cache.
//
// Every frame moves each sprite to a random position and rotation, draws it
// alpha-blended at 960 x 640 headless and ends with glFinish. Reported per
// frame (median of 100 after 10 warm-up frames): wall time, the calling
// thread's CPU time and the draw calls.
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

#include "desktop/gl_context.h"
#include "engine/base/log.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_gles.h"
#include "engine/render/texture.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "engine/scene/sprite.h"

using namespace engine;

namespace {

constexpr int kWidth = 960, kHeight = 640;
constexpr int kWarmup = 10, kFrames = 100;

double threadCpu() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
double wallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::filesystem::path gRoot;
std::unique_ptr<GlContext> gGl;

void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// One 256 x 256 atlas of 16 pictures of 64 x 64, and the same 16 as separate files.
void makeContent() {
    gRoot = std::filesystem::temp_directory_path() / ("mp_bench_render_" + std::to_string(getpid()));
    std::vector<uint8_t> atlas(256 * 256 * 4);
    for (int i = 0; i < 16; ++i) {
        uint8_t r = uint8_t(40 + i * 13), g = uint8_t(255 - i * 11), b = uint8_t(i * 16);
        std::vector<uint8_t> pic(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 30 * 30;
                uint8_t px[4] = {r, g, b, uint8_t(inside ? 255 : 0)};
                std::copy(px, px + 4, pic.data() + (y * 64 + x) * 4);
                int ax = (i % 4) * 64 + x, ay = (i / 4) * 64 + y;
                std::copy(px, px + 4, atlas.data() + (ay * 256 + ax) * 4);
            }
        std::string png;
        encodePng(pic.data(), 64, 64, png);
        writeBytes(gRoot / ("pic" + std::to_string(i) + ".png"), png);
    }
    std::string png;
    encodePng(atlas.data(), 256, 256, png);
    writeBytes(gRoot / "atlas.png", png);
}

void freshRuntime(Renderer* renderer) {
    createRuntime();
    runtime().files.setResourceRoot(gRoot.string());
    runtime().view.setScreenSize({float(kWidth), float(kHeight)});
    runtime().setRenderer(renderer);
}

struct Mover {
    std::mt19937 rng{7};
    std::uniform_real_distribution<float> x{0, float(kWidth)}, y{0, float(kHeight)}, a{0, 360};
};

void report(benchmark::State& state, const std::vector<double>& wall, const std::vector<double>& cpu,
            int drawCalls) {
    state.counters["wall_ms"] = median(wall) * 1e3;
    state.counters["cpu_ms"] = median(cpu) * 1e3;
    state.counters["draw_calls"] = drawCalls;
}

// --- the baseline: one atlas, quads built on the CPU, one buffer, one draw call ---

const char* kVs =
    "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
    "varying vec4 v_color; varying vec2 v_uv;\n"
    "void main() { gl_Position = a_position; v_color = a_color; v_uv = a_texCoord; }\n";
const char* kFs =
    "precision mediump float; varying vec4 v_color; varying vec2 v_uv; uniform sampler2D t;\n"
    "void main() { gl_FragColor = v_color * texture2D(t, v_uv); }\n";

struct V {
    float x, y, u, v;
    uint8_t c[4];
};

void BM_Baseline(benchmark::State& state) {
    const int n = int(state.range(0));
    freshRuntime(nullptr);
    Texture* atlas = runtime().textures().get("atlas.png");
    GLuint tex = atlas->glHandle();
    auto compile = [](GLenum type, const char* src) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint prog = glCreateProgram();
    glAttachShader(prog, compile(GL_VERTEX_SHADER, kVs));
    glAttachShader(prog, compile(GL_FRAGMENT_SHADER, kFs));
    glBindAttribLocation(prog, 0, "a_position");
    glBindAttribLocation(prog, 1, "a_color");
    glBindAttribLocation(prog, 2, "a_texCoord");
    glLinkProgram(prog);
    std::vector<uint32_t> indices(size_t(n) * 6);
    for (int q = 0; q < n; ++q) {
        uint32_t b = uint32_t(q) * 4;
        uint32_t* i = indices.data() + size_t(q) * 6;
        i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b + 2, i[4] = b + 1, i[5] = b + 3;
    }
    GLuint vbo, ibo;
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(), GL_STATIC_DRAW);
    std::vector<V> verts(size_t(n) * 4);
    Mover m;
    std::vector<double> wall, cpu;
    auto frame = [&] {
        for (int q = 0; q < n; ++q) {
            float px = m.x(m.rng), py = m.y(m.rng), deg = m.a(m.rng);
            float rad = -deg * 3.14159265f / 180, c = std::cos(rad), s = std::sin(rad);
            int pic = q % 16;
            float u0 = (pic % 4) * 0.25f, v0 = (pic / 4) * 0.25f;
            const float cx[4] = {-16, 16, -16, 16}, cy[4] = {-16, -16, 16, 16};
            const float us[4] = {u0, u0 + 0.25f, u0, u0 + 0.25f};
            const float vs[4] = {v0 + 0.25f, v0 + 0.25f, v0, v0};
            for (int k = 0; k < 4; ++k) {
                V& v = verts[size_t(q) * 4 + size_t(k)];
                float wx = px + c * cx[k] - s * cy[k], wy = py + s * cx[k] + c * cy[k];
                v.x = wx * (2.0f / kWidth) - 1;
                v.y = wy * (2.0f / kHeight) - 1;
                v.u = us[k];
                v.v = vs[k];
                v.c[0] = v.c[1] = v.c[2] = v.c[3] = 255;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(prog);
        glBindTexture(GL_TEXTURE_2D, tex);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts.size() * sizeof(V)), nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(verts.size() * sizeof(V)), verts.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        for (int a = 0; a < 3; ++a) glEnableVertexAttribArray(GLuint(a));
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(V), nullptr);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(V), reinterpret_cast<void*>(8));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(V), reinterpret_cast<void*>(16));
        glDrawElements(GL_TRIANGLES, GLsizei(n * 6), GL_UNSIGNED_INT, nullptr);
        glFinish();
    };
    for (int i = 0; i < kWarmup; ++i) frame();
    for (auto _ : state) {
        double w0 = wallNow(), c0 = threadCpu();
        frame();
        wall.push_back(wallNow() - w0);
        cpu.push_back(threadCpu() - c0);
    }
    report(state, wall, cpu, 1);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
    glDeleteProgram(prog);
    runtime().teardown();
    destroyRuntime();
}

// --- the engine: N sprites in the node tree -------------------------------------

void engineRun(benchmark::State& state, bool separateTextures) {
    const int n = int(state.range(0));
    auto renderer = createGlesRenderer();
    freshRuntime(renderer.get());
    Ref<Scene> scene = Scene::create();
    std::vector<Sprite*> sprites;
    std::vector<Ref<Node>> groups;
    for (int g = 0; g < 16; ++g) {
        groups.push_back(Node::create());
        scene->addChild(groups.back());
    }
    for (int q = 0; q < n; ++q) {
        int pic = q % 16;
        Ref<Sprite> s = separateTextures
                            ? Sprite::create("pic" + std::to_string(pic) + ".png")
                            : Sprite::create("atlas.png", Rect(float(pic % 4) * 64, float(pic / 4) * 64, 64, 64));
        s->setScale(0.5f);  // 32 x 32 on screen
        // 16 textures: grouped by texture under 16 parents; the atlas: tree order as made.
        (separateTextures ? groups[size_t(pic)].get() : scene.get())->addChild(s);
        sprites.push_back(s);
    }
    runtime().stage.runFirst(scene);
    Mover m;
    std::vector<double> wall, cpu;
    auto frame = [&] {
        for (Sprite* s : sprites) {
            float px = m.x(m.rng), py = m.y(m.rng), deg = m.a(m.rng);
            s->setPosition(px, py);
            s->setRotation(deg);
        }
        renderer->drawFrame();
        glFinish();
    };
    for (int i = 0; i < kWarmup; ++i) frame();
    for (auto _ : state) {
        double w0 = wallNow(), c0 = threadCpu();
        frame();
        wall.push_back(wallNow() - w0);
        cpu.push_back(threadCpu() - c0);
    }
    report(state, wall, cpu, renderer->lastDrawCalls());
    scene.reset();
    runtime().teardown();
    destroyRuntime();
}

void BM_EngineAtlas(benchmark::State& state) { engineRun(state, false); }
void BM_Engine16Textures(benchmark::State& state) { engineRun(state, true); }

// --- 2,000 static sprites: CPU spent before any GL call ---------------------------

void BM_StaticScene2000(benchmark::State& state) {
    auto renderer = createGlesRenderer();
    freshRuntime(renderer.get());
    Ref<Scene> scene = Scene::create();
    std::mt19937 rng(3);
    for (int q = 0; q < 2000; ++q) {
        int pic = q % 16;
        Ref<Sprite> s = Sprite::create("atlas.png", Rect(float(pic % 4) * 64, float(pic / 4) * 64, 64, 64));
        s->setScale(0.5f);
        s->setPosition(float(rng() % kWidth), float(rng() % kHeight));
        scene->addChild(s);
    }
    runtime().stage.runFirst(scene);
    for (int i = 0; i < kWarmup; ++i) renderer->drawFrame();
    std::vector<double> build, cpu;
    for (auto _ : state) {
        double c0 = threadCpu();
        renderer->drawFrame();
        glFinish();
        cpu.push_back(threadCpu() - c0);
        build.push_back(renderer->lastBuildSeconds());
    }
    state.counters["build_cpu_ms"] = median(build) * 1e3;
    state.counters["cpu_ms"] = median(cpu) * 1e3;
    state.counters["draw_calls"] = renderer->lastDrawCalls();
    scene.reset();
    runtime().teardown();
    destroyRuntime();
}

// --- texture cache: 64 pictures loaded twice ------------------------------------

void BM_TextureCacheTwice(benchmark::State& state) {
    for (int i = 0; i < 64; ++i) {
        std::filesystem::path p = gRoot / ("cache" + std::to_string(i) + ".png");
        if (!std::filesystem::exists(p)) std::filesystem::copy_file(gRoot / "pic0.png", p);
    }
    int reads = 0;
    for (auto _ : state) {
        freshRuntime(nullptr);
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 64; ++i) runtime().textures().get("cache" + std::to_string(i) + ".png");
        reads = runtime().textures().fileReads();
        runtime().teardown();
        destroyRuntime();
    }
    state.counters["file_reads"] = reads;
}

}  // namespace

BENCHMARK(BM_Baseline)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineAtlas)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Engine16Textures)->Arg(1000)->Arg(10000)->Arg(50000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StaticScene2000)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextureCacheTwice)->Iterations(20)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // llvmpipe reads its thread count when the context is made.
    setenv("LP_NUM_THREADS", "2", 1);
    setLogEcho(false);
    gGl = createHeadlessGl(kWidth, kHeight);
    if (!gGl) return 1;
    makeContent();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(gRoot);
    return 0;
}

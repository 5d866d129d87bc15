// Shared set-up of the render unit tests: a headless GL context (made once per
// screen size), a fresh runtime and renderer per test, pictures written into a
// temporary resource root, and helpers to read drawn pixels back.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "desktop/gl_context.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_gles.h"
#include "engine/runtime.h"
#include "engine/scene/scene.h"
#include "engine/services/files.h"
#include "tests/temp_folder.h"

namespace render_test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

inline bool near(Rgba got, Rgba want, int tolerance = 3) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

inline std::string str(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

// One context per size for the whole test program.
inline GlContext* context(int w, int h) {
    static std::map<std::pair<int, int>, std::unique_ptr<GlContext>> contexts;
    auto& slot = contexts[{w, h}];
    if (!slot) slot = createHeadlessGl(w, h);
    if (slot) slot->makeCurrent();
    return slot.get();
}

// A w x h picture of one colour (straight alpha), or of a per-pixel function.
inline std::string solidPng(int w, int h, Rgba c) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = uint8_t(c.r), px[i + 1] = uint8_t(c.g), px[i + 2] = uint8_t(c.b),
        px[i + 3] = uint8_t(c.a);
    }
    std::string out;
    engine::encodePng(px.data(), w, h, out);
    return out;
}

template <class F>
std::string patternPng(int w, int h, F f) {
    std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgba c = f(x, y);  // y = 0 is the top row
            uint8_t* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
            p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
        }
    std::string out;
    engine::encodePng(px.data(), w, h, out);
    return out;
}

// Writes `bytes` as the file `name` below `root`, making its folders.
inline void writeUnder(const std::filesystem::path& root, const std::string& name,
                       const std::string& bytes) {
    auto path = root / name;
    std::filesystem::create_directories(path.parent_path());
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

class RenderTest : public ::testing::Test {
protected:
    // What the test's nodes, sprites and loads are made with.
    static engine::Context& ctx() { return engine::runtime().context(); }
    static constexpr double kDt = 1.0 / 30;

    // Screen size of the test's context (a test class may pick another).
    virtual std::pair<int, int> screen() const { return {960, 640}; }

    void SetUp() override {
        engine::setLogEcho(false);
        auto [w, h] = screen();
        gl = context(w, h);
        ASSERT_NE(gl, nullptr) << "no headless GL";
        engine::createRuntime();
        root = testfolder::make("mp_render");
        std::filesystem::create_directories(root / "writable");
        engine::Runtime& rt = engine::runtime();
        rt.files.setResourceRoot(root.string());
        rt.files.setWritableFolder((root / "writable").string());
        rt.view.setScreenSize({float(w), float(h)});
        copyShippedFiles();
        renderer = engine::createGlesRenderer();
        rt.context().setRenderer(renderer.get());
        engine::trace::subscribe([this](const engine::trace::Event& e) { events.push_back(e); });
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        if (gl) {
            gl->makeCurrent();
            engine::runtime().teardown();
            engine::destroyRuntime();
            renderer.reset();
        }
        engine::setLogEcho(true);
    }

    // The content files this module ships (the shader sources), as the build copies them.
    void copyShippedFiles() {
        json_error_t err;
        json_t* d = json_load_file(MP_SOURCE_DIR "/resources/render.json", 0, &err);
        ASSERT_NE(d, nullptr) << err.text;
        const char* key;
        json_t* value;
        json_object_foreach(json_object_get(d, "files"), key, value) {
            writeFile(key, json_string_value(value));
        }
        json_decref(d);
    }

    void writeFile(const std::string& name, const std::string& bytes) {
        writeUnder(root, name, bytes);
    }

    // Runs `scene` as the stage's scene and draws one frame.
    engine::Scene* show(engine::Ref<engine::Scene> scene) {
        engine::runtime().stage.runFirst(scene);
        engine::runtime().drawNow();
        return scene.get();
    }
    static engine::Ref<engine::Scene> emptyScene() { return engine::Scene::create(ctx()); }

    // Pixel of the default frame buffer at design point (x, y).
    Rgba pixelAt(float x, float y) const {
        engine::Vec2 px = engine::runtime().view.designToScreen({x, y});
        int sx = int(px.x);
        int sy = int(engine::runtime().view.screenSize().height) - 1 - int(px.y);
        return glPixel(sx, sy < 0 ? 0 : sy);
    }
    static Rgba glPixel(int x, int y) {
        uint8_t p[4] = {0, 0, 0, 0};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2], p[3]};
    }

    int count(const std::string& ev) const {
        int n = 0;
        for (const auto& e : events) n += e.ev == ev;
        return n;
    }
    static std::string field(const engine::trace::Event& e, const std::string& key) {
        for (const auto& f : e.fields)
            if (f.key == key) {
                if (auto* s = std::get_if<std::string>(&f.value)) return *s;
                if (auto* b = std::get_if<bool>(&f.value)) return *b ? "true" : "false";
            }
        return {};
    }
    bool loggedContaining(const std::string& text) const {
        for (const auto& e : events)
            if (e.ev == "log" && field(e, "text").find(text) != std::string::npos) return true;
        return false;
    }
    bool missingFile(const std::string& name) const {
        for (const auto& e : events)
            if (e.ev == "missing" && field(e, "kind") == "file" && field(e, "name") == name)
                return true;
        return false;
    }

    GlContext* gl = nullptr;
    std::unique_ptr<engine::Renderer> renderer;
    std::filesystem::path root;
    std::vector<engine::trace::Event> events;
};

}  // namespace render_test

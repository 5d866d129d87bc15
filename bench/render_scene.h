// The renderer benchmark's scene: 16 pictures of 64 x 64 (as one 256 x 256
// atlas and as 16 files), sprites of 32 x 32 moved to seeded random places
// and turns every frame, and a hand-written GLES 2 loop drawing the same scene
// from the atlas as leanly as we can (one vertex buffer rewritten in place each
// frame, a static index buffer, one draw call; or, with texture switches, one
// draw call per sprite alternating between two textures).
#pragma once

#include <GLES2/gl2.h>
#include <time.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/png_image.h"

namespace renderscene {

// This size sets the viewport, the pixel-to-clip scale and the range Mover draws places from, so
// all three change together.
inline constexpr int kWidth = 960, kHeight = 640;

// Creates missing parent directories first, since ofstream won't, and replaces a file already
// there. The temporary stream closes at the end of its statement, so the bytes are written out
// before the function returns.
inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

// Writes atlas.png and pic0.png ... pic15.png into `root`.
inline void makeContent(const std::filesystem::path& root) {
    std::vector<uint8_t> atlas(256 * 256 * 4);
    for (int i = 0; i < 16; ++i) {
        // All three stay within a byte up to i = 15, which gives 235, 90 and 240; more pictures or
        // bigger steps could wrap.
        uint8_t r = uint8_t(40 + i * 13), g = uint8_t(255 - i * 11), b = uint8_t(i * 16);
        std::vector<uint8_t> pic(64 * 64 * 4);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                // A disc of radius 30 around (32, 32). Outside it only alpha drops to 0 while the
                // colour bytes stay, so these pixels are not premultiplied.
                bool inside = (x - 32) * (x - 32) + (y - 32) * (y - 32) < 30 * 30;
                uint8_t px[4] = {r, g, b, uint8_t(inside ? 255 : 0)};
                std::copy(px, px + 4, pic.data() + (y * 64 + x) * 4);
                // Four pictures to a row: picture 5 lands in column 1, row 1, with its corner at
                // (64, 64). frame() derives its texture coordinates from the same layout.
                int ax = (i % 4) * 64 + x, ay = (i / 4) * 64 + y;
                std::copy(px, px + 4, atlas.data() + (ay * 256 + ax) * 4);
            }
        std::string png;
        engine::encodePng(pic.data(), 64, 64, png);
        writeBytes(root / ("pic" + std::to_string(i) + ".png"), png);
    }
    std::string png;
    engine::encodePng(atlas.data(), 256, 256, png);
    writeBytes(root / "atlas.png", png);
}

inline double threadCpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// The same random places and turns for every drawer of the scene, from a
// generator cheap enough (xorshift, a few ns a number) that neither side's
// figure is mostly the generator's.
struct Mover {
    uint32_t state = 7;
    float unit() {  // [0, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state >> 8) * (1.0f / 16777216.0f);
    }
    float x() { return unit() * float(kWidth); }
    float y() { return unit() * float(kHeight); }
    float a() { return unit() * 360.0f; }
};

class RawLoop {
public:
    // `switches`: every sprite is drawn alone, from the atlas and from a
    // second texture of the same pixels in turn, a texture bind each.
    RawLoop(int sprites, const std::filesystem::path& atlasFile, bool switches = false)
        : n_(sprites), switches_(switches) {
        std::ifstream in(atlasFile, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        engine::decodePngPremultiplied(bytes, rgba, w, h);
        for (GLuint* tex : {&tex_, &tex2_}) {
            glGenTextures(1, tex);
            glBindTexture(GL_TEXTURE_2D, *tex);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         rgba.data());
        }
        auto compile = [](GLenum type, const char* src) {
            GLuint s = glCreateShader(type);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            return s;
        };
        const char* vs =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "varying vec4 v_color; varying vec2 v_uv;\n"
            "void main() { gl_Position = a_position; v_color = a_color; v_uv = a_texCoord; }\n";
        const char* fs =
            "precision mediump float; varying vec4 v_color; varying vec2 v_uv; uniform sampler2D "
            "t;\nvoid main() { gl_FragColor = v_color * texture2D(t, v_uv); }\n";
        prog_ = glCreateProgram();
        GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
        glAttachShader(prog_, v);
        glAttachShader(prog_, f);
        glBindAttribLocation(prog_, 0, "a_position");
        glBindAttribLocation(prog_, 1, "a_color");
        glBindAttribLocation(prog_, 2, "a_texCoord");
        glLinkProgram(prog_);
        glDeleteShader(v);
        glDeleteShader(f);
        std::vector<uint32_t> indices(size_t(n_) * 6);
        for (int q = 0; q < n_; ++q) {
            uint32_t b = uint32_t(q) * 4;
            uint32_t* i = indices.data() + size_t(q) * 6;
            i[0] = b, i[1] = b + 1, i[2] = b + 2, i[3] = b + 2, i[4] = b + 1, i[5] = b + 3;
        }
        glGenBuffers(1, &vbo_);
        glGenBuffers(1, &ibo_);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * 4), indices.data(),
                     GL_STATIC_DRAW);
        verts_.resize(size_t(n_) * 4);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(verts_.size() * sizeof(Vertex)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    ~RawLoop() {
        glDeleteBuffers(1, &vbo_);
        glDeleteBuffers(1, &ibo_);
        glDeleteProgram(prog_);
        glDeleteTextures(1, &tex_);
        glDeleteTextures(1, &tex2_);
    }
    RawLoop(const RawLoop&) = delete;
    RawLoop& operator=(const RawLoop&) = delete;

    // One frame: every sprite moved and turned, then drawn and finished.
    void frame() {
        constexpr float kx = 2.0f / kWidth, ky = 2.0f / kHeight;
        const double buildStart = threadCpu();
        for (int q = 0; q < n_; ++q) {
            float px = m_.x(), py = m_.y(), deg = m_.a();
            float rad = -deg * 3.14159265f / 180, c = std::cos(rad) * 16, s = std::sin(rad) * 16;
            int pic = q % 16;
            float u0 = float(pic % 4) * 0.25f, v0 = float(pic / 4) * 0.25f;
            // Corners (-1,-1) (1,-1) (-1,1) (1,1) of a 32 x 32 quad; v runs down the picture.
            Vertex* o = verts_.data() + size_t(q) * 4;
            o[0] = {
                (px - c + s) * kx - 1, (py - s - c) * ky - 1, u0, v0 + 0.25f, {255, 255, 255, 255}};
            o[1] = {(px + c + s) * kx - 1,
                    (py + s - c) * ky - 1,
                    u0 + 0.25f,
                    v0 + 0.25f,
                    {255, 255, 255, 255}};
            o[2] = {(px - c - s) * kx - 1, (py - s + c) * ky - 1, u0, v0, {255, 255, 255, 255}};
            o[3] = {
                (px + c - s) * kx - 1, (py + s + c) * ky - 1, u0 + 0.25f, v0, {255, 255, 255, 255}};
        }
        lastBuild_ = threadCpu() - buildStart;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(prog_);
        glBindTexture(GL_TEXTURE_2D, tex_);
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        const GLsizeiptr bytes = GLsizeiptr(verts_.size() * sizeof(Vertex));
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, verts_.data());  // in place
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(8));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                              reinterpret_cast<void*>(16));
        if (!switches_) {
            glDrawElements(GL_TRIANGLES, GLsizei(n_ * 6), GL_UNSIGNED_INT, nullptr);
        } else {
            for (int q = 0; q < n_; ++q) {
                glBindTexture(GL_TEXTURE_2D, q % 2 ? tex2_ : tex_);
                glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT,
                               reinterpret_cast<void*>(size_t(q) * 6 * 4));
            }
        }
        glFinish();
    }
    // Calling-thread CPU of the last frame's vertex build, before any GL call.
    double lastBuildSeconds() const { return lastBuild_; }

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t c[4];
    };
    int n_;
    bool switches_;
    double lastBuild_ = 0;
    GLuint tex_ = 0, tex2_ = 0, prog_ = 0, vbo_ = 0, ibo_ = 0;
    std::vector<Vertex> verts_;
    Mover m_;
};

}  // namespace renderscene

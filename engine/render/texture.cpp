#include "engine/render/texture.h"

#include <GLES2/gl2.h>

#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/png_image.h"
#include "engine/runtime.h"
#include "engine/services/files.h"

namespace engine {

namespace {
constexpr size_t kMaxPictureBytes = 64u << 20;
}

Texture::Texture(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {}

Texture::~Texture() {
    if (gl_) {
        GLuint handle = gl_;
        glDeleteTextures(1, &handle);
    }
}

void Texture::adoptGlHandle(unsigned handle, int width, int height) {
    gl_ = handle;
    width_ = width;
    height_ = height;
    flippedY_ = true;
    tried_ = true;
}

unsigned Texture::glHandle() {
    if (gl_ || tried_) return gl_;
    tried_ = true;
    if (path_.empty()) return 0;  // transparent: nothing to draw
    if (png_.empty()) {
        auto bytes = readFile(path_, kMaxPictureBytes);
        if (bytes) png_ = std::move(*bytes);
    }
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    bool decoded = decodePngPremultiplied(png_, rgba, w, h);
    png_.clear();
    png_.shrink_to_fit();
    if (!decoded) {
        logLine("texture decode failed: %s", name_.empty() ? path_.c_str() : name_.c_str());
        return 0;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (w > maxSide || h > maxSide) {
        logLine("texture too large for GL (%dx%d > %d): %s", w, h, int(maxSide), path_.c_str());
        return 0;
    }
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    if (glGetError() != GL_NO_ERROR) {
        logLine("texture upload failed: %s", path_.c_str());
        glDeleteTextures(1, &handle);
        return 0;
    }
    gl_ = handle;
    return gl_;
}

Texture* TextureCache::get(const std::string& name) {
    auto found = textures_.find(name);
    if (found != textures_.end()) return found->second;

    auto keep = [&](Ref<Texture> t) -> Texture* {
        t->setName(name);
        textures_[name] = t;
        return t;
    };
    auto broken = [&](const char* why) -> Texture* {
        logLine("picture %s: %s", why, name.c_str());
        trace::missing("file", name, "");
        return keep(make<Texture>(std::string(), 0, 0));
    };

    std::string path = runtime().files.fullPath(name);
    if (path.empty()) return broken("not found");
    auto same = byPath_.find(path);
    if (same != byPath_.end()) {
        textures_[name] = same->second;
        return same->second;
    }
    ++reads_;
    auto bytes = readFile(path, kMaxPictureBytes);
    if (!bytes) return broken("unreadable");
    std::string why;
    auto header = inspectPng(*bytes, &why);
    if (!header) return broken(why.c_str());
    if (header->width > kMaxTextureSide || header->height > kMaxTextureSide) return broken("too large");
    auto texture = make<Texture>(path, header->width, header->height);
    texture->setPngData(std::move(*bytes));
    byPath_[path] = texture;
    return keep(texture);
}

void TextureCache::removeAll() {
    textures_.clear();
    byPath_.clear();
}

}  // namespace engine

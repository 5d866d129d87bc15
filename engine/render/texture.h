// Textures: a picture file, its size (known from the PNG header at once), and
// its GL texture, decoded and uploaded the first time it is drawn.
#pragma once

#include <map>
#include <string>

#include "engine/base/geometry.h"
#include "engine/base/object.h"

namespace engine {

// Pictures wider or taller than this are refused when loaded (every GLES 2
// device we target draws at least this size), so sizes never depend on the GPU.
inline constexpr int kMaxTextureSide = 8192;

class Texture : public Object {
public:
    // A texture for `path` (a full path; empty for a transparent 1x1 texture).
    explicit Texture(std::string path, int width, int height);
    ~Texture() override;
    const std::string& path() const { return path_; }
    // The name the game asked for ("home.png").
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    int width() const { return width_; }
    int height() const { return height_; }
    Size size() const { return {float(width_), float(height_)}; }
    // GL handle, uploading on first use; 0 without GL or when the file is broken.
    unsigned glHandle();
    // Takes over an existing GL texture (render textures): this texture deletes it.
    void adoptGlHandle(unsigned handle, int width, int height);
    bool premultiplied() const { return true; }

    // The compressed file, kept from loading until the upload so the file is read once.
    void setPngData(std::string bytes) { png_ = std::move(bytes); }
    // Render targets hold their rows bottom to top.
    bool flippedY() const { return flippedY_; }
    // Whether the GL texture exists (tests: nothing is uploaded before a draw).
    bool uploaded() const { return gl_ != 0; }

private:
    std::string path_;
    std::string name_;
    std::string png_;
    int width_ = 0, height_ = 0;
    unsigned gl_ = 0;
    bool tried_ = false;
    bool flippedY_ = false;
};

// Load once, share. removeAll() drops only the cache's own references: a
// texture still shown by a sprite of the outgoing scene lives until that sprite lets go.
class TextureCache {
public:
    // The texture for a picture name, looked up through the search folders; a
    // missing or unreadable picture is reported and gives a transparent texture.
    Texture* get(const std::string& name);
    void removeAll();
    size_t size() const { return textures_.size(); }
    int fileReads() const { return reads_; }

private:
    std::map<std::string, Ref<Texture>> textures_;  // by the name asked for
    std::map<std::string, Ref<Texture>> byPath_;    // by full path (two names, one file)
    int reads_ = 0;
};

}  // namespace engine

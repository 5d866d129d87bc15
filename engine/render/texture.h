// Textures: a picture file, its size (known from the PNG header at once), and
// its GL texture, uploaded the first time it is drawn. Where frames are shown
// to a person the cache decodes new pictures ahead on a thread of its own while
// the screen that asked for them is still being built; elsewhere a picture is
// decoded at its first draw. The upload is always on the game's thread. Small
// pictures share atlas pages: the cache gives each a cell of a shared GL
// texture when it is loaded, so sprites of different small pictures still go
// out in one draw call.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/base/geometry.h"
#include "engine/base/object.h"
#include "engine/services/files.h"

namespace engine {

// Pictures wider or taller than this are refused when loaded (every GLES 2
// device we target draws at least this size), so sizes never depend on the GPU.
inline constexpr int kMaxTextureSide = 8192;

// A new GL texture of w x h RGBA pixels (null: contents undefined), linear
// filtering, clamped to its edges, left bound; 0 when GL refuses it.
unsigned createGlTexture(int w, int h, const void* rgba);

// A shared GL texture holding small pictures in cells. Each cell has a one-pixel
// border repeating the picture's edge, so linear filtering at the picture's
// edge sees what clamping to the edge of a texture of its own would show.
class AtlasPage : public Object {
public:
    static constexpr int kSide = 512;
    // Pictures up to this size on both sides are packed.
    static constexpr int kMaxPicture = 128;
    ~AtlasPage() override;
    // Finds room for a w x h picture (shelves, left to right, top to bottom);
    // false when the page is full. x, y: where the picture's own pixels start.
    bool reserve(int w, int h, int& x, int& y);
    // The GL texture, made (transparent) on first use; 0 without GL.
    unsigned glHandle();
    // Writes premultiplied RGBA pixels at x, y with their border.
    bool upload(int x, int y, int w, int h, const uint8_t* rgba);

private:
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    unsigned gl_ = 0;
    unsigned glGeneration_ = 0;  // context generation gl_ was made in
    bool tried_ = false;
};

// One picture's decoding, shared by its texture and the decoding thread.
struct PictureDecode {
    enum class State { Queued, Running, Done };
    std::mutex mutex;
    std::condition_variable done;
    State state = State::Queued;
    std::string png;  // input, released once decoded
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    bool ok = false;
    // Decodes if nobody has started yet; either way returns once it is done.
    void runOrWait();
    // The worker's side: decodes unless the game's thread took it first.
    void runIfQueued();

private:
    void decode(std::unique_lock<std::mutex>& lock);
};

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
    // GL handle, uploading on first use (and again on a new context); 0 without
    // GL or when the file is broken. For a packed picture this is its page's texture.
    unsigned glHandle();
    // Puts the picture in a cell of `page` at x, y (before it is first drawn).
    void packInto(AtlasPage* page, int x, int y);
    // What decides batching: quads of textures with the same key can share a
    // draw call (the page of a packed picture, the texture itself otherwise).
    const Object* batchKey() const {
        return page_ ? static_cast<const Object*>(page_.get()) : this;
    }
    // Where the picture lies in the GL texture it is drawn from, in texture
    // coordinates: (0, 0, 1, 1) for a texture of its own.
    const Rect& glRect() const { return glRect_; }
    bool packed() const { return page_ != nullptr; }
    // Takes over an existing GL texture (render textures): this texture deletes it.
    void adoptGlHandle(unsigned handle, int width, int height);
    bool premultiplied() const { return true; }

    // The compressed file, kept from loading until the upload so the file is read once.
    void setPngData(std::string bytes) { png_ = std::move(bytes); }
    // Pixels decoded elsewhere: the upload waits for them (or decodes them
    // itself when the decoding thread has not begun).
    void setDecode(std::shared_ptr<PictureDecode> job) { decode_ = std::move(job); }
    // Where the file is read again on a new context (a file of the content
    // pack has no path of its own on disk); without one, path() is read.
    void setSource(FoundFile file) { source_ = std::move(file); }
    // Render targets hold their rows bottom to top.
    bool flippedY() const { return flippedY_; }
    // Whether the GL texture exists (tests: nothing is uploaded before a draw).
    bool uploaded() const { return gl_ != 0 || uploadedToPage_; }

private:
    std::string path_;
    std::string name_;
    std::string png_;
    std::shared_ptr<PictureDecode> decode_;
    FoundFile source_;
    int width_ = 0, height_ = 0;
    unsigned gl_ = 0;
    unsigned glGeneration_ = 0;  // context generation gl_ (or the page upload) was made in
    bool tried_ = false;
    bool flippedY_ = false;
    Ref<AtlasPage> page_;
    int pageX_ = 0, pageY_ = 0;
    bool uploadedToPage_ = false;
    Rect glRect_{0, 0, 1, 1};
};

// Load once, share. removeAll() drops only the cache's own references: a
// texture still shown by a sprite of the outgoing scene lives until that sprite lets go.
class TextureCache {
public:
    // Pictures are looked up through `files`, which must outlive the cache.
    explicit TextureCache(const Files& files) : files_(files) {}
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;
    // The texture for a picture name, looked up through the search folders; a
    // missing or unreadable picture is reported and gives a transparent texture.
    Texture* get(const std::string& name);
    // Also starts a new atlas page for what is loaded next, so pages of pictures
    // no longer shown go with them.
    void removeAll();
    size_t size() const { return textures_.size(); }
    int fileReads() const { return reads_; }
    // Pictures loaded by this cache still alive (the cache's or a sprite's).
    int liveTextures() const;
    // Whether `t` is the cache's own texture for its name.
    bool holds(const Texture* t) const {
        auto found = textures_.find(t->name());
        return found != textures_.end() && found->second.get() == t;
    }
    // Decodes what get() loads next on the cache's own thread (on where frames
    // are shown to a person, so a new screen's pictures are ready for its first frame).
    void setDecodeAhead(bool on) { decodeAhead_ = on; }
    bool decodeAhead() const { return decodeAhead_; }

private:
    void queueDecode(const std::shared_ptr<PictureDecode>& job);
    void decodeLoop();

    const Files& files_;
    std::unordered_map<std::string, Ref<Texture>> textures_;  // by the name asked for
    std::unordered_map<std::string, Ref<Texture>> byPath_;    // by full path (two names, one file)
    Ref<AtlasPage> page_;                                     // the page new small pictures go into
    int reads_ = 0;
    std::vector<Weak<Texture>> loaded_;  // for liveTextures()
    bool decodeAhead_ = false;
    // The decoding thread, started with its first picture. It holds jobs
    // weakly: a picture dropped before its turn is never decoded.
    std::mutex queueMutex_;
    std::condition_variable queued_;
    std::deque<std::weak_ptr<PictureDecode>> queue_;
    bool stopping_ = false;
    std::thread decoder_;
};

}  // namespace engine

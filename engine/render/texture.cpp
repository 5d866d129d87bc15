/*
 * Loads pictures once per file and turns them into GL textures at their first draw.
 * TextureCache::get() reads the file, checks its header, reserves an atlas cell if the picture is
 * small, and either keeps the compressed bytes or queues a PictureDecode. Texture::glHandle()
 * later obtains the pixels and uploads them to the page or to a texture of its own. The decoding
 * thread touches only the job queue and the jobs, each behind its own mutex, while GL calls stay
 * out of it.
 */
#include "engine/render/texture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/gl_generation.h"
#include "engine/render/png_image.h"
#include "engine/services/files.h"

namespace engine {

namespace {
// Limit of 67108864 bytes on the compressed file, passed both at the first read and when a picture
// is read again.
constexpr size_t kMaxPictureBytes = 64u << 20;
}

Texture::Texture(std::string path, int width, int height)
    : path_(std::move(path)), width_(width), height_(height) {}

Texture::~Texture() {
    // A packed picture leaves gl_ at 0, so it never deletes the page's texture, which other
    // pictures may share.
    if (gl_ && glGeneration_ == glGeneration()) {
        GLuint handle = gl_;
        glDeleteTextures(1, &handle);
        glNameDeleted(GlObject::Texture, handle);
    }
}

// Expects a texture that holds no GL name yet, since gl_ is simply overwritten. Setting tried_
// keeps glHandle() from loading a file over it.
void Texture::adoptGlHandle(unsigned handle, int width, int height) {
    gl_ = handle;
    glGeneration_ = glGeneration();
    width_ = width;
    height_ = height;
    flippedY_ = true;
    tried_ = true;
}

unsigned createGlTexture(int w, int h, const void* rgba) {
    GLuint handle = 0;
    glGenTextures(1, &handle);
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // GLES 2 samples a texture without mipmaps, or one whose sides are not powers of two, as black
    // unless the filter and wrap modes are like these.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &handle);
        return 0;
    }
    glNameMade(GlObject::Texture, handle);
    return handle;
}

AtlasPage::~AtlasPage() {
    if (gl_ && glGeneration_ == glGeneration()) {
        GLuint handle = gl_;
        glDeleteTextures(1, &handle);
        glNameDeleted(GlObject::Texture, handle);
    }
}

// For 100x50 pictures on an empty page, cells are 102x52: the first picture lands at 1,1, five
// fill 510 pixels, and the sixth opens a shelf at 52 and lands at 1,53. Cells are never given
// back.
bool AtlasPage::reserve(int w, int h, int& x, int& y) {
    const int cellW = w + 2, cellH = h + 2;  // the picture and its border
    if (cellW > kSide || cellH > kSide) return false;
    if (shelfX_ + cellW > kSide) {  // next shelf
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (shelfY_ + cellH > kSide) return false;
    x = shelfX_ + 1;
    y = shelfY_ + 1;
    shelfX_ += cellW;
    // The shelf may still grow taller, because nothing has been placed below it yet.
    shelfHeight_ = std::max(shelfHeight_, cellH);
    return true;
}

unsigned AtlasPage::glHandle() {
    if (forgetStaleGlName(gl_, glGeneration_)) tried_ = false;
    if (gl_ || tried_) return gl_;
    // Set before the attempt, so a failed creation is logged once and not repeated at each draw.
    tried_ = true;
    gl_ = createGlTexture(kSide, kSide, nullptr);
    if (!gl_) logLine("atlas page creation failed");
    return gl_;
}

// Needs w and h of at least 1 and w * h * 4 bytes of pixels; x and y are those given by reserve(),
// which leaves room for the border at x - 1, y - 1.
bool AtlasPage::upload(int x, int y, int w, int h, const uint8_t* rgba) {
    GLuint handle = glHandle();
    if (!handle) return false;
    // The picture with its edge rows and columns repeated once around it.
    const int bw = w + 2, bh = h + 2;
    std::vector<uint8_t> cell(size_t(bw) * size_t(bh) * 4);
    for (int row = 0; row < bh; ++row) {
        // For h = 3 the five cell rows take source rows 0, 0, 1, 2, 2.
        const int from = std::clamp(row - 1, 0, h - 1);
        const uint8_t* src = rgba + size_t(from) * size_t(w) * 4;
        uint8_t* dst = cell.data() + size_t(row) * size_t(bw) * 4;
        std::memcpy(dst + 4, src, size_t(w) * 4);
        std::memcpy(dst, src, 4);
        std::memcpy(dst + size_t(w + 1) * 4, src + size_t(w - 1) * 4, 4);
    }
    glBindTexture(GL_TEXTURE_2D, handle);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x - 1, y - 1, bw, bh, GL_RGBA, GL_UNSIGNED_BYTE, cell.data());
    return glGetError() == GL_NO_ERROR;
}

void Texture::packInto(AtlasPage* page, int x, int y) {
    page_ = page;
    pageX_ = x;
    pageY_ = y;
    // Leaves the border out: a 64x32 picture gets a rectangle 0.125 wide and 0.0625 high.
    const float side = float(AtlasPage::kSide);
    glRect_ = Rect(float(x) / side, float(y) / side, float(width_) / side, float(height_) / side);
}

// Called with the lock held and the state Queued, and returns with the lock held. Running is set
// before unlocking so that no second thread starts the job, and the slow decode runs unlocked.
// Results are stored under the lock before Done is announced.
void PictureDecode::decode(std::unique_lock<std::mutex>& lock) {
    state = State::Running;
    std::string bytes = std::move(png);
    lock.unlock();
    std::vector<uint8_t> pixels;
    int w = 0, h = 0;
    bool decoded = decodePngPremultiplied(bytes, pixels, w, h);
    bytes.clear();
    bytes.shrink_to_fit();
    lock.lock();
    rgba = std::move(pixels);
    width = w;
    height = h;
    ok = decoded;
    state = State::Done;
    done.notify_all();
}

void PictureDecode::runOrWait() {
    std::unique_lock lock(mutex);
    if (state == State::Queued) decode(lock);
    // Returns at once if the job was decoded just above or earlier; it sleeps only while the other
    // thread is decoding.
    done.wait(lock, [&] { return state == State::Done; });
}

void PictureDecode::runIfQueued() {
    std::unique_lock lock(mutex);
    if (state == State::Queued) decode(lock);
}

unsigned Texture::glHandle() {
    // On a new context the picture is decoded and uploaded again from its file.
    if (forgetStaleGlName(gl_, glGeneration_)) {
        tried_ = false;
        // The page's new texture starts without this picture, so each packed picture has to write
        // its own cell again.
        uploadedToPage_ = false;
    }
    if (page_ && uploadedToPage_) return page_->glHandle();
    if (gl_ || tried_) return gl_;
    tried_ = true;
    if (path_.empty()) return 0;  // transparent: nothing to draw
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    bool decoded = false;
    if (decode_) {
        // Decoded ahead: usually done by now; otherwise wait rather than draw it blank.
        decode_->runOrWait();
        // Done is the final state and neither thread writes the job after it, so the results can
        // be taken without the lock.
        rgba = std::move(decode_->rgba);
        w = decode_->width;
        h = decode_->height;
        decoded = decode_->ok;
        decode_.reset();
    } else {
        if (png_.empty()) {
            auto bytes =
                source_ ? source_.read(kMaxPictureBytes) : readFile(path_, kMaxPictureBytes);
            if (bytes) png_ = std::move(*bytes);
        }
        decoded = decodePngPremultiplied(png_, rgba, w, h);
        png_.clear();
        png_.shrink_to_fit();
    }
    if (!decoded) {
        logLine("texture decode failed: %s", name_.empty() ? path_.c_str() : name_.c_str());
        return 0;
    }
    if (page_) {
        // The cell was sized from the header read at load time. A file that decodes to another
        // size now is refused, as larger pixels would overwrite neighbouring cells.
        if (w != width_ || h != height_ || !page_->upload(pageX_, pageY_, w, h, rgba.data())) {
            logLine("texture upload failed: %s", path_.c_str());
            return 0;
        }
        uploadedToPage_ = true;
        return page_->glHandle();
    }
    GLint maxSide = 0;
    // A picture within kMaxTextureSide can still exceed what this device supports.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (w > maxSide || h > maxSide) {
        logLine("texture too large for GL (%dx%d > %d): %s", w, h, int(maxSide), path_.c_str());
        return 0;
    }
    gl_ = createGlTexture(w, h, rgba.data());
    if (!gl_) logLine("texture upload failed: %s", path_.c_str());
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
    // Stores an empty 0x0 texture under the name, so asking again returns it without another
    // search or report until removeAll().
    auto broken = [&](const char* why) -> Texture* {
        logLine("picture %s: %s", why, name.c_str());
        trace::missing("file", name, "");
        return keep(make<Texture>(std::string(), 0, 0));
    };

    FoundFile file = files_.open(name);
    if (!file) return broken("not found");
    const std::string& path = file.path();
    auto same = byPath_.find(path);
    if (same != byPath_.end()) {
        // A second name for the same file shares the texture, which keeps the name it was first
        // loaded under.
        textures_[name] = same->second;
        return same->second;
    }
    ++reads_;
    auto bytes = file.read(kMaxPictureBytes);
    if (!bytes) return broken("unreadable");
    std::string why;
    auto header = inspectPng(*bytes, &why);
    if (!header) return broken(why.c_str());
    if (header->width > kMaxTextureSide || header->height > kMaxTextureSide)
        return broken("too large");
    auto texture = make<Texture>(path, header->width, header->height);
    if (decodeAhead_) {
        auto job = std::make_shared<PictureDecode>();
        job->png = std::move(*bytes);
        texture->setDecode(job);
        queueDecode(job);
    } else {
        texture->setPngData(std::move(*bytes));
    }
    if (header->width <= AtlasPage::kMaxPicture && header->height <= AtlasPage::kMaxPicture) {
        int x = 0, y = 0;
        if (!page_ || !page_->reserve(header->width, header->height, x, y)) {
            page_ = make<AtlasPage>();
            // Cannot fail: the largest cell is 130x130 and the new page is 512x512. The old page
            // lives on through the textures packed into it.
            page_->reserve(header->width, header->height, x, y);
        }
        texture->packInto(page_, x, y);
    }
    byPath_[path] = texture;
    texture->setSource(std::move(file));  // `path` is not used after this
    // Dead entries are swept only when the vector is full and about to grow, which keeps the list
    // bounded without a scan on each load.
    if (loaded_.size() >= 64 && loaded_.size() == loaded_.capacity())
        std::erase_if(loaded_, [](const Weak<Texture>& w) { return !w.alive(); });
    loaded_.emplace_back(texture.get());
    return keep(texture);
}

void TextureCache::removeAll() {
    textures_.clear();
    byPath_.clear();
    page_.reset();
}

int TextureCache::liveTextures() const {
    int n = 0;
    // Placeholders for broken pictures never enter loaded_, and a file known by two names counts
    // once.
    for (const Weak<Texture>& w : loaded_) n += w.alive() ? 1 : 0;
    return n;
}

TextureCache::~TextureCache() {
    {
        // Setting the flag under the mutex means the thread cannot check it, miss the notification
        // and then sleep forever. The join must finish before the queue and mutex are destroyed.
        std::lock_guard lock(queueMutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    if (decoder_.joinable()) decoder_.join();
}

void TextureCache::queueDecode(const std::shared_ptr<PictureDecode>& job) {
    {
        std::lock_guard lock(queueMutex_);
        queue_.push_back(job);
    }
    if (!decoder_.joinable()) decoder_ = std::thread([this] { decodeLoop(); });
    queued_.notify_one();
}

void TextureCache::decodeLoop() {
    for (;;) {
        std::shared_ptr<PictureDecode> job;
        {
            std::unique_lock lock(queueMutex_);
            queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            // Jobs still queued are left undecoded; a texture that outlives the cache decodes its
            // own through runOrWait().
            if (stopping_) return;
            job = queue_.front().lock();
            queue_.pop_front();
        }
        // Runs after the queue's mutex is released, so get() can queue more pictures during a
        // decode.
        if (job) job->runIfQueued();
    }
}

}  // namespace engine

#include "engine/services/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "engine/services/zip_archive.h"

namespace engine {

namespace {

// stat() follows symbolic links, so a link to a regular file counts, while a folder does not.
bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An empty `dir` adds no slash, and an empty `name` leaves a trailing one: "save" and "" give
// "save/", which setWritableFolder() relies on.
std::string joinPath(const std::string& dir, const std::string& name) {
    std::string out;
    out.reserve(dir.size() + name.size() + 1);
    out.append(dir);
    if (!dir.empty() && dir.back() != '/') out.push_back('/');
    out.append(name);
    return out;
}

// Opens `path` for reading when it is a regular file (the test fullPath makes),
// with its size in `size`. Nothing there: false. A regular file that cannot be
// opened: true, with the reason in `openError` (a read of it fails as readFile would).
bool openIfFile(const std::string& path, int& fd, int& openError, size_t& size) {
    // Non-blocking, so that a FIFO or a device is only looked at, never waited on.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            size = size_t(st.st_size);
            return true;
        }
        ::close(fd);
        fd = -1;
        return false;
    }
    openError = errno;
    if (openError == ENOENT || openError == ENOTDIR) return false;
    return isFile(path);
}

// Reads the open regular file `fd` of `size` bytes whole and closes it. Each
// failure leaves errno saying why: EFBIG for a file over the limit.
std::optional<std::string> readOpen(int fd, size_t size, size_t limit) {
    auto fail = [fd](int err) {
        ::close(fd);
        errno = err;
        return std::nullopt;
    };
    if (size > limit) return fail(EFBIG);
    // Read straight into the text. A read of a regular file that gives less
    // than asked has reached its end, so asking one byte more than the size
    // reads a file that has not grown in one call.
    std::string data(size + 1, '\0');
    size_t got = 0;
    for (;;) {
        if (got == data.size()) data.resize(std::min(data.size() * 2, limit + 1));
        const size_t wanted = data.size() - got;
        ssize_t n = ::read(fd, data.data() + got, wanted);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        got += size_t(n);
        if (got > limit) return fail(EFBIG);
        if (size_t(n) < wanted) break;
    }
    ::close(fd);
    data.resize(got);
    return data;
}

bool writeAll(int fd, const std::string& data) {
    const char* p = data.data();
    size_t left = data.size();
    while (left > 0) {
        // write() may take fewer bytes than asked, so the loop moves on by `n` and tries again
        // with the rest; a call interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= size_t(n);
    }
    return true;
}

}  // namespace

void Files::setResourceRoot(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    root_ = std::move(dir);
    base_ = root_;
    pack_ = isFile(root_) ? openContentPack(root_) : nullptr;
    if (pack_) base_ = joinPath(root_, std::string(kPackContentFolder));
}

bool Files::inPack(const std::string& path) const {
    return pack_ && path.size() > root_.size() && path[root_.size()] == '/' &&
           path.compare(0, root_.size(), root_) == 0;
}

int64_t Files::packEntry(const std::string& path) const {
    if (!inPack(path)) return -1;
    return pack_->find(std::string_view(path).substr(root_.size() + 1), kPackContentFolder);
}

void Files::addSearchFolder(const std::string& folder) {
    folders_.push_back(folder);
}

// The first place `name` names that `found` accepts, in lookup order: an
// absolute path as it is, else the root, then each search folder (relative
// ones under the root). Empty when none does.
template <class Found>
std::string Files::firstMatch(const std::string& name, Found&& found) const {
    if (name.empty()) return {};
    if (name.front() == '/') return found(name) ? name : std::string();
    std::string inRoot = joinPath(base_, name);
    if (found(inRoot)) return inRoot;
    for (const std::string& folder : folders_) {
        std::string dir = folder.front() == '/' ? folder : joinPath(base_, folder);
        std::string candidate = joinPath(dir, name);
        if (found(candidate)) return candidate;
    }
    return {};
}

std::string Files::fullPath(const std::string& name) const {
    return firstMatch(name, [this](const std::string& path) {
        return inPack(path) ? packEntry(path) >= 0 : isFile(path);
    });
}

FoundFile Files::open(const std::string& name) const {
    int fd = -1, openError = 0;
    size_t size = 0;
    int64_t entry = -1;
    std::string path = firstMatch(name, [&](const std::string& candidate) {
        if (inPack(candidate)) return (entry = packEntry(candidate)) >= 0;
        return openIfFile(candidate, fd, openError, size);
    });
    if (path.empty()) return {};
    if (entry >= 0) return FoundFile(std::move(path), pack_, entry);
    return FoundFile(std::move(path), fd, openError, size);
}

std::optional<std::string> Files::read(const std::string& fullPath, size_t limit) const {
    if (!inPack(fullPath)) return readFile(fullPath, limit);
    const int64_t entry = packEntry(fullPath);
    if (entry < 0) {
        errno = ENOENT;
        return std::nullopt;
    }
    return pack_->read(entry, limit);
}

FoundFile::FoundFile(std::string path, std::shared_ptr<const ZipArchive> pack, int64_t entry)
    : path_(std::move(path)), pack_(std::move(pack)), entry_(entry) {}

FoundFile::FoundFile(FoundFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(std::exchange(other.fd_, -1)),
      openError_(other.openError_),
      size_(other.size_),
      pack_(std::move(other.pack_)),
      entry_(other.entry_) {
    other.path_.clear();
}

FoundFile& FoundFile::operator=(FoundFile&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        path_ = std::move(other.path_);
        other.path_.clear();
        fd_ = std::exchange(other.fd_, -1);
        openError_ = other.openError_;
        size_ = other.size_;
        pack_ = std::move(other.pack_);
        entry_ = other.entry_;
    }
    return *this;
}

FoundFile::~FoundFile() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> FoundFile::read(size_t limit) {
    if (pack_) return pack_->read(entry_, limit);
    if (fd_ < 0) {
        // The open was refused (or the file was read already): try as readFile would.
        if (path_.empty()) {
            errno = ENOENT;
            return std::nullopt;
        }
        if (openError_) {
            errno = openError_;
            return std::nullopt;
        }
        return readFile(path_, limit);
    }
    return readOpen(std::exchange(fd_, -1), size_, limit);
}

std::optional<std::string> Files::readText(const std::string& name) const {
    FoundFile file = open(name);
    if (!file) return std::nullopt;
    return file.read();
}

void Files::setWritableFolder(std::string dir) {
    // An empty folder means the current one, so writable_ becomes "./" and not an empty string.
    if (dir.empty()) dir.push_back('.');
    makeDirectories(dir);
    writable_ = joinPath(dir, "");
}

void Files::clear() {
    root_.clear();
    base_.clear();
    pack_.reset();
    folders_.clear();
    writable_.clear();
}

std::optional<std::string> readFile(const std::string& path, size_t limit) {
    // Non-blocking, so that a FIFO or a device is refused, not waited on.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat st;
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err) {
        ::close(fd);
        errno = err;
        return std::nullopt;
    }
    return readOpen(fd, size_t(st.st_size), limit);
}

bool isSpecialFile(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) ||
                                               S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

bool writeFileAtomic(const std::string& path, const std::string& data) {
    if (isSpecialFile(path)) {
        errno = EINVAL;
        return false;
    }
    // The temporary file sits next to the target so that rename() stays on one
    // file system and replaces the target in one step; its data is synced first,
    // so even a power cut cannot leave a new name on empty contents.
    const std::string suffix = kTemporarySuffix;
    std::string temp = path + ".XXXXXX" + suffix;
    int fd = ::mkostemps(temp.data(), int(suffix.size()), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = writeAll(fd, data) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::chmod(temp.c_str(), 0644) == 0;
    if (ok) ok = ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

int removeTemporaryFiles(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return 0;
    const size_t suffixLength = std::strlen(kTemporarySuffix);
    int removed = 0;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        // A name that is nothing but the suffix is kept too, since something must stand before it.
        if (name.size() <= suffixLength ||
            name.compare(name.size() - suffixLength, suffixLength, kTemporarySuffix) != 0)
            continue;
        struct stat st;
        std::string path = joinPath(dir, name);
        // lstat() does not follow links, so a symbolic link with this suffix is left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(d);
    return removed;
}

bool makeDirectories(const std::string& dir) {
    if (dir.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos <= dir.size()) {
        size_t slash = dir.find('/', pos);
        if (slash == std::string::npos) slash = dir.size();
        // Each round makes one more level: "a/b/c" creates "a", "a/b" and "a/b/c". A leading slash
        // gives an empty first part, which is skipped.
        partial = dir.substr(0, slash);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        pos = slash + 1;
    }
    // EEXIST is also what mkdir() says when a plain file has the name, so the final stat() decides
    // whether a folder is really there.
    struct stat st;
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::pair<int, int>> pngSize(const std::string& path) {
    // Only the signature and the IHDR chunk are read: 8 + 25 bytes.
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    unsigned char header[33];
    size_t got = std::fread(header, 1, sizeof header, file);
    std::fclose(file);
    if (got != sizeof header) return std::nullopt;

    spng_ctx* ctx = spng_ctx_new(0);
    if (!ctx) return std::nullopt;
    std::optional<std::pair<int, int>> result;
    spng_ihdr ihdr;
    // Both sides must lie between 1 and 32768, so the conversion to int below cannot overflow.
    if (spng_set_png_buffer(ctx, header, sizeof header) == 0 && spng_get_ihdr(ctx, &ihdr) == 0 &&
        ihdr.width > 0 && ihdr.height > 0 && ihdr.width <= 1u << 15 && ihdr.height <= 1u << 15) {
        result = std::make_pair(int(ihdr.width), int(ihdr.height));
    }
    spng_ctx_free(ctx);
    return result;
}

}  // namespace engine

// File lookup: a resource root, search folders tried in order behind it, and the
// writable folder.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class ZipArchive;

// A file found by name and held open for reading, so that a lookup followed by
// a read costs no separate existence check. Empty when nothing was found.
class FoundFile {
public:
    FoundFile() = default;
    FoundFile(std::string path, int fd, int openError, size_t size)
        : path_(std::move(path)), fd_(fd), openError_(openError), size_(size) {}
    // An entry of the content pack.
    FoundFile(std::string path, std::shared_ptr<const ZipArchive> pack, int64_t entry);
    FoundFile(FoundFile&& other) noexcept;
    FoundFile& operator=(FoundFile&& other) noexcept;
    FoundFile(const FoundFile&) = delete;
    FoundFile& operator=(const FoundFile&) = delete;
    ~FoundFile();

    explicit operator bool() const { return !path_.empty(); }
    // The full path, as Files::fullPath gives it.
    const std::string& path() const { return path_; }
    // The whole file, as readFile(path(), limit) would read it (errno set on failure).
    std::optional<std::string> read(size_t limit = 256u << 20);

private:
    std::string path_;
    int fd_ = -1;
    int openError_ = 0;  // why a file that exists could not be opened
    size_t size_ = 0;    // when it was opened
    std::shared_ptr<const ZipArchive> pack_;  // set for an entry of the content pack
    int64_t entry_ = -1;
};

class Files {
public:
    // A folder, or an APK-shaped zip (the content under "assets/") whose files
    // are then read from it in place; the names and the lookup order stay the
    // same. A zip that cannot serve is logged once and finds nothing.
    void setResourceRoot(std::string dir);
    const std::string& resourceRoot() const { return root_; }
    void addSearchFolder(const std::string& folder);  // relative to the root
    const std::vector<std::string>& searchFolders() const { return folders_; }
    // Full path of `name`: the root first, then each search folder in order; an
    // absolute path is taken as it is. Empty when nothing exists. A file of the
    // content pack has the pack's path followed by its entry name
    // (".../content.zip/assets/sounds/bg.mp3"): read it with read().
    std::string fullPath(const std::string& name) const;
    bool exists(const std::string& name) const { return !fullPath(name).empty(); }
    // The file fullPath(name) names, opened in the same pass.
    FoundFile open(const std::string& name) const;
    std::optional<std::string> readText(const std::string& name) const;
    // The whole file at a full path as fullPath() gives it, from the content
    // pack or the file system (errno set on failure, as readFile does).
    std::optional<std::string> read(const std::string& fullPath,
                                    size_t limit = 256u << 20) const;
    // Whether the resource root is a content pack that opened.
    bool readsFromPack() const { return pack_ != nullptr; }

    void setWritableFolder(std::string dir);  // created when missing
    // Ends with '/'.
    const std::string& writableFolder() const { return writable_; }
    void clear();

private:
    template <class Found>
    std::string firstMatch(const std::string& name, Found&& found) const;
    // The entry of the pack that `path` names, or -1 (also when it is outside the pack).
    int64_t packEntry(const std::string& path) const;
    bool inPack(const std::string& path) const;
    std::string root_;
    std::string base_;  // where relative names are joined: the root, or its assets/ when a pack
    std::shared_ptr<const ZipArchive> pack_;
    std::vector<std::string> folders_;
    std::string writable_;
};

// Every temporary file we write (atomic writes, downloads in progress) ends with
// this suffix, so stale ones left by a killed process can be found and removed.
inline constexpr const char* kTemporarySuffix = ".part";

// Removes the temporary files left in `dir` itself (not its subfolders) and
// returns how many went. Only for a folder no other process is writing into.
int removeTemporaryFiles(const std::string& dir);

// Whole-file helpers. readFile leaves errno set when it fails (EFBIG: over `limit`,
// EINVAL: not a regular file, which is never waited on).
std::optional<std::string> readFile(const std::string& path, size_t limit = 256u << 20);
// Writes through a temporary file and a rename: readers see the old or the new file.
// Refused (EINVAL) when a special file stands at `path`.
bool writeFileAtomic(const std::string& path, const std::string& data);
// Whether a FIFO, a socket or a device stands at `path` itself (links not
// followed): nothing the game writes goes there, nothing it reads comes from one.
bool isSpecialFile(const std::string& path);
bool makeDirectories(const std::string& dir);

// Picture size from a PNG header (no decoding). Empty when not a readable PNG.
std::optional<std::pair<int, int>> pngSize(const std::string& path);

}  // namespace engine

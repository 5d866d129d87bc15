// A zip file read in place: its table of entries is read when it is opened,
// and any entry is read whole on demand, without unpacking anything to disk.
// The content of an app's package (an APK: a zip whose content stands under
// "assets/") is read this way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

struct zip;

namespace engine {

class ZipArchive {
public:
    // Opens `path` read-only; nothing is ever written into it. Null when it is
    // not a readable zip, with the reason in `why` (one short phrase).
    static std::shared_ptr<const ZipArchive> open(const std::string& path, std::string* why);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::string& path() const { return path_; }
    size_t fileCount() const { return entries_.size(); }

    // The entry of the file `name` (a path inside the zip, "." and ".." steps
    // and doubled slashes resolved; none may climb out of it), or -1. Only
    // files under the folder `within` count when it is given. Folder entries
    // are not files.
    int64_t find(std::string_view name, std::string_view within = {}) const;
    // Whether any file stands under `folder` ("assets").
    bool hasFolder(std::string_view folder) const;
    // The whole entry, checked against its checksum. errno says why it failed:
    // EFBIG over `limit`, EIO for a damaged entry (logged once per entry).
    std::optional<std::string> read(int64_t entry, size_t limit) const;

private:
    ZipArchive(std::string path, zip* archive) : path_(std::move(path)), zip_(archive) {}
    std::string path_;
    zip* zip_;
    std::unordered_map<std::string, int64_t> entries_;  // files by their name
    // libzip's archive is not to be used from two threads at once.
    mutable std::mutex mutex_;
    mutable std::unordered_set<int64_t> reportedDamaged_;
};

// Opens the APK-shaped zip at `path` as a resource root: null, after one log
// line saying why, when it is not a zip, is cut short, cannot be read or has
// nothing under "assets/".
std::shared_ptr<const ZipArchive> openContentPack(const std::string& path);

// The folder inside a content pack under which its content stands.
inline constexpr std::string_view kPackContentFolder = "assets";

}  // namespace engine

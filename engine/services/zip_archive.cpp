/*
 * Serves files out of a zip through libzip. Opening builds a map from entry names to entry
 * numbers; find cleans up a path and looks it up there, and read takes that number and returns the
 * unpacked bytes. The map does not change after opening, so lookups take no lock, while read holds
 * one for the shared libzip handle and the set of entries already reported. Opening a content pack
 * adds the log line and the demand for a content folder.
 */
#include "engine/services/zip_archive.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/base/log.h"

namespace engine {

namespace {

constexpr const char* kLogBadPack = "content pack %s: %s";
constexpr const char* kLogNoAssets = "content pack %s: nothing under assets/, no content can be found";
constexpr const char* kLogDamagedEntry = "content pack %s: %s is damaged (%s)";

// Whether the file starts as a zip does (a local entry header): such a file
// that libzip cannot find the table of entries of was cut short.
bool startsLikeZip(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    char magic[4] = {};
    const size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    return got == sizeof magic && std::memcmp(magic, "PK\3\4", 4) == 0;
}

// Only ZIP_ER_NOZIP needs a second look at the file, since libzip gives that code both for a
// truncated zip and for something else entirely.
std::string openFailure(const std::string& path, int code) {
    switch (code) {
        case ZIP_ER_NOZIP:
            return startsLikeZip(path) ? "cut short: its table of entries is missing"
                                       : "not a zip file";
        case ZIP_ER_NOENT: return "no such file";
        case ZIP_ER_INCONS: return "damaged: its table of entries does not match its contents";
        default: break;
    }
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The message belongs to `error`, so it is copied into `text` before zip_error_fini releases
    // it.
    std::string text = std::string("cannot be read: ") + zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// `name` with "." steps and empty ones left out and each ".." taking back the
// step before it. Empty when it names no file: it climbs out, is empty or ends
// with a slash.
std::string normalName(std::string_view name) {
    if (name.empty() || name.back() == '/') return {};
    std::string out;
    std::vector<size_t> starts;  // where each kept step begins in `out`
    size_t at = 0;
    while (at <= name.size()) {
        size_t slash = name.find('/', at);
        if (slash == std::string_view::npos) slash = name.size();
        const std::string_view step = name.substr(at, slash - at);
        at = slash + 1;
        if (step.empty() || step == ".") continue;
        if (step == "..") {
            if (starts.empty()) return {};
            out.resize(starts.back());
            starts.pop_back();
            continue;
        }
        // The start is noted before the slash is added, so a later ".." removes the slash too. For
        // "a/b/../c" the starts are 0 and 1; ".." cuts "a/b" back to "a", and "c" then gives
        // "a/c".
        starts.push_back(out.size());
        if (!out.empty()) out.push_back('/');
        out.append(step);
    }
    return out;
}

}  // namespace

std::shared_ptr<const ZipArchive> ZipArchive::open(const std::string& path, std::string* why) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        if (why) *why = openFailure(path, code);
        return nullptr;
    }
    // From here `out` owns the archive and its destructor closes it. The constructor is private,
    // so make_shared cannot be used.
    std::shared_ptr<ZipArchive> out(new ZipArchive(path, archive));
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    out->entries_.reserve(size_t(count > 0 ? count : 0));
    for (zip_int64_t i = 0; i < count; ++i) {
        // Raw names are the bytes as stored, with no character set conversion, so lookups compare
        // exact bytes.
        const char* name = zip_get_name(archive, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!name || !*name || name[std::strlen(name) - 1] == '/') continue;  // a folder
        out->entries_.emplace(name, i);  // of two alike, the first counts
    }
    return out;
}

ZipArchive::~ZipArchive() {
    zip_discard(zip_);  // closes without writing anything
}

int64_t ZipArchive::find(std::string_view name, std::string_view within) const {
    const std::string normal = normalName(name);
    // Tested on the cleaned name, so "assets/../lib/x" counts as "lib/x" and is refused within
    // "assets". The slash test keeps out "assets2/x". `within` itself is not cleaned and must come
    // without a trailing slash.
    if (!within.empty() && !(normal.size() > within.size() && normal[within.size()] == '/' &&
                             normal.compare(0, within.size(), within) == 0))
        return -1;
    // A name that cleaned up to nothing is not found here, because open skips empty names.
    auto found = entries_.find(normal);
    return found == entries_.end() ? -1 : found->second;
}

// Scans the files until one matches. Folder entries were left out at opening, so a zip holding
// just an empty "assets/" answers false.
bool ZipArchive::hasFolder(std::string_view folder) const {
    for (const auto& [name, entry] : entries_)
        if (name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
            name[folder.size()] == '/')
            return true;
    return false;
}

std::optional<std::string> ZipArchive::read(int64_t entry, size_t limit) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Called with the lock already held, which covers both the set and the libzip name lookup.
    auto damaged = [&](const char* why) -> std::optional<std::string> {
        if (reportedDamaged_.insert(entry).second) {
            const char* name = zip_get_name(zip_, zip_uint64_t(entry), ZIP_FL_ENC_RAW);
            logLine(kLogDamagedEntry, path_.c_str(), name ? name : "?", why);
        }
        // Set after logging, so that nothing the log call does can overwrite it.
        errno = EIO;
        return std::nullopt;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    // The sign is tested first: a -1 from find would otherwise turn into a huge unsigned index.
    if (entry < 0 || zip_stat_index(zip_, zip_uint64_t(entry), 0, &st) != 0) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (!(st.valid & ZIP_STAT_SIZE)) return damaged("no size");
    // Checked before the buffer is allocated, so an oversized entry costs no memory.
    if (st.size > limit) {
        errno = EFBIG;
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(zip_, zip_uint64_t(entry), 0);
    if (!file) return damaged(zip_strerror(zip_));
    std::string data(size_t(st.size), '\0');
    size_t got = 0;
    zip_int64_t n = 0;
    // One zip_fread may return less than asked. `n` keeps the last result, which later tells a
    // read error (negative) from an early end (0).
    while (got < data.size()) {
        n = zip_fread(file, data.data() + got, data.size() - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    // Reading past the end makes libzip compare the checksum; a byte more than
    // the table promised is damage too.
    std::string why;
    if (got < data.size()) {
        why = n < 0 ? zip_file_strerror(file) : "shorter than its table says";
    } else {
        char extra = 0;
        const zip_int64_t tail = zip_fread(file, &extra, 1);
        if (tail < 0) why = zip_file_strerror(file);
        if (tail > 0) why = "longer than its table says";
    }
    // `why` holds its own copy of the message, as the text from zip_file_strerror goes away with
    // the file.
    zip_fclose(file);
    if (!why.empty()) return damaged(why.c_str());
    return data;
}

std::shared_ptr<const ZipArchive> openContentPack(const std::string& path) {
    std::string why;
    std::shared_ptr<const ZipArchive> pack = ZipArchive::open(path, &why);
    if (!pack) {
        logLine(kLogBadPack, path.c_str(), why.c_str());
        return nullptr;
    }
    // Returning null here drops the last reference to the pack, which closes the archive.
    if (!pack->hasFolder(kPackContentFolder)) {
        logLine(kLogNoAssets, path.c_str());
        return nullptr;
    }
    return pack;
}

}  // namespace engine

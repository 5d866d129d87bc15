#include "engine/services/settings.h"

#include <jansson.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/services/files.h"

namespace engine {

namespace {

// The store is one JSON object: {"format": kFormatName, "version": 1, "values": {...}},
// bool, integer and string values kept as the JSON types of the same kind.
constexpr const char* kFormatKey = "format";
constexpr const char* kFormatName = "mellowpine-settings";
constexpr const char* kVersionKey = "version";
constexpr const char* kValuesKey = "values";
// A string that is not valid UTF-8 (a rule text from the network may be anything)
// cannot be a JSON string; it is kept as {"hex": "..."} instead.
constexpr const char* kHexKey = "hex";
constexpr int kVersion = 1;
// What one write may store (key and value together), and how large the file
// may grow. The reader takes more than a write can leave, so every store that
// was written reads back.
constexpr size_t kMaxValueBytes = 1u << 20;
constexpr size_t kMaxStoreBytes = 8u << 20;
constexpr size_t kMaxReadBytes = 16u << 20;
// A store that cannot be used is kept beside the new one, not thrown away.
constexpr const char* kDamagedSuffix = ".damaged";
// A store that cannot be saved is tried again at most this often (seconds of game time).
constexpr double kRetrySeconds = 1.0;

constexpr const char* kLogUnreadable = "settings store unreadable, starting empty: %s (%s)";
constexpr const char* kLogNotMovedAside =
    "settings store unreadable and could not be kept aside, not written this run: %s (%s)";
constexpr const char* kLogCannotRead =
    "settings store could not be read, left as it is and not written this run: %s (%s)";
constexpr const char* kLogSkippedValue = "settings store: skipped value of key \"%s\" in %s";
constexpr const char* kLogSaveFailed = "settings store could not be saved: %s (%s)";
constexpr const char* kLogSaveRecovered = "settings store saved again: %s";
constexpr const char* kLogValueTooLarge =
    "settings store: write of key \"%s\" refused: %zu bytes, more than %zu";
constexpr const char* kLogStoreFull =
    "settings store: write of key \"%s\" refused: the store would be %zu bytes, more than %zu";

const char* typeName(const Settings::Stored& v) {
    switch (v.index()) {
        case 0:
            return "bool";
        case 1:
            return "int";
        default:
            return "string";
    }
}

trace::ValueView traceValue(const Settings::Stored& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    if (const int* i = std::get_if<int>(&v)) return int64_t(*i);
    return std::string_view(std::get<std::string>(v));
}

json_t* hexString(const std::string& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += kDigits[c >> 4];
        hex += kDigits[c & 15];
    }
    json_t* item = json_object();
    json_object_set_new(item, kHexKey, json_stringn(hex.data(), hex.size()));
    return item;
}

bool fromHex(const char* hex, size_t length, std::string& out) {
    if (length % 2) return false;
    auto digit = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    out.clear();
    for (size_t i = 0; i < length; i += 2) {
        int hi = digit(hex[i]), lo = digit(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
    }
    return true;
}

size_t storedBytes(const std::string& key, const Settings::Stored& v) {
    const std::string* text = std::get_if<std::string>(&v);
    return key.size() + (text ? text->size() : sizeof(int));
}

// The file's text for `values`; empty when jansson cannot make it.
std::string serialise(const std::map<std::string, Settings::Stored>& values) {
    json_t* object = json_object();
    for (const auto& [key, v] : values) {
        json_t* item;
        if (const bool* b = std::get_if<bool>(&v))
            item = json_boolean(*b);
        else if (const int* i = std::get_if<int>(&v))
            item = json_integer(*i);
        else if (!(item = json_stringn(std::get<std::string>(v).data(),
                                       std::get<std::string>(v).size())))
            item = hexString(std::get<std::string>(v));
        json_object_set_new(object, key.c_str(), item);
    }
    json_t* root = json_object();
    json_object_set_new(root, kFormatKey, json_string(kFormatName));
    json_object_set_new(root, kVersionKey, json_integer(kVersion));
    json_object_set_new(root, kValuesKey, object);
    char* text = json_dumps(root, JSON_INDENT(1) | JSON_SORT_KEYS);
    json_decref(root);
    if (!text) return {};
    std::string out(text);
    std::free(text);
    out += '\n';
    return out;
}

// Parses a store file; false (with a reason) when it is not a store of ours.
bool parseStore(const std::string& text, const std::string& path,
                std::map<std::string, Settings::Stored>& out, std::string& reason) {
    json_error_t error;
    json_t* root =
        json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES | JSON_ALLOW_NUL, &error);
    if (!root) {
        reason = text.empty()
                     ? "empty file"
                     : std::string("line ") + std::to_string(error.line) + ": " + error.text;
        return false;
    }
    const char* format = json_string_value(json_object_get(root, kFormatKey));
    json_t* values = json_object_get(root, kValuesKey);
    if (!json_is_object(root) || !format || std::strcmp(format, kFormatName) != 0 ||
        !json_is_integer(json_object_get(root, kVersionKey)) || !json_is_object(values)) {
        json_decref(root);
        reason = "not a settings store";
        return false;
    }
    const char* key;
    json_t* value;
    std::string bytes;
    json_object_foreach(values, key, value) {
        if (json_is_boolean(value)) {
            out[key] = bool(json_is_true(value));
        } else if (json_is_integer(value) && json_integer_value(value) >= INT32_MIN &&
                   json_integer_value(value) <= INT32_MAX) {
            out[key] = int(json_integer_value(value));
        } else if (json_is_string(value)) {
            out[key] = std::string(json_string_value(value), json_string_length(value));
        } else if (json_t* hex = json_object_get(value, kHexKey);
                   json_is_string(hex) && json_object_size(value) == 1 &&
                   fromHex(json_string_value(hex), json_string_length(hex), bytes)) {
            out[key] = bytes;
        } else {
            logLine(kLogSkippedValue, key, path.c_str());
        }
    }
    json_decref(root);
    return true;
}

}  // namespace

void Settings::open(const std::string& path) {
    saveBeforeLeaving();
    values_.clear();
    written_.clear();
    text_.clear();
    saveFailed_ = false;
    heldBack_ = false;
    path_ = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return;  // first launch

    errno = 0;
    std::optional<std::string> text = readFile(path, kMaxReadBytes);
    int err = errno;
    std::string reason;
    if (!text && err != EFBIG) {
        // Not read at all (EACCES, EIO, EMFILE ...): the file may be fine, so it
        // stays where it is and this run writes nothing over it.
        logLine(kLogCannotRead, path.c_str(), std::strerror(err ? err : EIO));
        heldBack_ = true;
        return;
    }
    if (!text) {
        reason = "too large: more than " + std::to_string(kMaxReadBytes) + " bytes";
    } else if (parseStore(*text, path, values_, reason)) {
        return;
    }
    values_.clear();
    if (std::rename(path.c_str(), (path + kDamagedSuffix).c_str()) != 0) {
        logLine(kLogNotMovedAside, path.c_str(), reason.c_str());
        heldBack_ = true;
        return;
    }
    logLine(kLogUnreadable, path.c_str(), reason.c_str());
}

// A held write, or the last one that failed, gets its try before the store goes.
void Settings::saveBeforeLeaving() {
    holding_ = false;
    if (!saveDue_ && !(saveFailed_ && !heldBack_)) return;
    saveDue_ = false;
    persist();
}

void Settings::close() {
    saveBeforeLeaving();
    values_.clear();
    written_.clear();
    text_.clear();
    path_.clear();
    saveFailed_ = false;
    heldBack_ = false;
}

bool Settings::getBool(const std::string& key, bool fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const bool* v = std::get_if<bool>(&it->second);
    return v ? *v : fallback;
}

int Settings::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

std::string Settings::getString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    if (it == values_.end()) return fallback;
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : fallback;
}

void Settings::setBool(const std::string& key, bool value) {
    store(key, value);
}
void Settings::setInt(const std::string& key, int value) {
    store(key, value);
}
void Settings::setString(const std::string& key, const std::string& value) {
    store(key, value);
}

void Settings::store(const std::string& key, Stored value) {
    if (size_t bytes = storedBytes(key, value); bytes > kMaxValueBytes) {
        logLine(kLogValueTooLarge, key.c_str(), bytes, kMaxValueBytes);
        return;
    }
    // The new state is tried on a copy of the entry, so a refused write leaves
    // the old value in place.
    auto [it, inserted] = values_.try_emplace(key, value);
    Stored previous = inserted ? Stored() : std::exchange(it->second, value);
    // Writing the value a key holds leaves the store's text as it was made last.
    if (inserted || previous != value || text_.empty()) {
        std::string text = serialise(values_);
        if (text.size() > kMaxStoreBytes) {
            if (inserted)
                values_.erase(it);
            else
                it->second = std::move(previous);
            logLine(kLogStoreFull, key.c_str(), text.size(), kMaxStoreBytes);
            return;
        }
        text_ = std::move(text);
    }
    if (trace::enabled())
        trace::report("setting",
                      {{"key", key}, {"type", typeName(value)}, {"value", traceValue(value)}});
    if (holding_)
        saveDue_ = true;
    else
        persist();
}

void Settings::saveHeld() {
    holding_ = false;
    if (!saveDue_) return;
    saveDue_ = false;
    persist();
}

void Settings::endFrame(double now) {
    holding_ = false;
    const bool failing = saveFailed_ && !heldBack_;
    if (!saveDue_ && !failing) return;
    // While saves fail, the frame's writes wait for the next try with the rest.
    if (failing && now < retryAt_) return;
    saveDue_ = false;
    persist();
    // A save that has just begun to fail is tried again at the next frame end
    // (retryAt_ set by persist); one that keeps failing a second later.
    if (failing && saveFailed_) retryAt_ = now + kRetrySeconds;
}

void Settings::persist() {
    if (path_.empty()) return;  // an in-memory store (engine tests)
    if (heldBack_) {
        saveFailed_ = true;
        return;
    }
    // A write that leaves the store as it is already on disk (a flag set to
    // the value it has) costs no file replacement.
    if (!saveFailed_ && !written_.empty() && text_ == written_) return;
    errno = 0;
    bool ok = !text_.empty() && writeFileAtomic(path_, text_);
    int err = errno;
    if (!ok && !saveFailed_) {
        logLine(kLogSaveFailed, path_.c_str(), std::strerror(err ? err : EIO));
        retryAt_ = 0;
    }
    if (ok && saveFailed_) logLine(kLogSaveRecovered, path_.c_str());
    saveFailed_ = !ok;
    if (ok)
        written_ = text_;
    else
        written_.clear();
}

}  // namespace engine

// The settings store: typed key-value pairs kept in the writable folder.
//
// Every write replaces the file atomically (temporary file, then rename), so a
// process killed at any moment leaves the old or the new store; writes made
// while saves are held (within one frame) are saved together when the hold
// ends. A write is refused (one log line, nothing changed) when its key and
// value pass 1 MB or the store would pass 8 MB. A file that is not a store is
// logged, kept aside as "<name>.damaged" and read as empty; a file that cannot
// be read at all is left alone and the run keeps its values in memory. A save
// that fails is tried again (see endFrame) and logged once until one succeeds.
// Each write is a `setting` trace event.
#pragma once

#include <map>
#include <string>
#include <variant>

namespace engine {

class Settings {
public:
    // Loads the store from `path` (missing file: empty store).
    void open(const std::string& path);
    void close();
    const std::string& path() const { return path_; }

    bool getBool(const std::string& key, bool fallback) const;
    int getInt(const std::string& key, int fallback) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    void setBool(const std::string& key, bool value);
    void setInt(const std::string& key, int value);
    void setString(const std::string& key, const std::string& value);
    bool has(const std::string& key) const { return values_.count(key) != 0; }

    using Stored = std::variant<bool, int, std::string>;
    const std::map<std::string, Stored>& values() const { return values_; }
    // False after a write could not be saved (the value is kept in memory), and
    // for every write while an unreadable file is left alone.
    bool lastSaveOk() const { return !saveFailed_; }

    // Between these two calls writes change the values at once but the file
    // only once, at the end, with the last state (the frame loop wraps each
    // frame in them: a screen's set-up writes several keys in one frame).
    void holdSaves() { holding_ = true; }
    void saveHeld();
    // The frame loop's end of a frame at game time `now` (seconds): saves what
    // was held and, while saves fail, tries the file again, at the first frame
    // end after the failure and then at most once a second. close() tries once more.
    void endFrame(double now);

private:
    void store(const std::string& key, Stored value);
    void persist();  // saves text_
    std::string path_;
    std::map<std::string, Stored> values_;
    std::string written_;  // the text this run last wrote to the file
    std::string text_;     // the text of the values as they are, when made since the open
    bool saveFailed_ = false;
    bool heldBack_ = false;  // the file on disk could not be read: never write over it
    bool holding_ = false;
    bool saveDue_ = false;  // a write was held: text_ is saved when the hold ends
    double retryAt_ = 0;    // while saves fail: the game time of the next try
    void saveBeforeLeaving();
};

}  // namespace engine

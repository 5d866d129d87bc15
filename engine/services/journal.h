// The journal: one JSON object per line for every trace event, with the virtual
// time `t` (frame / 30), the frame number and the event name first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/object.h"
#include "engine/base/trace.h"

namespace engine {
class Context;
}

class Journal {
public:
    Journal() = default;
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;
    ~Journal();

    // `file`: "" writes no file, "-" standard output. False when the file can't be made.
    bool open(const std::string& file);
    // Lines are also appended here (in-process runs).
    void captureInto(std::vector<std::string>* lines) { capture_ = lines; }
    // Subscribes to the engine's trace (only when there is somewhere to write);
    // lines carry the frame numbers of `ctx`'s clock (0 once it is gone).
    void start(const engine::Context& ctx);
    // Unsubscribes and closes the file.
    void stop();
    // Hands the lines written so far to the file.
    void flush() {
        if (file_) std::fflush(file_);
    }

    void write(const engine::trace::Event& event);
    // One journal line (no newline) for `event` in frame `frame`.
    static std::string format(const engine::trace::Event& event, int64_t frame);

private:
    FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::vector<std::string>* capture_ = nullptr;
    bool subscribed_ = false;
    engine::Weak<const engine::Context> clock_;
};

// Appends `text` as a JSON string literal; bytes that are not UTF-8 become U+FFFD.
void appendJsonString(std::string& out, const std::string& text);
// Shortest text that reads back as `value`, always with a fraction or exponent.
void appendJsonReal(std::string& out, double value);

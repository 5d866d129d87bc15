/*
 * Formats a log line, echoes it to the sink or standard error, then reports it to the trace.
 */
#include "engine/base/log.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "engine/base/trace.h"

namespace engine {

namespace {
bool gEcho = true;
LogSink gSink = nullptr;
}  // namespace

void setLogSink(LogSink sink) {
    gSink = sink;
}

void setLogEcho(bool on) {
    gEcho = on;
}

void logLine(const char* format, ...) {
    char small[512];
    va_list args;
    va_start(args, format);
    va_list copy;
    // Formatting consumes args, so the second pass for text of 512 bytes or more needs its own
    // copy.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (n < 0) {
        text = format;
    } else if (size_t(n) < sizeof small) {
        text.assign(small, size_t(n));
    } else {
        text.resize(size_t(n) + 1);
        std::vsnprintf(text.data(), text.size(), format, copy);
        text.resize(size_t(n));
    }
    va_end(copy);
    // Turning the echo off silences a custom sink too, but not the trace.
    if (gEcho) {
        if (gSink)
            gSink(text.c_str());
        else
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    trace::report("log", {{"text", std::move(text)}});
}

}  // namespace engine

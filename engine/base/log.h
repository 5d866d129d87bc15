// The engine log: printf-style lines, each also reported as a trace event.
#pragma once

namespace engine {

// Writes one line (no trailing newline needed) to standard error and to the trace.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Standard-error echo of log lines on or off (tests turn it off to keep output short).
void setLogEcho(bool on);

// Where the echo goes instead of standard error (null: standard error again).
// The platform's system log is such a sink; it must not log through logLine.
using LogSink = void (*)(const char* text);
void setLogSink(LogSink sink);

}  // namespace engine

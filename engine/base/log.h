// The engine log: printf-style lines, each also reported as a trace event.
#pragma once

namespace engine {

// Writes one line (no trailing newline needed) to standard error and to the trace.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Standard-error echo of log lines on or off (tests turn it off to keep output short).
void setLogEcho(bool on);

}  // namespace engine

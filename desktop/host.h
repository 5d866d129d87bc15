// The desktop host as a library: the `mellowpine` program and the tests run the
// game through the same code. Every run ends with a full teardown (scenes,
// singletons, selector registry, audio, GL context), so consecutive runs in one
// process give identical journals.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "desktop/host_options.h"

// Runs the game as the options say and returns the exit status: 0 at the end of
// a script or when the window is closed, the game's own status when it ends the
// process, 2 for a script error (one line on standard error naming the line),
// 1 when the host cannot start, 3 when another game holds the writable folder,
// 69 when the window has no display to open on.
int runHost(const HostOptions& options);

struct RunResult {
    int status = 0;
    std::vector<std::string> journal;  // the journal lines, as written to a file
    std::string error;                 // the script error line, if any
    uint64_t saturatedSamples = 0;     // samples of the mix clipped to 16 bits
};

// Runs `scriptText` headless in this process and returns what the run journaled.
// `options.scriptFile` names the script in errors and is the base of `include`.
RunResult runScript(const std::string& scriptText, HostOptions options = {});

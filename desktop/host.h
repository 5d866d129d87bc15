// The desktop host as a library: the `mellowpine` program and the tests run the
// game through the same code. Every run ends with a full teardown (scenes,
// singletons, selector registry, audio, GL context), so consecutive runs in one
// process give identical journals.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct HostOptions {
    bool headless = false;        // virtual clock, off-screen GL
    bool window = false;          // --window: play the script in a window at real speed
    bool drawEveryFrame = false;  // headless: draw every frame as the window would
    std::string scriptFile;       // --script
    std::string scriptText;       // in-process: the script itself (scriptFile is then its name)
    std::string journalFile;      // "" none, "-" standard output
    std::string audioOut;         // --audio-out: headless, the run's mix as a WAV file
    int screenWidth = 960;
    int screenHeight = 640;
    std::string resources;    // "" = the build's content
    std::string writable;     // "" = $XDG_DATA_HOME/mellowpine (or ~/.local/share/mellowpine)
    std::string promoServer;  // "" = the build's setting
    double netLatency = 0;    // headless: seconds until a web answer is delivered
    double netTimeout = 10;   // cap on one whole web request or download, connection included
    uint64_t seed = 1;
    uint64_t stormSeed = 1;          // --storm-seed: the script's `storm` stream
    std::string startScreen;         // --start: a screen's class name
    std::string javaSide = "sim";    // "sim" or "none"
    int bannerHeight = 100;          // pixels reported by the simulated Java part
    double bannerDelay = 0.5;        // seconds until the simulated banner answers
    double interstitialDelay = 3.0;  // seconds until the simulated interstitial closes
    bool offline = false;            // --offline: web requests are sent nowhere and never answered
    bool quiet = false;              // no log echo on standard error
    bool help = false;               // --help: print the usage and exit
    bool listCommands = false;       // --list-commands: print the script commands and exit

    // In-process use: every journal line is appended here as well.
    std::vector<std::string>* journalLines = nullptr;
    // In-process use: called once the script has ended, before the teardown,
    // so a test can look at the running scene and the store.
    std::function<void()> atEnd;
};

// Parses the program's arguments (argv[0] excluded). False with a message on error.
bool parseHostOptions(const std::vector<std::string>& args, HostOptions& options,
                      std::string& error);
// Usage text of the program, made from the option table the parser reads.
const char* hostUsage();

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

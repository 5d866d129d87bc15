// The desktop host's program options: what a run is asked to do, and the
// parser and usage text, both made from one table of options.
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

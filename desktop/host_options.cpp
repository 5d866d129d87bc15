// The host's program options: one table gives the parser and the usage text.
#include "desktop/host_options.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#ifndef MP_DEFAULT_PROMO_SERVER
// Fills in only when the build has not defined the macro. The table shows this text as the
// default, while HostOptions::promoServer stays empty until --promo-server sets it.
#define MP_DEFAULT_PROMO_SERVER "http://127.0.0.1:9"
#endif

namespace {

// What the usage prints after the options.
constexpr const char* kUsageExamples =
    "examples, from the repository root:\n"
    "  build/bin/mellowpine\n"
    "      play in a window (scripts/play builds first, then does the same)\n"
    "  mkdir -p shots && build/bin/mellowpine --script tests/scripts/launch_to_selection.txt "
    "--journal journal.jsonl\n"
    "      a scripted run, headless: events in journal.jsonl, screenshots in shots/\n"
    "  build/bin/mellowpine --start GamePlaySceneBreakFastMaking\n"
    "      play level 1 straight away (any screen's class name works)\n";

// Takes the whole string or nothing: "3s" fails because *end is not the terminator. isfinite is
// needed for "nan", which would slip past both range comparisons. out is written only on success,
// so a bad value leaves the old setting in place.
bool parseDouble(const std::string& s, double lo, double hi, double& out) {
    char* end = nullptr;
    // strtod never clears errno, so an error left by an earlier call would make a good number
    // fail.
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (s.empty() || errno || *end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Same contract as parseDouble, for whole decimal numbers: with base 10, "0x10" stops at the x and
// is refused, and a number too large for long long is caught through errno.
bool parseLong(const std::string& s, long long lo, long long hi, long long& out) {
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (s.empty() || errno || *end || v < lo || v > hi) return false;
    out = v;
    return true;
}

// One program option: its name, its argument ("" for a switch), the default
// the usage shows ("" for none), one line of help, and what it sets (false for
// a bad value). The usage and the parser both come from this table.
struct HostOption {
    const char* name;
    // Non-empty text here is also what makes the parser demand a value for the option.
    const char* argument;
    // Shown in the usage but never applied; the real default is the member initialiser in
    // HostOptions, so change both together.
    const char* byDefault;
    const char* help;
    bool (*apply)(HostOptions& o, const std::string& value);
};

// The handlers most options share: a switch, a text, seconds from 0 to an
// hour, a seed.
template <bool HostOptions::*field>
bool setSwitch(HostOptions& o, const std::string&) {
    o.*field = true;
    return true;
}

// The member is a template argument, so each option gets its own plain function that fits
// HostOption::apply. Any text passes, the empty one included.
template <std::string HostOptions::*field>
bool setText(HostOptions& o, const std::string& value) {
    o.*field = value;
    return true;
}

template <double HostOptions::*field>
bool setSeconds(HostOptions& o, const std::string& value) {
    return parseDouble(value, 0, 3600, o.*field);
}

template <uint64_t HostOptions::*field>
bool setSeed(HostOptions& o, const std::string& value) {
    long long n = 0;
    // The seed goes through a signed type, so "-1" is refused instead of wrapping to a huge
    // unsigned number, and the largest seed accepted is LLONG_MAX.
    if (!parseLong(value, 0, LLONG_MAX, n)) return false;
    o.*field = uint64_t(n);
    return true;
}

// In the order desktop/README.md lists them.
const HostOption kOptions[] = {
    {"--headless", "", "", "off-screen, virtual clock of 1/30 s per frame",
     setSwitch<&HostOptions::headless>},
    {"--window", "", "", "with --script: play the script in a window at real speed",
     setSwitch<&HostOptions::window>},
    {"--draw-every-frame", "", "", "headless: draw every frame",
     setSwitch<&HostOptions::drawEveryFrame>},
    {"--script", "FILE", "", "run the script commands of FILE, then exit",
     setText<&HostOptions::scriptFile>},
    {"--journal", "FILE", "", "one JSON object per event and line ('-': standard output)",
     setText<&HostOptions::journalFile>},
    {"--audio-out", "FILE", "", "headless: the run's mix as a WAV file, frame for frame",
     setText<&HostOptions::audioOut>},
    {"--screen", "WxH", "960x640", "screen size in pixels",
     [](HostOptions& o, const std::string& v) {
         int w = 0, h = 0;
         char extra = 0;
         // The %c is there to catch trailing text: "960x640" converts 2 items, "960x640p" converts
         // 3 and "960" only 1, so just the first passes. The size is stored after every check,
         // never half set.
         if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 16 || h < 16 ||
             w > 8192 || h > 8192)
             return false;
         o.screenWidth = w;
         o.screenHeight = h;
         return true;
     }},
    {"--resources", "DIR", "",
     "content root: a folder, or an APK-shaped zip such as the build's content.zip (default: the "
     "build's content)",
     setText<&HostOptions::resources>},
    {"--writable", "DIR", "$XDG_DATA_HOME/mellowpine", "writable folder",
     setText<&HostOptions::writable>},
    {"--promo-server", "URL", MP_DEFAULT_PROMO_SERVER, "web server of the publisher",
     setText<&HostOptions::promoServer>},
    {"--net-latency", "S", "0", "headless: web answers arrive S virtual seconds later",
     setSeconds<&HostOptions::netLatency>},
    {"--net-timeout", "S", "10", "cap on one whole web request or download",
     [](HostOptions& o, const std::string& v) {
         // setSeconds would accept 0; here the smallest cap is 0.001 s.
         return parseDouble(v, 0.001, 3600, o.netTimeout);
     }},
    {"--offline", "", "", "send no web request (they are journaled, never answered)",
     setSwitch<&HostOptions::offline>},
    {"--seed", "N", "1", "seed of every random choice", setSeed<&HostOptions::seed>},
    {"--storm-seed", "N", "1", "seed of the script's storm gestures",
     setSeed<&HostOptions::stormSeed>},
    {"--start", "SCREEN", "", "start on the screen of that class name",
     setText<&HostOptions::startScreen>},
    {"--java-side", "sim|none", "sim", "simulated Java part or journal only",
     [](HostOptions& o, const std::string& v) {
         if (v != "sim" && v != "none") return false;
         o.javaSide = v;
         return true;
     }},
    {"--banner-height", "PX", "100", "banner height the simulated Java part reports",
     [](HostOptions& o, const std::string& v) {
         long long n = 0;
         if (!parseLong(v, 0, 4096, n)) return false;
         // The narrowing to int loses nothing, since the range check has already limited n to
         // 4096.
         o.bannerHeight = int(n);
         return true;
     }},
    {"--banner-delay", "S", "0.5", "seconds until the simulated banner answers",
     setSeconds<&HostOptions::bannerDelay>},
    {"--interstitial-delay", "S", "3", "seconds until the simulated interstitial closes",
     setSeconds<&HostOptions::interstitialDelay>},
    {"--quiet", "", "", "no log lines on standard error", setSwitch<&HostOptions::quiet>},
    {"--list-commands", "", "", "print the script commands and exit",
     setSwitch<&HostOptions::listCommands>},
    {"--help", "", "", "print this text and exit", setSwitch<&HostOptions::help>},
};

// Both the column width and the printed line come from this text, for example "--screen WxH" or
// "--quiet", so the padding always fits.
std::string synopsis(const HostOption& option) {
    return *option.argument ? std::string(option.name) + " " + option.argument : option.name;
}

// Works in two passes, because the help column can be placed only once the longest synopsis is
// known.
std::string makeUsage() {
    size_t width = 0;
    for (const HostOption& option : kOptions) width = std::max(width, synopsis(option).size());
    auto line = [&](const std::string& left, const std::string& help) {
        // The count is unsigned, so left must not be longer than width + 2. With
        // "--interstitial-delay S" as the longest synopsis, width is 22 and "(none)" gets 22 + 2 -
        // 6 = 18 spaces.
        return "  " + left + std::string(width + 2 - left.size(), ' ') + help + "\n";
    };
    std::string usage = "usage: mellowpine [options]\n" + line("(none)", "play in a window");
    for (const HostOption& option : kOptions) {
        std::string help = option.help;
        if (*option.byDefault) help += std::string(" (default ") + option.byDefault + ")";
        usage += line(synopsis(option), help);
    }
    return usage + kUsageExamples;
}

}  // namespace

const char* hostUsage() {
    // Static, so the pointer handed out stays valid after the return; the text is built once, on
    // the first call.
    static const std::string usage = makeUsage();
    return usage.c_str();
}

// Applies each option as it is read: a repeated option overrides the earlier one, and after an
// error the options before it remain set in o.
bool parseHostOptions(const std::vector<std::string>& args, HostOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        // Splits at the first '=' only, so "--journal=a=b" gives the value "a=b". The value is cut
        // out before name is shortened, since both come from the same string.
        if (size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        if (name == "-h") name = "--help";  // the short form people try first
        const HostOption* option =
            std::find_if(std::begin(kOptions), std::end(kOptions),
                         [&](const HostOption& candidate) { return name == candidate.name; });
        // Names must match exactly. A stray word without dashes ends here too, as there are no
        // positional arguments.
        if (option == std::end(kOptions)) {
            error = "unknown option " + name;
            return false;
        }
        // An inline value counts even when empty, so "--journal=" does not swallow the next
        // argument.
        if (*option->argument && !inlineValue) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            // The next argument is taken whatever it looks like, which lets "--journal -" work;
            // the increment keeps the loop from reading it again as an option.
            value = args[++i];
        }
        if (!option->apply(o, value)) {
            error = "bad value for " + name + ": " + value;
            return false;
        }
    }
    // A script runs headless unless --window asks to watch it.
    if (!o.scriptFile.empty() && !o.window) o.headless = true;
    // Decided after the loop, so the order of arguments does not matter: --window wins over
    // --headless on either side of it.
    if (o.window) o.headless = false;
    return true;
}

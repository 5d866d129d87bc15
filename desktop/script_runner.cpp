#include "desktop/script_runner.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "desktop/dump.h"
#include "desktop/node_path.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/scene/node.h"
#include "engine/render/view.h"
#include "engine/services/files.h"

namespace {

// The main script has depth 0, so the deepest file allowed has depth 15. This also stops a script
// that includes itself.
constexpr int kMaxIncludeDepth = 16;
constexpr double kFramesPerSecond = 30;
constexpr double kMaxWaitSeconds = 24 * 3600;
constexpr int kDefaultDragSteps = 10;
constexpr int kMaxSteps = 100000;
constexpr long kMaxStormGestures = 10000000;
// A storm gesture: a down, up to this many moves, then an up, or one time in
// kStormCancelOneIn a cancel.
constexpr int kStormMaxMoves = 4;
constexpr int kStormCancelOneIn = 8;
constexpr const char* kLogTouchOutside = "touch outside the screen ignored: %.1f %.1f";

// Stripping '\r' lets scripts with Windows line ends work.
std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::istringstream in(s);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// OUT is written only on success. errno is cleared first because strtod sets it on a range error
// but never resets it, the end check turns down "12px", and isfinite turns down "inf" and "nan",
// which strtod accepts.
bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// LO and HI are both allowed values. Base 10 is fixed, so "010" is ten and "0x10" fails at the
// 'x'.
bool parseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Keeps the slash so a file name can be appended directly: "a/b.txt" gives "a/", and "b.txt" gives
// an empty string, which means the current folder.
std::string directoryOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Arguments I and I+1 as a design point.
bool point(const std::vector<std::string>& args, size_t i, engine::Vec2& p) {
    double x, y;
    if (args.size() <= i + 1 || !parseNumber(args[i], x) || !parseNumber(args[i + 1], y))
        return false;
    p = engine::Vec2(float(x), float(y));
    return true;
}

// The centre of the box of the node PATH reaches (and the box); false when none.
bool nodeCentre(engine::Node* scene, const std::string& path, engine::Vec2& centre,
                engine::Rect* box = nullptr) {
    engine::Node* node = findNodeByPath(scene, path);
    if (!node) return false;
    engine::Rect b = node->worldBox();
    centre = b.center();
    if (box) *box = b;
    return true;
}

// Points exactly on an edge count as inside.
bool insideScreen(engine::Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= engine::kDesignSize.width &&
           p.y <= engine::kDesignSize.height;
}

}  // namespace

// One script line as the handlers see it: the command, the rest of the line
// (without a trailing comment, except for the commands that take it verbatim)
// and the rest split into words.
struct ScriptRunner::Line {
    // RAW and FILE refer to strings held by the caller, so a Line must not outlive the runLine()
    // call that builds it. RAW keeps the trailing comment, for error messages.
    const std::string& raw;
    const std::string& file;
    int number;
    int depth;
    std::string command;
    std::string rest;
    std::vector<std::string> args;
};

struct ScriptRunner::Command {
    const char* name;
    const char* arguments;  // as written in a script; "" for none
    const char* help;
    // kWhole: takes the rest of the line as it is (JSON and text may hold '#');
    // kWords: a '#' after the command starts a comment.
    bool whole;
    // One handler may serve several commands; it then tells them apart by Line::command.
    Result (ScriptRunner::*handler)(const Line&);
};

namespace {
constexpr bool kWhole = true;
constexpr bool kWords = false;
}  // namespace

// The script language, in the order desktop/README.md lists it.
const ScriptRunner::Command ScriptRunner::kCommands[] = {
    {"wait", "S", "run round(S x 30) frames (none while in the background)", kWords,
     &ScriptRunner::wait},
    {"down", "X Y", "one touch event, then one frame", kWords, &ScriptRunner::touchAt},
    {"move", "X Y", "one touch event, then one frame", kWords, &ScriptRunner::touchAt},
    {"up", "X Y", "one touch event, then one frame", kWords, &ScriptRunner::touchAt},
    {"cancel", "X Y", "one touch event, then one frame", kWords, &ScriptRunner::touchAt},
    {"tap", "X Y", "down, frame, up, frame", kWords, &ScriptRunner::tap},
    {"tap-node", "PATH", "tap at the centre of the node's box", kWords, &ScriptRunner::tapNode},
    {"drag-node", "PATH TO [STEPS]", "down on PATH, STEPS moves (default 10) to TO, up there",
     kWords, &ScriptRunner::dragNode},
    {"rub-node", "PATH TARGET MOVES",
     "down on PATH, a move to TARGET, MOVES moves to and fro on it, up", kWords,
     &ScriptRunner::rubNode},
    {"key", "back|escape|backspace|other", "a key press and release, then one frame", kWords,
     &ScriptRunner::key},
    {"bridge", "JSON", "the rest of the line as an incoming bridge message (no frame)", kWhole,
     &ScriptRunner::bridge},
    {"background", "", "the app leaves for the background", kWords, &ScriptRunner::switchApp},
    {"foreground", "", "the app comes back to the front", kWords, &ScriptRunner::switchApp},
    {"set", "KEY bool|int|string VALUE", "a settings write (a string is the rest of the line)",
     kWhole, &ScriptRunner::set},
    {"screenshot", "FILE", "draw the current frame and write it as a PNG", kWords,
     &ScriptRunner::screenshot},
    {"dump", "FILE", "the running scene's node tree as JSON", kWords, &ScriptRunner::dump},
    {"echo", "TEXT", "journal a mark with the rest of the line", kWhole, &ScriptRunner::echo},
    {"storm", "N [X0 Y0 X1 Y1]", "N random gestures inside the rectangle (default: the screen)",
     kWords, &ScriptRunner::stormCommand},
    {"include", "FILE", "run the commands of FILE (relative to this script) here", kWords,
     &ScriptRunner::include},
    {"quit", "", "end the run with status 0", kWords, &ScriptRunner::quit},
};

std::string ScriptRunner::commandList() {
    std::vector<std::string> synopses;
    size_t width = 0;
    // The longest synopsis must be known before the first line is written, hence two passes; the
    // help texts start two columns after it.
    for (const Command& c : kCommands) {
        synopses.push_back(*c.arguments ? std::string(c.name) + " " + c.arguments : c.name);
        width = std::max(width, synopses.back().size());
    }
    std::string out;
    for (size_t i = 0; i < synopses.size(); ++i)
        out += "  " + synopses[i] + std::string(width + 2 - synopses[i].size(), ' ') +
               kCommands[i].help + "\n";
    return out;
}

ScriptRunner::Result ScriptRunner::run(const std::string& text, const std::string& name) {
    // A runner can be used again: fail() keeps an error that is already there, so an old one would
    // hide the new.
    error_.clear();
    return runText(text, name, 0);
}

ScriptRunner::Result ScriptRunner::runText(const std::string& text, const std::string& name,
                                           int depth) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Numbers start at 1 and count blank and comment lines, matching what an editor shows.
        ++number;
        Result r = runLine(line, name, number, depth);
        if (r != Result::Finished) return r;
    }
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::fail(const std::string& name, int number,
                                        const std::string& what, const std::string& line) {
    // The first error wins. A message reads like "script error: a.txt:3: tap needs X Y: tap 5".
    if (error_.empty())
        error_ = "script error: " + name + ":" + std::to_string(number) + ": " + what + ": " +
                 trim(line);
    return Result::Error;
}

ScriptRunner::Result ScriptRunner::fail(const Line& line, const std::string& what) {
    return fail(line.file, line.number, what, line.raw);
}

// False means the game has ended, and the caller must return Result::Ended without sending more
// input.
bool ScriptRunner::frame() {
    target_.runFrame();
    return !target_.ended();
}

bool ScriptRunner::touchAndFrame(engine::TouchPhase phase, engine::Vec2 design) {
    // A touch off the screen is dropped, but its frame still runs, so the script keeps its timing.
    if (insideScreen(design))
        target_.touch(phase, design);
    else
        engine::logLine(kLogTouchOutside, double(design.x), double(design.y));
    return frame();
}

// A gesture takes 2 to 6 touches with one frame each. The random numbers all come from storm_, so
// adding, dropping or reordering a draw changes the rest of the storm for a given seed.
bool ScriptRunner::storm(long gestures, engine::Rect area) {
    using engine::TouchPhase;
    auto somewhere = [&] {
        return engine::Vec2(area.origin.x + storm_.unit() * area.size.width,
                            area.origin.y + storm_.unit() * area.size.height);
    };
    for (long g = 0; g < gestures; ++g) {
        if (!touchAndFrame(TouchPhase::Began, somewhere())) return false;
        for (int m = storm_.range(0, kStormMaxMoves); m > 0; --m)
            if (!touchAndFrame(TouchPhase::Moved, somewhere())) return false;
        TouchPhase end =
            storm_.range(1, kStormCancelOneIn) == 1 ? TouchPhase::Cancelled : TouchPhase::Ended;
        if (!touchAndFrame(end, somewhere())) return false;
    }
    return true;
}

ScriptRunner::Result ScriptRunner::runLine(const std::string& rawLine, const std::string& name,
                                           int number, int depth) {
    std::string text = trim(rawLine);
    if (text.empty() || text[0] == '#') return Result::Finished;
    size_t space = text.find_first_of(" \t");
    // For "tap 5 6 # go" the command is "tap" and the rest "5 6 # go"; without a space the whole
    // text is the command and the rest is empty.
    Line line{rawLine,
              name,
              number,
              depth,
              text.substr(0, space),
              space == std::string::npos ? std::string() : trim(text.substr(space)),
              {}};
    const Command* command = std::find_if(std::begin(kCommands), std::end(kCommands),
                                          [&](const Command& c) { return line.command == c.name; });
    if (command == std::end(kCommands)) return fail(line, "unknown command " + line.command);
    // The comment is cut before words() runs, so it never adds arguments: the rest above becomes
    // "5 6". The commands echo, set and bridge keep their '#'.
    if (!command->whole) {
        size_t hash = line.rest.find('#');
        if (hash != std::string::npos) line.rest = trim(line.rest.substr(0, hash));
    }
    line.args = words(line.rest);
    return (this->*command->handler)(line);
}

ScriptRunner::Result ScriptRunner::wait(const Line& line) {
    double s;
    if (line.args.size() != 1 || !parseNumber(line.args[0], s) || s < 0 || s > kMaxWaitSeconds)
        return fail(line, "wait needs seconds (0 or more)");
    if (parseOnly_) return Result::Finished;
    // Rounded to the nearest frame: 0.5 s gives 15 frames, 0.01 s gives 0.3 and so none. The cap
    // of a day keeps the count at 2592000 or less.
    long frames = std::lround(s * kFramesPerSecond);
    for (long i = 0; i < frames; ++i)
        if (!frame()) return Result::Ended;
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::touchAt(const Line& line) {
    using engine::TouchPhase;
    engine::Vec2 p;
    if (line.args.size() != 2 || !point(line.args, 0, p))
        return fail(line, line.command + " needs X Y");
    // Cancelled is the fallback, so a further command routed to this handler needs its own case
    // here.
    TouchPhase phase = line.command == "down"   ? TouchPhase::Began
                       : line.command == "move" ? TouchPhase::Moved
                       : line.command == "up"   ? TouchPhase::Ended
                                                : TouchPhase::Cancelled;
    return touchAndFrame(phase, p) ? Result::Finished : Result::Ended;
}

ScriptRunner::Result ScriptRunner::tap(const Line& line) {
    engine::Vec2 p;
    if (line.args.size() != 2 || !point(line.args, 0, p)) return fail(line, "tap needs X Y");
    return tapAt(p);
}

// Down and up need separate frames so that the game runs once with the finger down.
ScriptRunner::Result ScriptRunner::tapAt(engine::Vec2 p) {
    if (!touchAndFrame(engine::TouchPhase::Began, p)) return Result::Ended;
    return touchAndFrame(engine::TouchPhase::Ended, p) ? Result::Finished : Result::Ended;
}

ScriptRunner::Result ScriptRunner::tapNode(const Line& line) {
    engine::Vec2 c;
    if (line.args.size() != 1) return fail(line, "tap-node needs PATH");
    if (!nodeCentre(target_.scene(), line.args[0], c))
        return fail(line, "no node matches " + line.args[0]);
    // The point was taken before the down, so the up lands there even if the node moves in
    // between.
    return tapAt(c);
}

ScriptRunner::Result ScriptRunner::dragNode(const Line& line) {
    using engine::TouchPhase;
    const std::vector<std::string>& args = line.args;
    long steps = kDefaultDragSteps;
    // Without a third argument parseInt isn't called and the default stays. STEPS must be at least
    // 1, as it is the divisor below.
    if (args.size() < 2 || args.size() > 3 ||
        (args.size() == 3 && !parseInt(args[2], 1, kMaxSteps, steps)))
        return fail(line, "drag-node needs PATH TO [STEPS]");
    // Both nodes are looked up before the first touch, so a wrong path fails without leaving a
    // finger down, and a target that moves during the drag isn't followed.
    engine::Vec2 from, to;
    if (!nodeCentre(target_.scene(), args[0], from))
        return fail(line, "no node matches " + args[0]);
    if (!nodeCentre(target_.scene(), args[1], to)) return fail(line, "no node matches " + args[1]);
    if (!touchAndFrame(TouchPhase::Began, from)) return Result::Ended;
    // Starts at 1 because the down already happened at FROM. With 4 steps the moves fall at 0.25,
    // 0.5, 0.75 and 1, so the last one reaches TO before the up.
    for (long i = 1; i <= steps; ++i) {
        float f = float(i) / float(steps);
        if (!touchAndFrame(TouchPhase::Moved, from + (to - from) * f)) return Result::Ended;
    }
    return touchAndFrame(TouchPhase::Ended, to) ? Result::Finished : Result::Ended;
}

ScriptRunner::Result ScriptRunner::rubNode(const Line& line) {
    using engine::TouchPhase;
    using engine::Vec2;
    const std::vector<std::string>& args = line.args;
    long moves;
    // MOVES may be 0: the gesture is then a down, one move to the target and an up.
    if (args.size() != 3 || !parseInt(args[2], 0, kMaxSteps, moves))
        return fail(line, "rub-node needs PATH TARGET MOVES");
    Vec2 from, centre;
    engine::Rect box;
    if (!nodeCentre(target_.scene(), args[0], from))
        return fail(line, "no node matches " + args[0]);
    if (!nodeCentre(target_.scene(), args[1], centre, &box))
        return fail(line, "no node matches " + args[1]);
    if (!touchAndFrame(TouchPhase::Began, from)) return Result::Ended;
    if (!touchAndFrame(TouchPhase::Moved, centre)) return Result::Ended;
    // To and fro across the middle of the target, staying inside its box.
    Vec2 swing(box.size.width * 0.25f, box.size.height * 0.125f);
    // Also the place of the up when MOVES is 0.
    Vec2 last = centre;
    for (long i = 0; i < moves; ++i) {
        // Even moves go to one side, odd ones to the other. In a box 200 by 80 the swing is (50,
        // 10), so successive points lie 100 apart in x and 20 in y.
        last = i % 2 == 0 ? centre - swing : centre + swing;
        if (!touchAndFrame(TouchPhase::Moved, last)) return Result::Ended;
    }
    return touchAndFrame(TouchPhase::Ended, last) ? Result::Finished : Result::Ended;
}

ScriptRunner::Result ScriptRunner::key(const Line& line) {
    static const std::pair<const char*, engine::KeyCode> kKeys[] = {
        {"back", engine::KeyCode::Back},
        {"escape", engine::KeyCode::Escape},
        {"backspace", engine::KeyCode::Backspace},
        {"other", engine::KeyCode::Other}};
    for (const auto& [keyName, code] : kKeys)
        if (line.args.size() == 1 && line.args[0] == keyName) {
            target_.key(code);
            return frame() ? Result::Finished : Result::Ended;
        }
    return fail(line, "key needs back, escape, backspace or other");
}

ScriptRunner::Result ScriptRunner::bridge(const Line& line) {
    if (line.rest.empty()) return fail(line, "bridge needs a JSON message");
    target_.bridge(line.rest);
    // No frame runs here, so frame() can't report the end; a message may end the game, so ask
    // directly.
    return target_.ended() ? Result::Ended : Result::Finished;
}

ScriptRunner::Result ScriptRunner::switchApp(const Line& line) {
    if (!line.args.empty()) return fail(line, line.command + " takes no arguments");
    if (line.command == "background")
        target_.background();
    else
        target_.foreground();
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::set(const Line& line) {
    const std::string& rest = line.rest;
    const std::vector<std::string>& head = line.args;
    if (head.size() < 2) return fail(line, "set needs KEY bool|int|string VALUE");
    const std::string& key = head[0];
    const std::string& type = head[1];
    // The value is the rest of the line after the type (a string may hold spaces).
    size_t at = rest.find(type, rest.find(key) + key.size()) + type.size();
    // Spaces inside a string survive but those at its ends don't; a missing value gives an empty
    // string, which only the type string accepts.
    std::string value = trim(rest.substr(at));
    // Only a string takes '#' as part of its value.
    if (type != "string") value = trim(value.substr(0, value.find('#')));
    if (type == "bool") {
        if (value != "true" && value != "false" && value != "1" && value != "0")
            return fail(line, "set bool needs true or false");
        target_.setSetting(key, value == "true" || value == "1");
    } else if (type == "int") {
        long v;
        // The limits make the cast to int below lossless.
        if (!parseInt(value, INT_MIN, INT_MAX, v)) return fail(line, "set int needs an integer");
        target_.setSetting(key, int(v));
    } else if (type == "string") {
        target_.setSetting(key, value);
    } else {
        return fail(line, "set type must be bool, int or string");
    }
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::screenshot(const Line& line) {
    if (line.args.size() != 1) return fail(line, "screenshot needs FILE");
    if (parseOnly_) return Result::Finished;
    std::string why;
    if (!target_.screenshot(line.args[0], why))
        return fail(line, "screenshot failed (" + why + ")");
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::dump(const Line& line) {
    if (line.args.size() != 1) return fail(line, "dump needs FILE");
    if (parseOnly_) return Result::Finished;
    if (!writeNodeTreeDump(line.args[0], target_.scene()))
        return fail(line, "cannot write " + line.args[0]);
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::echo(const Line& line) {
    engine::trace::report("mark", {{"text", line.rest}});
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::stormCommand(const Line& line) {
    const std::vector<std::string>& args = line.args;
    long gestures;
    engine::Rect area(0, 0, engine::kDesignSize.width, engine::kDesignSize.height);
    engine::Vec2 a, b;
    // The size test comes first, as args[0] is sure to exist only if it passes.
    if ((args.size() != 1 && args.size() != 5) ||
        !parseInt(args[0], 0, kMaxStormGestures, gestures) ||
        (args.size() == 5 && (!point(args, 1, a) || !point(args, 3, b))))
        return fail(line, "storm needs N [X0 Y0 X1 Y1]");
    // The corners may come in either order: 300 200 100 50 gives origin (100, 50) and size 200 by
    // 150.
    if (args.size() == 5)
        area = engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                            std::fabs(b.y - a.y));
    if (parseOnly_) return Result::Finished;
    return storm(gestures, area) ? Result::Finished : Result::Ended;
}

ScriptRunner::Result ScriptRunner::include(const Line& line) {
    if (line.args.size() != 1) return fail(line, "include needs FILE");
    if (line.depth + 1 >= kMaxIncludeDepth) return fail(line, "includes nested too deep");
    if (parseOnly_) return Result::Finished;
    const std::string& file = line.args[0];
    // A relative FILE starts from the including script's folder, not the current one: from
    // "s/a.txt", "b.txt" is "s/b.txt". The joined path then names the nested script, so its own
    // includes resolve the same way.
    std::string path = file[0] == '/' ? file : directoryOf(line.file) + file;
    std::optional<std::string> text = engine::readFile(path);
    if (!text) return fail(line, "cannot read " + path);
    Result r = runText(*text, path, line.depth + 1);
    // Each level of include adds its own place, innermost first, and only when the error names the
    // included file.
    if (r == Result::Error && error_.find(path) != std::string::npos)
        error_ += " (included from " + line.file + ":" + std::to_string(line.number) + ")";
    // Quit or Ended inside an included file ends the including script too.
    return r;
}

ScriptRunner::Result ScriptRunner::quit(const Line& line) {
    if (!line.args.empty()) return fail(line, "quit takes no arguments");
    return Result::Quit;
}

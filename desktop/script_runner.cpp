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
#include "engine/scene/view.h"
#include "engine/services/files.h"

namespace {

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

bool parseNumber(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool parseInt(const std::string& s, long lo, long hi, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

std::string directoryOf(const std::string& file) {
    size_t slash = file.find_last_of('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

bool insideScreen(engine::Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= engine::kDesignSize.width &&
           p.y <= engine::kDesignSize.height;
}

}  // namespace

ScriptRunner::Result ScriptRunner::run(const std::string& text, const std::string& name) {
    error_.clear();
    return runText(text, name, 0);
}

ScriptRunner::Result ScriptRunner::runText(const std::string& text, const std::string& name,
                                           int depth) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        Result r = runLine(line, name, number, depth);
        if (r != Result::Finished) return r;
    }
    return Result::Finished;
}

ScriptRunner::Result ScriptRunner::fail(const std::string& name, int number,
                                        const std::string& what, const std::string& line) {
    if (error_.empty())
        error_ = "script error: " + name + ":" + std::to_string(number) + ": " + what + ": " +
                 trim(line);
    return Result::Error;
}

bool ScriptRunner::frame() {
    target_.runFrame();
    return !target_.ended();
}

bool ScriptRunner::touchAndFrame(engine::TouchPhase phase, engine::Vec2 design) {
    if (insideScreen(design))
        target_.touch(phase, design);
    else
        engine::logLine(kLogTouchOutside, double(design.x), double(design.y));
    return frame();
}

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
    using engine::TouchPhase;
    using engine::Vec2;
    std::string line = trim(rawLine);
    if (line.empty() || line[0] == '#') return Result::Finished;
    size_t space = line.find_first_of(" \t");
    std::string command = line.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : trim(line.substr(space));
    // These take the rest of the line as it is (JSON and text may hold '#').
    bool verbatim = command == "echo" || command == "bridge" || command == "set";
    if (!verbatim) {
        size_t hash = rest.find('#');
        if (hash != std::string::npos) rest = trim(rest.substr(0, hash));
    }
    std::vector<std::string> args = words(rest);
    auto bad = [&](const std::string& what) { return fail(name, number, what, rawLine); };
    const Result ended = Result::Ended;

    auto point = [&](size_t i, Vec2& p) {
        double x, y;
        if (args.size() <= i + 1 || !parseNumber(args[i], x) || !parseNumber(args[i + 1], y))
            return false;
        p = Vec2(float(x), float(y));
        return true;
    };
    auto nodeCentre = [&](const std::string& path, Vec2& centre, engine::Rect* box) {
        engine::Node* node = findNodeByPath(target_.scene(), path);
        if (!node) return false;
        engine::Rect b = node->worldBox();
        centre = b.center();
        if (box) *box = b;
        return true;
    };

    if (command == "wait") {
        double s;
        if (args.size() != 1 || !parseNumber(args[0], s) || s < 0 || s > kMaxWaitSeconds)
            return bad("wait needs seconds (0 or more)");
        if (parseOnly_) return Result::Finished;
        long frames = std::lround(s * kFramesPerSecond);
        for (long i = 0; i < frames; ++i)
            if (!frame()) return ended;
        return Result::Finished;
    }
    if (command == "down" || command == "move" || command == "up" || command == "cancel" ||
        command == "tap") {
        Vec2 p;
        if (args.size() != 2 || !point(0, p)) return bad(command + " needs X Y");
        if (command == "tap") {
            if (!touchAndFrame(TouchPhase::Began, p)) return ended;
            return touchAndFrame(TouchPhase::Ended, p) ? Result::Finished : ended;
        }
        TouchPhase phase = command == "down"   ? TouchPhase::Began
                           : command == "move" ? TouchPhase::Moved
                           : command == "up"   ? TouchPhase::Ended
                                               : TouchPhase::Cancelled;
        return touchAndFrame(phase, p) ? Result::Finished : ended;
    }
    if (command == "tap-node") {
        Vec2 c;
        if (args.size() != 1) return bad("tap-node needs PATH");
        if (!nodeCentre(args[0], c, nullptr)) return bad("no node matches " + args[0]);
        if (!touchAndFrame(TouchPhase::Began, c)) return ended;
        return touchAndFrame(TouchPhase::Ended, c) ? Result::Finished : ended;
    }
    if (command == "drag-node") {
        long steps = kDefaultDragSteps;
        if (args.size() < 2 || args.size() > 3 ||
            (args.size() == 3 && !parseInt(args[2], 1, kMaxSteps, steps)))
            return bad("drag-node needs PATH TO [STEPS]");
        Vec2 from, to;
        if (!nodeCentre(args[0], from, nullptr)) return bad("no node matches " + args[0]);
        if (!nodeCentre(args[1], to, nullptr)) return bad("no node matches " + args[1]);
        if (!touchAndFrame(TouchPhase::Began, from)) return ended;
        for (long i = 1; i <= steps; ++i) {
            float f = float(i) / float(steps);
            if (!touchAndFrame(TouchPhase::Moved, from + (to - from) * f)) return ended;
        }
        return touchAndFrame(TouchPhase::Ended, to) ? Result::Finished : ended;
    }
    if (command == "rub-node") {
        long moves;
        if (args.size() != 3 || !parseInt(args[2], 0, kMaxSteps, moves))
            return bad("rub-node needs PATH TARGET MOVES");
        Vec2 from, centre;
        engine::Rect box;
        if (!nodeCentre(args[0], from, nullptr)) return bad("no node matches " + args[0]);
        if (!nodeCentre(args[1], centre, &box)) return bad("no node matches " + args[1]);
        if (!touchAndFrame(TouchPhase::Began, from)) return ended;
        if (!touchAndFrame(TouchPhase::Moved, centre)) return ended;
        // To and fro across the middle of the target, staying inside its box.
        Vec2 swing(box.size.width * 0.25f, box.size.height * 0.125f);
        Vec2 last = centre;
        for (long i = 0; i < moves; ++i) {
            last = i % 2 == 0 ? centre - swing : centre + swing;
            if (!touchAndFrame(TouchPhase::Moved, last)) return ended;
        }
        return touchAndFrame(TouchPhase::Ended, last) ? Result::Finished : ended;
    }
    if (command == "storm") {
        long gestures;
        engine::Rect area(0, 0, engine::kDesignSize.width, engine::kDesignSize.height);
        Vec2 a, b;
        if ((args.size() != 1 && args.size() != 5) ||
            !parseInt(args[0], 0, kMaxStormGestures, gestures) ||
            (args.size() == 5 && (!point(1, a) || !point(3, b))))
            return bad("storm needs N [X0 Y0 X1 Y1]");
        if (args.size() == 5)
            area = engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x),
                                std::fabs(b.y - a.y));
        if (parseOnly_) return Result::Finished;
        return storm(gestures, area) ? Result::Finished : ended;
    }
    if (command == "key") {
        static const std::pair<const char*, engine::KeyCode> kKeys[] = {
            {"back", engine::KeyCode::Back},
            {"escape", engine::KeyCode::Escape},
            {"backspace", engine::KeyCode::Backspace},
            {"other", engine::KeyCode::Other}};
        for (const auto& [keyName, code] : kKeys)
            if (args.size() == 1 && args[0] == keyName) {
                target_.key(code);
                return frame() ? Result::Finished : ended;
            }
        return bad("key needs back, escape, backspace or other");
    }
    if (command == "bridge") {
        if (rest.empty()) return bad("bridge needs a JSON message");
        target_.bridge(rest);
        return target_.ended() ? ended : Result::Finished;
    }
    if (command == "background" || command == "foreground") {
        if (!args.empty()) return bad(command + " takes no arguments");
        if (command == "background")
            target_.background();
        else
            target_.foreground();
        return Result::Finished;
    }
    if (command == "set") {
        std::vector<std::string> head = words(rest);
        if (head.size() < 2) return bad("set needs KEY bool|int|string VALUE");
        const std::string& key = head[0];
        const std::string& type = head[1];
        // The value is the rest of the line after the type (a string may hold spaces).
        size_t at = rest.find(type, rest.find(key) + key.size()) + type.size();
        std::string value = trim(rest.substr(at));
        // Only a string takes '#' as part of its value.
        if (type != "string") value = trim(value.substr(0, value.find('#')));
        if (type == "bool") {
            if (value != "true" && value != "false" && value != "1" && value != "0")
                return bad("set bool needs true or false");
            target_.setSetting(key, value == "true" || value == "1");
        } else if (type == "int") {
            long v;
            if (!parseInt(value, INT_MIN, INT_MAX, v)) return bad("set int needs an integer");
            target_.setSetting(key, int(v));
        } else if (type == "string") {
            target_.setSetting(key, value);
        } else {
            return bad("set type must be bool, int or string");
        }
        return Result::Finished;
    }
    if (command == "screenshot") {
        if (args.size() != 1) return bad("screenshot needs FILE");
        if (parseOnly_) return Result::Finished;
        std::string why;
        if (!target_.screenshot(args[0], why)) return bad("screenshot failed (" + why + ")");
        return Result::Finished;
    }
    if (command == "dump") {
        if (args.size() != 1) return bad("dump needs FILE");
        if (parseOnly_) return Result::Finished;
        if (!writeNodeTreeDump(args[0], target_.scene())) return bad("cannot write " + args[0]);
        return Result::Finished;
    }
    if (command == "echo") {
        engine::trace::report("mark", {{"text", rest}});
        return Result::Finished;
    }
    if (command == "include") {
        if (args.size() != 1) return bad("include needs FILE");
        if (depth + 1 >= kMaxIncludeDepth) return bad("includes nested too deep");
        if (parseOnly_) return Result::Finished;
        std::string path = args[0][0] == '/' ? args[0] : directoryOf(name) + args[0];
        std::optional<std::string> text = engine::readFile(path);
        if (!text) return bad("cannot read " + path);
        Result r = runText(*text, path, depth + 1);
        if (r == Result::Error && error_.find(path) != std::string::npos)
            error_ += " (included from " + name + ":" + std::to_string(number) + ")";
        return r;
    }
    if (command == "quit") {
        if (!args.empty()) return bad("quit takes no arguments");
        return Result::Quit;
    }
    return bad("unknown command " + command);
}

// The script language of the host: one command per line, `#` starts a comment.
// Coordinates are design points; every command that touches runs at least one
// frame after each touch event. The commands come from one table (name,
// arguments, help, handler) in script_runner.cpp; `commandList()` prints it
// and desktop/README.md describes each command in full.
#pragma once

#include <string>

#include "engine/base/geometry.h"
#include "engine/base/random.h"
#include "engine/input/dispatcher.h"
#include "engine/services/settings.h"

namespace engine {
class Node;
}

// What a script drives: the host's headless or window loop (or a test double).
class ScriptTarget {
public:
    virtual ~ScriptTarget() = default;
    // One frame; none while the app is in the background.
    virtual void runFrame() = 0;
    // A touch at a design point, fed in as screen pixels as a real one would arrive.
    virtual void touch(engine::TouchPhase phase, engine::Vec2 design) = 0;
    virtual void key(engine::KeyCode key) = 0;
    virtual void background() = 0;
    virtual void foreground() = 0;
    virtual bool inBackground() const = 0;
    virtual void bridge(const std::string& json) = 0;
    virtual void setSetting(const std::string& key, const engine::Settings::Stored& value) = 0;
    // The running scene (null when none).
    virtual engine::Node* scene() = 0;
    // Draws the current frame into a PNG; false with a reason when it can't.
    virtual bool screenshot(const std::string& path, std::string& error) = 0;
    // The game has ended the process (the status is the host's business).
    virtual bool ended() const = 0;
};

class ScriptRunner {
public:
    enum class Result { Finished, Quit, Ended, Error };

    // `stormSeed` seeds the runner's own stream for `storm`, apart from the game's.
    explicit ScriptRunner(ScriptTarget& target, uint64_t stormSeed = 1)
        : target_(target), storm_(stormSeed) {}
    // Parse only: every line is checked and handed to the target as usual, but
    // nothing touches a file (`include`, `screenshot`, `dump`) and waits and
    // storms run no frames. For checking scripts and fuzzing the parser.
    void setParseOnly(bool on) { parseOnly_ = on; }
    // Runs `text`; `name` is the script's file name (for errors and `include`).
    Result run(const std::string& text, const std::string& name);
    // "script error: FILE:LINE: what: the line" after Result::Error.
    const std::string& error() const { return error_; }

    // One line per command, "  NAME ARGUMENTS  help", in the table's order.
    static std::string commandList();

private:
    struct Line;
    struct Command;
    static const Command kCommands[];

    Result runText(const std::string& text, const std::string& name, int depth);
    Result runLine(const std::string& line, const std::string& name, int number, int depth);
    Result fail(const std::string& name, int number, const std::string& what,
                const std::string& line);
    Result fail(const Line& line, const std::string& what);
    // The commands' handlers; a line's command and arguments are in `Line`.
    Result wait(const Line& line);
    Result touchAt(const Line& line);
    Result tap(const Line& line);
    Result tapNode(const Line& line);
    Result dragNode(const Line& line);
    Result rubNode(const Line& line);
    Result key(const Line& line);
    Result bridge(const Line& line);
    Result switchApp(const Line& line);
    Result set(const Line& line);
    Result screenshot(const Line& line);
    Result dump(const Line& line);
    Result echo(const Line& line);
    Result stormCommand(const Line& line);
    Result include(const Line& line);
    Result quit(const Line& line);
    // A down and an up at P, a frame after each.
    Result tapAt(engine::Vec2 p);
    // One touch event and one frame; false when the game ended during the frame.
    bool touchAndFrame(engine::TouchPhase phase, engine::Vec2 design);
    bool frame();
    // N random gestures inside `area`; false when the game ended during one.
    bool storm(long gestures, engine::Rect area);

    ScriptTarget& target_;
    engine::Random storm_;
    bool parseOnly_ = false;
    std::string error_;
};

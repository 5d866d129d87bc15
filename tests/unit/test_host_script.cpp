/*
 * Feeds script text to the runner and checks what it asks of a recording target that stands in for
 * the game. The runner looks up node paths in a small fixed tree, its touches and frames land in
 * the target's call list, and its marks and log lines arrive as trace events. Calls and events
 * pile up over several runs of one test, so the call list is cleared before a fresh comparison.
 * The runner itself is kept between runs, and its storm stream carries on with it. The path search
 * and the storm seed option are also tested on their own.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "desktop/host.h"
#include "desktop/node_path.h"
#include "desktop/script_runner.h"
#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/scene/node.h"
#include "tests/temp_folder.h"

using engine::Node;
using engine::Ref;

namespace {

// Records what a script asks of the host, one short line per call.
class RecordingTarget : public ScriptTarget {
public:
    // Queries such as scene() and ended() and the refused screenshot leave no entry, so the
    // expected lists hold only input, settings, bridge messages, background switches and frames.
    std::vector<std::string> calls;
    // Not owned: the Ref in the fixture keeps the tree alive. It may stay null for scripts that
    // name no node, as in the storm runs with their own target.
    Node* root = nullptr;
    int framesUntilExit = -1;  // the game ends the process in that frame

    void runFrame() override {
        calls.push_back("frame");
        // The default -1 fails the first test, so the countdown stays off. With 2, the first frame
        // lowers it to 1 and the second to 0, which ends the game within that second frame.
        if (framesUntilExit > 0 && --framesUntilExit == 0) exited = true;
    }
    void touch(engine::TouchPhase phase, engine::Vec2 p) override {
        // Indexed by the numeric value of the phase, so the order here must follow
        // engine::TouchPhase.
        static const char* kNames[] = {"down", "move", "up", "cancel"};
        char buf[64];
        // %g drops trailing zeros, so a whole coordinate is recorded as "20" and a half as "87.5",
        // which is how the expected lists spell them.
        std::snprintf(buf, sizeof buf, "%s %g %g", kNames[int(phase)], p.x, p.y);
        calls.push_back(buf);
    }
    void key(engine::KeyCode k) override { calls.push_back("key " + std::to_string(int(k))); }
    void background() override { calls.push_back("background"); }
    void foreground() override { calls.push_back("foreground"); }
    // Stays false even after background() was called; the recorder notes the switch but does not
    // act on it.
    bool inBackground() const override { return false; }
    void bridge(const std::string& json) override { calls.push_back("bridge " + json); }
    void setSetting(const std::string& key, const engine::Settings::Stored& v) override {
        // Strings are quoted so that a stored string "5" cannot pass for the integer 5. The last
        // branch takes whatever is neither bool nor int to be a string, and std::get throws if it
        // is not.
        std::string text = std::holds_alternative<bool>(v)  ? (std::get<bool>(v) ? "true" : "false")
                           : std::holds_alternative<int>(v) ? std::to_string(std::get<int>(v))
                                                            : "'" + std::get<std::string>(v) + "'";
        calls.push_back("set " + key + " " + text);
    }
    Node* scene() override { return root; }
    // Fails on purpose, which lets the error table check that the runner passes the target's
    // reason on in its own message.
    bool screenshot(const std::string&, std::string& error) override {
        error = "no renderer";
        return false;
    }
    bool ended() const override { return exited; }
    bool exited = false;
};

// The position is the corner nearest the parent's origin, and node commands aim at the middle: the
// item at 10,10 with size 20x20 is touched at 20,20.
Ref<Node> box(const char* name, float x, float y, float w, float h) {
    Ref<Node> n = engine::make<Node>();
    n->setName(name);
    n->setPosition(x, y);
    n->setSize({w, h});
    return n;
}

// scene
//   board (0,0)            panel (100,100)
//     item (10,10 20x20)     board (0,0)
//                              cup (50,50 10x10)
//                              item (200,200 40x40)
struct Fixture {
    Ref<Node> scene = engine::make<Node>();
    Fixture() {
        Ref<Node> board = box("board", 0, 0, 960, 640);
        board->addChild(box("item", 10, 10, 20, 20));
        Ref<Node> panel = box("panel", 100, 100, 500, 400);
        Ref<Node> inner = box("board", 0, 0, 400, 300);
        // Offsets add up along the parents, so this cup has its middle at 100 + 0 + 50 + 5 = 155
        // on both axes, and the item beside it at 100 + 0 + 200 + 20 = 320.
        inner->addChild(box("cup", 50, 50, 10, 10));
        inner->addChild(box("item", 200, 200, 40, 40));
        panel->addChild(inner);
        // The board goes in before the panel; the path tests rely on this order when they pick
        // nodes by index.
        scene->addChild(board);
        scene->addChild(panel);
    }
};

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::setLogEcho(false);
        // The subscriber captures this test object, so TearDown() has to unsubscribe before the
        // object goes away.
        engine::trace::subscribe([this](const engine::trace::Event& e) { events.push_back(e); });
        target.root = fixture.scene.get();
    }
    void TearDown() override {
        engine::trace::unsubscribe();
        engine::setLogEcho(true);
    }
    // "t.txt" is only the name shown in errors; no such file is read.
    ScriptRunner::Result run(const std::string& text) { return runner.run(text, "t.txt"); }

    Fixture fixture;
    RecordingTarget target;
    // Declared after the target, because the runner works on it: members are built in this order
    // and destroyed in reverse.
    ScriptRunner runner{target};
    std::vector<engine::trace::Event> events;
};

// Waits are rounded to whole frames at 30 a second: 0.05 is 1.5 frames and becomes 2. Each touch
// or key is followed by one frame, so a tap takes two, while background, bridge and set take none.
// A # starts a comment after most commands, but the text of bridge and of a string setting runs to
// the end of the line and keeps it.
TEST_F(ScriptTest, CommandsExpandIntoTouchesAndFrames) {
    // drag-node splits the way into equal steps: from 20 to 155 in 2 steps is 67.5 each, hence
    // 87.5 and then 155. rub-node first moves to the middle of the target, then makes the given
    // number of moves to alternating sides of it, and lifts where the last one ended.
    const struct {
        const char* script;
        std::vector<std::string> calls;
    } cases[] = {
        {"wait 0.1", {"frame", "frame", "frame"}},
        {"wait 0", {}},
        {"wait 0.05  # rounds to 2 frames", {"frame", "frame"}},
        {"down 10 20\nmove 11 21\nup 12 22\ncancel 1 2",
         {"down 10 20", "frame", "move 11 21", "frame", "up 12 22", "frame", "cancel 1 2",
          "frame"}},
        {"tap 480 320", {"down 480 320", "frame", "up 480 320", "frame"}},
        {"tap-node item", {"down 20 20", "frame", "up 20 20", "frame"}},
        {"tap-node board/cup", {"down 155 155", "frame", "up 155 155", "frame"}},
        {"drag-node item cup 2",
         {"down 20 20", "frame", "move 87.5 87.5", "frame", "move 155 155", "frame", "up 155 155",
          "frame"}},
        {"rub-node item panel/board/item 3",
         {"down 20 20", "frame", "move 320 320", "frame", "move 310 315", "frame", "move 330 325",
          "frame", "move 310 315", "frame", "up 310 315", "frame"}},
        {"key back\nkey other", {"key 0", "frame", "key 3", "frame"}},
        {"background\nforeground", {"background", "foreground"}},
        {"bridge {\"calling_method_name\":\"x#y\"}", {"bridge {\"calling_method_name\":\"x#y\"}"}},
        {"set touchState bool false # gate\nset adData int -5#px\nset rules string a=on | b #c",
         {"set touchState false", "set adData -5", "set rules 'a=on | b #c'"}},
        {"  # only a comment\n\n   \nquit\ntap 1 1", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        target.calls.clear();
        ScriptRunner::Result r = run(c.script);
        // Only Error is refused here, since the table also holds a script that stops early with
        // quit.
        EXPECT_NE(r, ScriptRunner::Result::Error) << runner.error();
        EXPECT_EQ(target.calls, c.calls);
    }
}

// The texts are searched for as parts of the message, so most rows leave out its start or end.
// Numbers must fill the whole word, which makes "1s" an error, and 99999999999 is refused because
// it does not fit an int.
TEST_F(ScriptTest, ErrorsNameTheLineAndStopTheRun) {
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"wait 1\nfly 3 4\ntap 1 1", "script error: t.txt:2: unknown command fly: fly 3 4"},
        {"wait", "t.txt:1: wait needs seconds"},
        {"wait -1", "t.txt:1: wait needs seconds"},
        {"wait 1s", "t.txt:1: wait needs seconds"},
        {"\n\ntap 1", "t.txt:3: tap needs X Y"},
        {"tap 1 2 3", "t.txt:1: tap needs X Y"},
        {"down x 2", "t.txt:1: down needs X Y"},
        {"tap-node nothing", "t.txt:1: no node matches nothing"},
        {"tap-node board/nothing", "t.txt:1: no node matches board/nothing"},
        {"drag-node item cup 0", "t.txt:1: drag-node needs PATH TO [STEPS]"},
        {"drag-node item ghost", "t.txt:1: no node matches ghost"},
        {"rub-node item cup", "t.txt:1: rub-node needs PATH TARGET MOVES"},
        {"key enter", "t.txt:1: key needs back"},
        {"set a bool maybe", "t.txt:1: set bool needs true or false"},
        {"set a int 99999999999", "t.txt:1: set int needs an integer"},
        {"set a float 1", "t.txt:1: set type must be"},
        {"bridge", "t.txt:1: bridge needs a JSON message"},
        {"screenshot a.png", "t.txt:1: screenshot failed (no renderer)"},
        {"include /no/such/file", "t.txt:1: cannot read /no/such/file"},
        {"quit now", "t.txt:1: quit takes no arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        target.calls.clear();
        EXPECT_EQ(run(c.script), ScriptRunner::Result::Error);
        EXPECT_NE(runner.error().find(c.error), std::string::npos) << runner.error();
    }
    // Nothing after the bad line ran.
    run("fly\ntap 1 1");
    // run() does not clear the list; it is empty because the last table row cleared it and made no
    // calls.
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(ScriptTest, TouchOutsideTheScreenIsLoggedAndTheFrameStillRuns) {
    EXPECT_EQ(run("tap 961 10\ndown -1 5"), ScriptRunner::Result::Finished);
    // The tap still takes its two frames and the down its one, although none of the touches reach
    // the target.
    EXPECT_EQ(target.calls, (std::vector<std::string>{"frame", "frame", "frame"}));
    // The tap is reported twice, once for its down and once for its up, and the single down once.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(std::get<std::string>(events[0].fields[0].value),
              "touch outside the screen ignored: 961.0 10.0");
}

TEST_F(ScriptTest, GameEndStopsTheScriptAtOnce) {
    target.framesUntilExit = 2;
    EXPECT_EQ(run("wait 10\ntap 1 1"), ScriptRunner::Result::Ended);
    // The wait alone would be 300 frames; the run ends after the second, and the tap is not
    // started.
    EXPECT_EQ(target.calls.size(), 2u);
}

TEST_F(ScriptTest, EchoJournalsAMarkAndIncludeRunsRelativeToTheScript) {
    std::string dir = testfolder::make("mp_script");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // runner opens the file.
    std::ofstream(dir + "/part.txt") << "echo in part\nbogus\n";
    std::ofstream(dir + "/ok.txt") << "echo fine # not a comment\n";
    // main.txt is never written: the text is passed in, and the path only supplies the directory
    // for includes and the name for errors.
    EXPECT_EQ(runner.run("include ok.txt\ninclude part.txt\n", dir + "/main.txt"),
              ScriptRunner::Result::Error);
    EXPECT_NE(runner.error().find(dir + "/part.txt:2: unknown command bogus"), std::string::npos);
    EXPECT_NE(runner.error().find("included from " + dir + "/main.txt:2"), std::string::npos);
    // Both marks made before the bad line are kept, one from each included file.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].ev, "mark");
    EXPECT_EQ(std::get<std::string>(events[0].fields[0].value), "fine # not a comment");
    std::filesystem::remove_all(dir);

    // An include of itself is cut off, not followed for ever.
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/self.txt") << "include self.txt\n";
    EXPECT_EQ(runner.run("include self.txt", dir + "/x.txt"), ScriptRunner::Result::Error);
    EXPECT_NE(runner.error().find("includes nested too deep"), std::string::npos);
}

// Each storm gesture is a down, up to four moves and an up or a cancel, one
// frame after each, at points inside the area, from the runner's own seeded stream.
TEST_F(ScriptTest, StormGesturesStayInTheAreaAndRepeatWithTheirSeed) {
    auto gestures = [](const std::vector<std::string>& calls, float x0, float y0, float x1,
                       float y1) {
        std::vector<std::string> kinds;
        // Holds the gesture in progress: "down" plus one "m" for each move, and empty between
        // gestures.
        std::string open;
        // Calls come in pairs, a touch and then its frame, so the loop advances by two.
        for (size_t i = 0; i < calls.size(); i += 2) {
            EXPECT_EQ(calls[i + 1], "frame");
            char kind[16];
            float x, y;
            EXPECT_EQ(std::sscanf(calls[i].c_str(), "%15s %f %f", kind, &x, &y), 3) << calls[i];
            EXPECT_TRUE(x >= x0 && x <= x1 && y >= y0 && y <= y1) << calls[i];
            std::string k = kind;
            if (k == "down") {
                EXPECT_TRUE(open.empty());
                open = "down";
            } else if (k == "move") {
                // With no gesture open the string is empty and this fails, which catches a move
                // without a down.
                EXPECT_EQ(open.substr(0, 4), "down");
                open += "m";
                // Four letters for "down" and at most four moves make 8.
                EXPECT_LE(open.size(), 8u);
            } else {
                EXPECT_TRUE(k == "up" || k == "cancel") << k;
                kinds.push_back(k);
                open.clear();
            }
        }
        EXPECT_TRUE(open.empty());
        return kinds;
    };
    EXPECT_EQ(run("storm 200 100 50 300 150"), ScriptRunner::Result::Finished);
    std::vector<std::string> first = target.calls;
    std::vector<std::string> ends = gestures(first, 100, 50, 300, 150);
    EXPECT_EQ(ends.size(), 200u);
    // The seed is fixed, so the split between up and cancel repeats on each run; the loose bounds
    // only say that lifting is the usual end and cancelling happens too.
    EXPECT_GT(std::count(ends.begin(), ends.end(), "cancel"), 5);
    EXPECT_GT(std::count(ends.begin(), ends.end(), "up"), 150);

    // The stream goes on: the next storm differs; the whole design area is the default.
    target.calls.clear();
    run("storm 200 300 150 100 50");
    EXPECT_NE(target.calls, first);
    target.calls.clear();
    run("storm 50");
    gestures(target.calls, 0, 0, 960, 640);

    // The same seed gives the same gestures, another seed others.
    for (uint64_t seed : {1u, 2u}) {
        RecordingTarget other;
        ScriptRunner again(other, seed);
        again.run("storm 200 100 50 300 150", "t.txt");
        // Equality with seed 1 also shows that the fixture's runner, built without a seed, starts
        // from 1.
        EXPECT_EQ(other.calls == first, seed == 1) << seed;
    }

    for (const char* bad : {"storm", "storm x", "storm -1", "storm 5 1 2 3", "storm 5 1 2 3 y"}) {
        EXPECT_EQ(run(bad), ScriptRunner::Result::Error) << bad;
        EXPECT_NE(runner.error().find("storm needs N [X0 Y0 X1 Y1]"), std::string::npos);
    }
    target.framesUntilExit = 3;
    target.calls.clear();
    EXPECT_EQ(run("storm 100"), ScriptRunner::Result::Ended);
    // Three frames, each after its touch, make six calls; the end is noticed before a fourth touch
    // goes out.
    EXPECT_EQ(target.calls.size(), 6u);
}

// Only the first name is searched for in the whole tree. Each node it matches is tried in turn,
// and the remaining names must then be direct children step by step, so "board/cup" passes over
// the outer board and succeeds at the inner one. An empty path or an empty name between slashes
// matches nothing.
TEST(NodePath, BreadthFirstFirstNameThenDirectChildren) {
    Fixture f;
    Node* scene = f.scene.get();
    Node* outerBoard = scene->children()[0];
    Node* panel = scene->children()[1];
    Node* innerBoard = panel->children()[0];
    const struct {
        const char* path;
        Node* expected;
    } cases[] = {
        {"board", outerBoard},                // shallowest first
        {"item", outerBoard->children()[0]},  // depth 2 before depth 3
        {"board/item", outerBoard->children()[0]},
        {"board/cup", innerBoard->children()[0]},  // first board has no cup: next match
        {"panel/board/item", innerBoard->children()[1]},
        {"cup", innerBoard->children()[0]},
        {"panel/cup", nullptr},  // not a direct child
        {"nothing", nullptr},
        {"", nullptr},
        {"board//item", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(findNodeByPath(scene, c.path), c.expected);
    }
    EXPECT_EQ(findNodeByPath(nullptr, "board"), nullptr);
}

}  // namespace

// Both seeds are given in one call to show that neither overwrites the other, one in the spaced
// form and one with an equals sign.
TEST(HostOptionsParse, StormSeedIsItsOwn) {
    HostOptions o;
    std::string error;
    ASSERT_TRUE(parseHostOptions({"--storm-seed", "42", "--seed=3"}, o, error)) << error;
    EXPECT_EQ(o.stormSeed, 42u);
    EXPECT_EQ(o.seed, 3u);
    EXPECT_EQ(HostOptions().stormSeed, 1u);
    for (const char* bad : {"-1", "x", ""}) {
        HostOptions other;
        EXPECT_FALSE(parseHostOptions({"--storm-seed", bad}, other, error)) << bad;
    }
}

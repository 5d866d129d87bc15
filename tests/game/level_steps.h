// Step tables for the level tests: each step is the one event that starts it
// (its own animation, or a sound where a rub ends it), followed by what its
// timed sequence must do at given times after it. Also the popup count over a
// level.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/menus/level_up.h"
#include "level_play.h"

namespace levelsteps {

struct Follow {
    double at;         // seconds after the step's start
    std::string ev;    // "effect", "anim" or "effects_stopped"
    std::string file;  // sound, or timeline file of the animation
    std::string name;  // animation name (anim only)
    bool loop = false;
};

struct Step {
    std::string ev;    // "anim" (played once) or "effect"
    std::string file;  // timeline file or sound
    std::string name;  // animation name (anim only)
    std::vector<Follow> follows;
};

// A run set-up that calls `fn` at the end of the script, before the teardown.
inline levelplay::Setup atEnd(std::function<void()> fn) {
    levelplay::Setup setup;
    setup.atEnd = std::move(fn);
    return setup;
}

inline std::string n(const char* prefix, int i, const char* suffix = "") {
    return prefix + std::to_string(i) + suffix;
}

inline std::map<std::string, std::string> fieldsOf(const Follow& f) {
    const char* loop = f.loop ? "true" : "false";
    if (f.ev == "effect") return {{"file", f.file}, {"loop", loop}};
    if (f.ev == "anim") return {{"file", f.file}, {"name", f.name}, {"loop", loop}};
    return {};
}

// Every step happens exactly once, after the previous one, and is followed by
// its sequence at its times.
inline void expectSteps(const frames::Run& run, const std::vector<Step>& steps, int64_t from) {
    int64_t previous = from;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.file + " " + step.name);
        std::map<std::string, std::string> match = {{"file", step.file}, {"loop", "false"}};
        if (step.ev == "anim") match["name"] = step.name;
        const auto started = run.all(step.ev, match);
        ASSERT_EQ(started.size(), 1u) << "the step ran " << started.size() << " times";
        const int64_t s = started.front().frame;
        EXPECT_GT(s, previous);
        previous = s;
        for (const Follow& f : step.follows)
            EXPECT_TRUE(levelplay::hasAt(run, f.ev, fieldsOf(f), levelplay::frameAfter(s, f.at)))
                << f.ev << " " << f.file << " " << f.name << " at +" << f.at << " s";
    }
}

// Level-up popups open over `level`; `number` gets the last one's level.
inline int popupsOver(engine::Node* level, int* number = nullptr) {
    int count = 0;
    if (!level) return 0;
    for (const auto& child : level->children())
        if (auto* popup = dynamic_cast<LevelUp*>(child.get())) {
            ++count;
            if (number) *number = popup->levelNumber;
        }
    return count;
}

}  // namespace levelsteps

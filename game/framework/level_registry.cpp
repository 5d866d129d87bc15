/*
 * Maps level numbers to scene factories in one table shared by the process. Registration and
 * withholding are kept apart in each entry, and exists combines them; createScene and checkBuilt
 * both rely on that answer.
 */
#include "game/framework/level_registry.h"

#include <array>
#include <string>

#include "engine/base/log.h"

namespace levels {
namespace {

constexpr int kFirstLevel = 1;
constexpr int kLastLevel = 10;
constexpr const char* kNotBuiltLog = "level %d not built";

struct Entry {
    std::string className;
    SceneFactory factory = nullptr;
    bool withheld = false;
};

std::array<Entry, kLastLevel + 1>& table() {
    // Built on first use, so registration works even during static initialisation. The extra slot
    // lets the level number serve as the index, leaving slot 0 unused.
    static std::array<Entry, kLastLevel + 1> entries;
    return entries;
}

bool inRange(int number) {
    return number >= kFirstLevel && number <= kLastLevel;
}

}  // namespace

void registerLevel(int number, const char* className, SceneFactory factory) {
    if (!inRange(number)) return;
    Entry& entry = table()[number];
    entry.className = className ? className : "";
    entry.factory = factory;
}

void setWithheld(int number, bool withheld) {
    if (inRange(number)) table()[number].withheld = withheld;
}

bool exists(int number) {
    return inRange(number) && table()[number].factory != nullptr && !table()[number].withheld;
}

const char* className(int number) {
    // Answers for withheld levels too; registering the level again may invalidate the returned
    // pointer.
    return inRange(number) ? table()[number].className.c_str() : "";
}

engine::Ref<engine::Scene> createScene(engine::Context& ctx, int number) {
    if (!exists(number)) return nullptr;
    return table()[number].factory(ctx);
}

bool checkBuilt(int number) {
    if (exists(number)) return true;
    // Numbers out of range are refused without a log line.
    if (inRange(number)) engine::logLine(kNotBuiltLog, number);
    return false;
}

}  // namespace levels

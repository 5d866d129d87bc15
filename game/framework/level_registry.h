// Level number (1 ... 10) -> the level's scene. Every level button, next button
// and popup goes through here, so a level that is not built yet is refused
// before any leaving step ("level N not built").
#pragma once

#include "engine/scene/scene.h"

namespace levels {

using SceneFactory = engine::Ref<engine::Scene> (*)(engine::Context&);

// Levels register themselves (see game/levels/level_list.cpp).
void registerLevel(int number, const char* className, SceneFactory factory);
bool exists(int number);
const char* className(int number);  // "" when unknown
// A new scene of level `number`, or null when it does not exist.
engine::Ref<engine::Scene> createScene(engine::Context& ctx, int number);
// exists(n), logging "level N not built" when it is in 1 ... 10 but not built.
bool checkBuilt(int number);

// Hides a registered level, so it answers as not built (tests of that path;
// registering it again keeps it hidden until it is shown again).
void setWithheld(int number, bool withheld);

// Keeps a level hidden for its own lifetime.
class WithheldLevel {
public:
    explicit WithheldLevel(int number) : number_(number) { setWithheld(number_, true); }
    ~WithheldLevel() { setWithheld(number_, false); }
    WithheldLevel(const WithheldLevel&) = delete;
    WithheldLevel& operator=(const WithheldLevel&) = delete;

private:
    int number_;
};

}  // namespace levels

// Registers every level that is built (game/levels/level_list.cpp); the
// application delegate calls it at launch.
void registerBuiltLevels();

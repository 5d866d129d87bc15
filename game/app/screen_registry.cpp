/*
 * Builds scenes from screen class names. A table that can grow at run time is asked first, and a
 * name it lacks is then compared with the levels' class names, so the table wins when both know a
 * name.
 */
#include "game/app/screen_registry.h"

#include <map>

#include "game/framework/level_registry.h"
#include "game/menus/level_selection.h"
#include "game/menus/main_menu.h"
#include "game/menus/policy.h"
#include "game/menus/snapshot.h"
#include "game/menus/splash.h"

namespace screens {
namespace {

constexpr int kLevelCount = 10;

// Built on first use, so it is ready even for a call made during static initialisation.
std::map<std::string, SceneFactory>& table() {
    static std::map<std::string, SceneFactory> factories = {
        {"Policy", &Policy::createScene},
        {"Splash", &Splash::createScene},
        {"MainMenu", &MainMenu::createScene},
        {"GamePlaySceneSelection", &GamePlaySceneSelection::createScene},
        {"GamePlaySceneSnapShot", &GamePlaySceneSnapShot::createScene},
    };
    return factories;
}

// Levels are found by class name through the level registry.
int levelNumberOf(const std::string& className) {
    for (int n = 1; n <= kLevelCount; ++n)
        if (levels::exists(n) && className == levels::className(n)) return n;
    // Level numbers start at 1, which leaves 0 free to mean no match.
    return 0;
}

}  // namespace

void registerScreen(const std::string& className, SceneFactory factory) {
    // A null factory is ignored because createScene calls whatever it finds; a known name gets the
    // new factory.
    if (factory) table()[className] = factory;
}

engine::Ref<engine::Scene> createScene(engine::Context& ctx, const std::string& className) {
    auto it = table().find(className);
    if (it != table().end()) return it->second(ctx);
    if (int n = levelNumberOf(className)) return levels::createScene(ctx, n);
    return nullptr;
}

bool exists(const std::string& className) {
    return table().count(className) != 0 || levelNumberOf(className) != 0;
}

}  // namespace screens

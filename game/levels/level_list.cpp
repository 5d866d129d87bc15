// The levels built so far, registered with the level registry at launch (the
// application delegate calls registerBuiltLevels). A level that is not listed
// here answers "level N not built" to every button that would start it.
#include "game/app/level_registry.h"
#include "game/levels/breakfast_making.h"
#include "game/levels/kitchen_cleaning.h"
#include "game/levels/twin_spa.h"

void registerBuiltLevels() {
    levels::registerLevel(1, "GamePlaySceneBreakFastMaking",
                          &GamePlaySceneBreakFastMaking::createScene);
    levels::registerLevel(2, "GamePlaySceneKitchenCleaning",
                          &GamePlaySceneKitchenCleaning::createScene);
    levels::registerLevel(3, "GamePlaySceneTwinSpa", &GamePlaySceneTwinSpa::createScene);
}

// The levels built so far, registered with the level registry at launch (the
// application delegate calls registerBuiltLevels). A level that is not listed
// here answers "level N not built" to every button that would start it.
#include "game/framework/level_registry.h"
#include "game/levels/beach_party.h"
#include "game/levels/breakfast_making.h"
#include "game/levels/car_inside.h"
#include "game/levels/dress_up.h"
#include "game/levels/kitchen_cleaning.h"
#include "game/levels/make_up.h"
#include "game/levels/painting.h"
#include "game/levels/picnic.h"
#include "game/levels/shopping.h"
#include "game/levels/twin_spa.h"

void registerBuiltLevels() {
    levels::registerLevel(1, "GamePlaySceneBreakFastMaking",
                          &GamePlaySceneBreakFastMaking::createScene);
    levels::registerLevel(2, "GamePlaySceneKitchenCleaning",
                          &GamePlaySceneKitchenCleaning::createScene);
    levels::registerLevel(3, "GamePlaySceneTwinSpa", &GamePlaySceneTwinSpa::createScene);
    levels::registerLevel(4, "GamePlayScenceDressUp", &GamePlayScenceDressUp::createScene);
    levels::registerLevel(5, "GamePlaySceneMakeUp", &GamePlaySceneMakeUp::createScene);
    levels::registerLevel(6, "GamePlaySceneCarInside", &GamePlaySceneCarInside::createScene);
    levels::registerLevel(7, "GamePlaySceneShopping", &GamePlaySceneShopping::createScene);
    levels::registerLevel(8, "GamePlayScenePicnic", &GamePlayScenePicnic::createScene);
    levels::registerLevel(9, "GamePlayScenePainting", &GamePlayScenePainting::createScene);
    levels::registerLevel(10, "GamePlaySceneBeachParty", &GamePlaySceneBeachParty::createScene);
}

// The game runs on a runtime its caller owns: every screen and level is built
// and played for a few seconds on a local runtime, and no process-wide runtime
// comes into being (asking for one that was never made aborts the program).
#include <gtest/gtest.h>

#include <string>

#include "engine/base/log.h"
#include "engine/runtime.h"
#include "game/app/app_delegate.h"

namespace {

constexpr const char* kScreens[] = {
    "Policy",
    "Splash",
    "MainMenu",
    "GamePlaySceneSelection",
    "GamePlaySceneSnapShot",
    "GamePlaySceneBreakFastMaking",
    "GamePlaySceneKitchenCleaning",
    "GamePlaySceneTwinSpa",
    "GamePlayScenceDressUp",
    "GamePlaySceneMakeUp",
    "GamePlaySceneCarInside",
    "GamePlaySceneShopping",
    "GamePlayScenePicnic",
    "GamePlayScenePainting",
    "GamePlaySceneBeachParty",
};

TEST(OwnedRuntime, EveryScreenPlaysOnItsOwnRuntimeAndNoGlobalOneIsMade) {
    ASSERT_FALSE(engine::hasRuntime());
    engine::setLogEcho(false);
    for (const char* name : kScreens) {
        SCOPED_TRACE(name);
        engine::Runtime rt;
        rt.files.setResourceRoot(MP_CONTENT_DIR);
        AppDelegate app(rt);
        ASSERT_TRUE(app.launched(name));
        // Touches across the screen reach its listeners, buttons and bridge selectors.
        for (int f = 0; f < 150; ++f) {
            if (f % 10 == 5) {
                const engine::Vec2 at{float(40 + 37 * f % 880), float(40 + 23 * f % 560)};
                rt.queueTouch(engine::TouchPhase::Began, 0, at);
                rt.queueTouch(engine::TouchPhase::Ended, 0, at);
            }
            rt.frame(1.0 / 30);
        }
        EXPECT_NE(rt.stage.running(), nullptr);
        app.enteredBackground();
        app.enteringForeground();
        EXPECT_FALSE(engine::hasRuntime());
    }
    engine::setLogEcho(true);
    EXPECT_FALSE(engine::hasRuntime());
}

}  // namespace

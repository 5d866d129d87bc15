#include "game/app/app_delegate.h"

#include <algorithm>
#include <string>

#include "engine/base/log.h"
#include "engine/runtime.h"
#include "game/app/screen_registry.h"
#include "game/framework/level_registry.h"
#include "game/framework/settings_keys.h"
#include "game/menus/policy.h"

namespace {
constexpr const char* kViewName = "thisGame";
constexpr double kFrameInterval = 1.0 / 30;
constexpr engine::Size kDesignResolution{960, 640};
// Looked up behind the resource root, in this order.
constexpr const char* kSearchFolders[] = {"Armatures", "misc",     "scenes",
                                          "sounds",    "starsPop", "promotion"};
constexpr const char* kUnknownStartLog = "start screen %s unknown, starting normally";

void addSearchFolders(engine::Files& files) {
    for (const char* folder : kSearchFolders) {
        const auto& present = files.searchFolders();
        // A second launch in the same process keeps one entry per folder.
        if (std::find(present.begin(), present.end(), folder) == present.end())
            files.addSearchFolder(folder);
    }
}
}  // namespace

bool AppDelegate::launched(const char* startScreen) {
    engine::Runtime& rt = runtime_;
    engine::Context& ctx = rt.context();
    if (rt.view.name().empty()) rt.view.setName(kViewName);
    rt.view.setStatsShown(false);
    rt.view.setFrameInterval(kFrameInterval);
    rt.view.setDesignSize(kDesignResolution);  // exact fit: x and y stretched independently
    addSearchFolders(rt.files);
    registerBuiltLevels();

    // Building the first-start scene writes the launch values of the store.
    engine::Ref<engine::Scene> first = Policy::createScene(ctx);
    ctx.settings.setBool(keys::kIsAdLoaded, false);

    if (startScreen && *startScreen) {
        if (engine::Ref<engine::Scene> chosen = screens::createScene(ctx, startScreen))
            first = chosen;
        else
            engine::logLine(kUnknownStartLog, startScreen);
    }
    ctx.stage.runFirst(first);
    return true;
}

void AppDelegate::enteredBackground() {
    runtime_.context().setFrameLoopRunning(false);
}

void AppDelegate::enteringForeground() {
    runtime_.context().setFrameLoopRunning(true);
}

/*
 * Sets up a new runtime from its setup and reports absent content. The writable folder must be set
 * before the settings store opens, as the store's path is built from it.
 */
#include "engine/startup.h"

#include <filesystem>

#include "engine/base/log.h"
#include "engine/runtime.h"

namespace engine {

namespace {
constexpr const char* kSettingsFile = "settings.json";
constexpr const char* kLogNoResources = "resource folder missing: %s";
}  // namespace

// A folder, or a content pack (Files logs a pack that cannot serve).
void reportMissingContent(const std::string& content) {
    // With an error_code these checks return false instead of throwing, so a path that cannot be
    // examined is logged too.
    std::error_code ec;
    if (!std::filesystem::is_directory(content, ec) &&
        !std::filesystem::is_regular_file(content, ec))
        logLine(kLogNoResources, content.c_str());
}

void startGame(Runtime& rt, const GameSetup& setup) {
    Context& ctx = rt.context();
    rt.files.setResourceRoot(setup.content);
    rt.files.setWritableFolder(setup.writable);
    rt.settings.open(rt.files.writableFolder() + kSettingsFile);
    if (setup.seed) {
        rt.random.reseed(*setup.seed);
        rt.particleRandom.reseed(*setup.seed + 1);
    }
    ctx.setPlatform(setup.platform);
    if (setup.server) setServerBase(*setup.server);
    // Needs both the options and an installer; lacking either, the game gets the offline client.
    if (setup.network && setup.installNetwork)
        setup.installNetwork(ctx, *setup.network);
    else
        ctx.setHttp(makeOfflineHttpClient());
}

}  // namespace engine

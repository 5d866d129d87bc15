#include "web/web_platform.h"

#include <emscripten.h>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace {
constexpr const char* kLogSecondExit = "exit ignored: the game has already ended";
}  // namespace

void WebPlatform::openUrl(const std::string& url) {
    // Only web links leave the page; the text goes to the page as data, never as code.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        engine::logLine("link not opened: %s", url.c_str());
        return;
    }
    EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, url.c_str());
}

void WebPlatform::exitApp(int status) {
    if (exitRequested_) {
        engine::logLine(kLogSecondExit);
        return;
    }
    exitRequested_ = true;
    exitStatus_ = status;
    engine::trace::report("exit", {{"status", int64_t(status)}});
    EM_ASM(
        {
            if (Module.onGameExit) Module.onGameExit($0);
        },
        status);
}

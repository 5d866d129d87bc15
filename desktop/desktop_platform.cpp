/*
 * Hands links to the desktop's opener and records the game's request to exit. openUrl() does
 * nothing unless links are enabled, and passes on only what isOpenableUrl() accepts. exitApp()
 * ends no process itself; it just stores the flag and status.
 */
#include "desktop/desktop_platform.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cctype>

#include "engine/base/log.h"
#include "engine/base/trace.h"

namespace {
constexpr const char* kOpener = "xdg-open";
constexpr const char* kLogRefused = "link not opened: %s";
constexpr const char* kLogSecondExit = "exit ignored: the game has already ended";
}  // namespace

bool isOpenableUrl(const std::string& url) {
    size_t colon = url.find(':');
    // A scheme must start with a letter, so "https:" passes while ":x" and "/tmp/a" fail; nor can
    // the opener mistake the link for an option.
    if (colon == std::string::npos || colon == 0 || !std::isalpha((unsigned char)url[0]))
        return false;
    for (size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.') return false;
    }
    for (unsigned char c : url)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

void DesktopPlatform::openUrl(const std::string& url) {
    if (!openLinks_) return;
    if (!isOpenableUrl(url)) {
        engine::logLine(kLogRefused, url.c_str());
        return;
    }
    // Double fork: the opener is never a zombie of ours and never sees a shell.
    pid_t child = fork();
    if (child < 0) return;
    if (child == 0) {
        if (fork() == 0) {
            char* argv[] = {const_cast<char*>(kOpener), const_cast<char*>(url.c_str()), nullptr};
            execvp(kOpener, argv);
            // Reached only if exec fails; _exit skips the exit handlers and stdio buffers copied
            // from the game.
            _exit(127);
        }
        _exit(0);
    }
    // Returns quickly, since the first child exits right after its fork.
    waitpid(child, nullptr, 0);
}

void DesktopPlatform::exitApp(int status) {
    if (exitRequested_) {
        engine::logLine(kLogSecondExit);
        return;
    }
    // The first status wins; later calls leave it unchanged.
    exitRequested_ = true;
    exitStatus_ = status;
    engine::trace::report("exit", {{"status", int64_t(status)}});
}

// The desktop's side of engine::Platform: links are journaled (by the runtime)
// and, in the window only, handed to xdg-open through an argument vector; the
// game's orderly end is journaled and ends the host's run with its status.
#pragma once

#include "engine/platform/platform.h"

class DesktopPlatform : public engine::Platform {
public:
    DesktopPlatform(bool openLinks, bool drawEveryFrame)
        : openLinks_(openLinks), drawEveryFrame_(drawEveryFrame) {}

    void openUrl(const std::string& url) override;
    void exitApp(int status) override;
    bool drawsEveryFrame() const override { return drawEveryFrame_; }

    bool exitRequested() const { return exitRequested_; }
    int exitStatus() const { return exitStatus_; }

private:
    bool openLinks_;
    bool drawEveryFrame_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
};

// Whether `url` may be handed to the system's opener: a plain scheme, no
// control characters, nothing an opener could read as an option.
bool isOpenableUrl(const std::string& url);

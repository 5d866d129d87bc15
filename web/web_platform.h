// The browser's side of engine::Platform: a link opens in a new tab, the
// game's orderly end shows the page's closing screen.
#pragma once

#include "engine/platform/platform.h"

class WebPlatform : public engine::Platform {
public:
    explicit WebPlatform(bool drawEveryFrame) : drawEveryFrame_(drawEveryFrame) {}

    void openUrl(const std::string& url) override;
    void exitApp(int status) override;
    bool drawsEveryFrame() const override { return drawEveryFrame_; }
    // The page has one thread, so the texture cache cannot decode ahead on a
    // thread of its own: pictures decode at their first draw.
    bool showsFrames() const override { return false; }

    bool exitRequested() const { return exitRequested_; }
    int exitStatus() const { return exitStatus_; }

private:
    bool drawEveryFrame_;
    bool exitRequested_ = false;
    int exitStatus_ = 0;
};

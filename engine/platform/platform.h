// What the host provides to the engine. Nothing above engine/platform includes
// SDL or EGL: the desktop host and tests implement this interface.
#pragma once

#include <string>

namespace engine {

class Platform {
public:
    virtual ~Platform() = default;
    // Hands a link to the system (on the desktop: journaled, opened through an
    // argument vector if at all, never a shell).
    virtual void openUrl(const std::string& url) = 0;
    // The game's orderly end: the program exits with `status`; an in-process
    // host stops the run and returns the status instead.
    virtual void exitApp(int status) = 0;
    // Pixels are needed this frame (screenshot, capture, render texture, pixel test).
    virtual bool drawsEveryFrame() const = 0;
    // Frames are drawn one after another for a person to see (the window, the
    // device, or a headless run drawing every frame): new pictures are then
    // decoded ahead, so a screen's first frame does not wait for them.
    virtual bool showsFrames() const { return drawsEveryFrame(); }
};

}  // namespace engine

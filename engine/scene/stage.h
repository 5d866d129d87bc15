// The scene runner: one running scene, replaced through a fade through black.
//
// The first scene runs without a fade: entered and ready in its first frame. A
// replacement starts in the frame it is asked for (the new scene is entered
// then); the old scene keeps running until the fade ends, when the new scene is
// told it is ready and the old one exits and is released at the end of the frame.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/scene.h"

namespace engine {

class Stage {
public:
    void runFirst(Ref<Scene> scene);
    // Starts a fade of `seconds` to `scene`. Refused (false, one log line
    // "scene change refused: transition running") while a fade runs or a change
    // is already pending in this frame.
    bool replace(Ref<Scene> scene, double seconds);
    // Whether a new scene change would be accepted now; logs the refusal line
    // when not. Screens ask this before they build the next scene.
    bool sceneChangeAllowed();
    Scene* running() const { return current_; }
    Scene* incoming() const { return next_; }
    // A fade runs, or a change has been accepted and starts in this frame's transition step.
    bool transitioning() const { return next_ != nullptr || pending_ != nullptr; }
    // 0..1 darkness of the fade overlay (0 when no fade runs).
    float fadeDarkness() const;

    // Frame phases (called by the runtime).
    void step(double dt);
    void releaseDead();
    void clear();
    // The scenes to draw this frame: during a fade the old scene in its first
    // half (darkening) and the new one in its second half (brightening).
    std::vector<Scene*> drawnScenes() const;

    // The class name of a scene's screen: its first child's type ("MainMenu").
    static std::string screenName(const Scene* scene);

private:
    void finish();
    Ref<Scene> current_;
    Ref<Scene> next_;
    Ref<Scene> pending_;
    double pendingFade_ = 0;
    double fade_ = 0;
    double elapsed_ = 0;
    bool justStarted_ = false;
    std::vector<Ref<Scene>> dead_;
};

}  // namespace engine

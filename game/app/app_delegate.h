// The application delegate: the one object the platform asks to start and stop the game.
// It is built with the runtime the host made and hands that runtime's context
// to the first screen; every screen after it is made with the same context.
#pragma once

namespace engine {
class Runtime;
}  // namespace engine

class AppDelegate {
public:
    explicit AppDelegate(engine::Runtime& runtime) : runtime_(runtime) {}

    // The engine has finished launching: view, folders, first-start scene,
    // "isAdLoaded", first scene. `startScreen` (QA) replaces the first scene
    // with another screen after the launch writes.
    bool launched(const char* startScreen = nullptr);
    void enteredBackground();
    void enteringForeground();

private:
    engine::Runtime& runtime_;
};

// The application delegate: the one object the platform asks to start and stop the game.
#pragma once

class AppDelegate {
public:
    // The engine has finished launching: view, folders, first-start scene,
    // "isAdLoaded", first scene. `startScreen` (QA) replaces the first scene
    // with another screen after the launch writes.
    bool launched(const char* startScreen = nullptr);
    void enteredBackground();
    void enteringForeground();
};

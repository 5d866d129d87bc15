// Second class of the base chain: the touch gate, scene changes and the small
// motion helpers every screen uses.
#pragma once

#include "engine/scene/scene.h"
#include "game/framework/load_banner.h"
#include "game/framework/music.h"

class PixelCollision;

class Animations : public loadBanner {
public:
    explicit Animations(engine::Context& ctx);
    ~Animations() override;

    // Touch gate: the bool "touchState" shared by every screen and popup.
    void enableSceneTouch();
    void disableSceneTouch();
    bool isSceneTouchEnable() const;

    // Scene changes through the 0.5 s fade. Both answer false when the change
    // was refused (a fade already runs).
    bool runScene(engine::Scene* scene);
    bool runWithInterScene(engine::Scene* scene);
    // Whether a scene change would be accepted now (logs the refusal otherwise).
    // Screens ask before they close the gate or build the next scene.
    bool canChangeScene() const;
    // The leaving helper: asks canChangeScene() first and only then builds the
    // next scene with `factory` and fades to it, so a refused change builds nothing.
    using SceneFactory = engine::Ref<engine::Scene> (*)(engine::Context&);
    bool runNewScene(SceneFactory factory);

    void scaleUpDown(engine::Node* node, float t, float firstScale, float secondScale);
    void shakeNode(engine::Node* node, float dx, float dy, float t);
    void reSetNode(engine::Node* node);
    void iMover(float factor, engine::Node* node, engine::Vec2 restPosition, engine::Vec2 target);
    int getQuardent(engine::Vec2 a, engine::Vec2 b) const;
    engine::Rect getChildRect(engine::Node* parent, engine::Node* child) const;

    PixelCollision* pixelCollision = nullptr;  // process-wide singleton, not owned

private:
    Music music_;  // built like any Music; never used for playing
};

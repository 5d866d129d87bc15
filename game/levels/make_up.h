// Level 5: make-up. One girl in close-up; four category buttons open a pop-up
// grid of make-up items (lipstick, a second face layer, eye lenses, eyebrows)
// in four pages of three. A chosen icon flies onto her face and is put on. Her
// eye lens leans towards the finger while the screen is touched. No end: the
// camera photographs the look and the player goes on with next.
#pragma once

#include <array>
#include <string>

#include "engine/base/geometry.h"
#include "game/levels/item_grid_level.h"

class GamePlaySceneMakeUp : public LevelOf<GamePlaySceneMakeUp, 5, ItemGridLevel> {
public:
    static constexpr int kCategories = 4;
    static constexpr int kPages = 4;
    static constexpr int kSlots = 3;

    explicit GamePlaySceneMakeUp(engine::Context& ctx);
    bool init(engine::PhysicsWorld* world) override;

protected:
    void forwardButtonTapped() override;
    bool cameraAllowed() const override { return cameraEnabled; }
    bool refuseTouch() override;
    void chooseItem(int category, int page, int slot) override;
    engine::Vec2 flightStart(const engine::Node* icon) const override;
    void itemLanded(int category, engine::Node* target) override;

private:
    // Level state.
    bool cameraEnabled = false;
    engine::Vec2 lensRestPosition{};
    std::array<engine::Node*, kCategories> targetSprites{};
    void reportState(PlayState& state) const override;

    void loadContent();
    void onScreenShot(bool success);
    void setPhotoButtonsVisible(bool visible);
    void followFinger(engine::Vec2 point);

    engine::Node* girl_ = nullptr;
    engine::Node* lens_ = nullptr;
    engine::Ref<engine::Timeline> girlTimeline_;

    // The level's part of the skeleton.
    void levelIntro() override;
    void levelTouchStarted(engine::Vec2 point) override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
};

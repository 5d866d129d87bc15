// Level 5: make-up. One girl in close-up; four category buttons open a pop-up
// grid of make-up items (lipstick, a second face layer, eye lenses, eyebrows)
// in four pages of three. A chosen icon flies onto her face and is put on. Her
// eye lens leans towards the finger while the screen is touched. No end: the
// camera photographs the look and the player goes on with next.
#pragma once

#include <array>
#include <string>

#include "engine/base/geometry.h"
#include "game/levels/level_scene.h"

class GamePlaySceneMakeUp : public LevelOf<GamePlaySceneMakeUp, 5> {
public:
    static constexpr int kCategories = 4;
    static constexpr int kPages = 4;
    static constexpr int kSlots = 3;

    bool init(engine::PhysicsWorld* world) override;

    // Shows the three icons of (selectedCategory, gridPage); hides the others.
    void gridFun();
    // Hides every icon and the grid (gridOpen is left as it is).
    void gridFunOut();
    // Flies `image` from the chosen icon onto `target` and puts it on there.
    void updateTexture(int category, const std::string& image, engine::Node* icon,
                       engine::Node* target);

protected:
    void reportState(PlayState& state) const override;
    void levelIntro() override;
    void levelTouchStarted(engine::Vec2 point) override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
    void forwardButtonTapped() override;
    bool cameraAllowed() const override { return cameraEnabled; }

private:
    // Level state.
    std::array<bool, kCategories> categoryEnabled{};
    int selectedCategory = 0;
    int gridPage = 0;
    bool gridOpen = false;
    bool cameraEnabled = false;
    engine::Vec2 lensRestPosition{};
    std::array<std::array<std::array<engine::Node*, kSlots>, kPages>, kCategories> gridItems{};
    std::array<engine::Node*, kCategories> targetSprites{};

    void loadContent();
    void buildGrid();
    void chooseItem(int category, int page, int slot);
    void onScreenShot(bool success);
    void setPhotoButtonsVisible(bool visible);
    void followFinger(engine::Vec2 point);
    bool gridShown() const;
    bool refuseTouch();

    engine::Node* girl_ = nullptr;
    engine::Node* grid_ = nullptr;
    engine::Node* nextPageButton_ = nullptr;
    engine::Node* previousPageButton_ = nullptr;
    std::array<engine::Node*, kCategories> categoryButtons_{};
    engine::Node* lens_ = nullptr;
    engine::Ref<engine::Timeline> girlTimeline_;
};

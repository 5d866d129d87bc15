// Level 4: dressing the two sisters. Eight category buttons (four per girl)
// open a grid of item icons in two pages of three; a chosen item flies onto
// the girl in front and is put on. A girl button brings the other girl forward.
// No end: the player goes on with next; the camera takes photos once an item
// has been put on.
#pragma once

#include <array>
#include <string>

#include "game/levels/item_grid_level.h"

class GamePlayScenceDressUp : public LevelOf<GamePlayScenceDressUp, 4, ItemGridLevel> {
public:
    static constexpr int kCategories = 8;
    static constexpr int kPages = 2;
    static constexpr int kSlots = 3;

    explicit GamePlayScenceDressUp(engine::Context& ctx);
    bool init(engine::PhysicsWorld* world) override;
    void onScreenShot(bool success, const std::string& path);

protected:
    void forwardButtonTapped() override;
    bool cameraAllowed() const override { return cameraReady && itemApplied; }
    void chooseItem(int category, int page, int slot) override;
    engine::Vec2 flightStart(const engine::Node* icon) const override;
    void itemLanded(int category, engine::Node* target) override;

private:
    // Level state.
    std::array<bool, 2> girlButtonEnabled{};
    bool cameraReady = true;
    bool itemApplied = false;
    void reportState(PlayState& state) const override;

    // Nodes (owned by the layer's tree).
    engine::Node* popUp = nullptr;
    engine::Node* girlBg = nullptr;
    std::array<engine::Node*, 2> girls{};
    std::array<engine::Node*, 2> girlButtons{};  // "girlBtn1", "girlBtn2"
    std::array<engine::Sprite*, kCategories> targetSprites{};
    std::array<engine::Sprite*, 2> lowerDressSprites{};
    engine::Ref<engine::Timeline> popUpTimeline, girlBgTimeline;
    std::array<engine::Ref<engine::Timeline>, 2> girlTimelines;

    void loadContent();
    // Brings girl `girl` (0 or 1) forward with her four category buttons.
    void switchToGirl(int girl);
    // Shows or hides what a photo must not show.
    void showControls(bool shown);

    // The level's part of the skeleton.
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
};

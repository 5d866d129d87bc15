// Level 4: dressing the two sisters. Eight category buttons (four per girl)
// open a grid of item icons in two pages of three; a chosen item flies onto
// the girl in front and is put on. A girl button brings the other girl forward.
// No end: the player goes on with next; the camera takes photos once an item
// has been put on.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "engine/actions/action.h"
#include "game/levels/level_scene.h"

class GamePlayScenceDressUp : public LevelOf<GamePlayScenceDressUp, 4> {
public:
    static constexpr int kCategories = 8;
    static constexpr int kPages = 2;
    static constexpr int kSlots = 3;

    bool init(engine::PhysicsWorld* world) override;

    // Shows the three icons of (selectedCategory, gridPage).
    void gridFun();
    // Hides every icon and the grid (gridOpen is left as it is).
    void gridFunOut();
    // Flies `image` onto `target` and puts it on when it lands (`icon` unused).
    void updateTexture(int category, const std::string& image, engine::Sprite* icon,
                       engine::Sprite* target);
    void onScreenShot(bool success, const std::string& path);

protected:
    void reportState(PlayState& state) const override;
    void levelIntro() override;
    bool levelTouchBegan(engine::Vec2 point) override;
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;
    void forwardButtonTapped() override;
    bool cameraAllowed() const override { return cameraReady && itemApplied; }

private:
    // Level state.
    std::array<bool, kCategories> categoryEnabled{};
    std::array<bool, 2> girlButtonEnabled{};
    int selectedCategory = 0;
    int gridPage = 0;
    bool gridOpen = false;
    bool cameraReady = true;
    bool itemApplied = false;
    int categoryCount = 0, pageCount = 0, slotCount = 0;
    std::array<std::string, kCategories> itemFolders;

    // Nodes (owned by the layer's tree).
    engine::Node* popUp = nullptr;
    engine::Node* girlBg = nullptr;
    engine::Node* grid = nullptr;
    std::array<engine::Node*, 2> girls{};
    std::array<engine::Node*, 2> gridArrows{};   // "girdbtn1" next page, "girdbtn2" previous
    std::array<engine::Node*, 2> girlButtons{};  // "girlBtn1", "girlBtn2"
    std::array<engine::Node*, kCategories> categoryButtons{};
    std::array<std::array<std::array<engine::Sprite*, kSlots>, kPages>, kCategories> gridItems{};
    std::array<engine::Sprite*, kCategories> targetSprites{};
    std::array<engine::Sprite*, 2> lowerDressSprites{};
    engine::Ref<engine::Timeline> popUpTimeline, girlBgTimeline;
    std::array<engine::Ref<engine::Timeline>, 2> girlTimelines;

    void loadContent();
    void makeGridItems();
    // Brings girl `girl` (0 or 1) forward with her four category buttons.
    void switchToGirl(int girl);
    void chooseItem(int category, int page, int slot);
    // Shows or hides what a photo must not show.
    void showControls(bool shown);
    // A call for a timed sequence; skipped once home or next has been accepted.
    engine::Ref<engine::Action> step(std::function<void()> fn);
};

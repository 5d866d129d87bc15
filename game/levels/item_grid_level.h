// What the levels that put items on a girl share (dress-up and make-up) on top
// of the skeleton: category buttons that open a pop-up grid of item icons in
// pages of slots, the page arrows, choosing an icon, and the flight of the
// chosen item onto its target sprite.
#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "engine/scene/sprite.h"
#include "game/levels/level_scene.h"

class ItemGridLevel : public LevelScene {
public:
    // Shows the icons of (selected category, page shown); hides all others.
    void gridFun();
    // Hides every icon and the grid (an open grid stays open: see gridOpen()).
    void gridFunOut();
    // Flies `image` from flightStart(icon) onto `target`; when it lands the
    // target wears the image and itemLanded() follows (`icon` may be null).
    void updateTexture(int category, const std::string& image, engine::Node* icon,
                       engine::Node* target);

protected:
    struct Shape {
        int categories;
        int pages;
        int slots;
    };
    struct Flight {
        float scale;  // the flying item's scale from start to end
    };
    ItemGridLevel(engine::Context& ctx, int number, Shape shape, const char* categorySound,
                  Flight flight);

    // Looks up the grid node under `parent` and its arrows ("girdbtn1" next
    // page, "girdbtn2" previous page) and the category buttons "btn1" ... of
    // `buttonsParent`, then makes every icon: `folders[c]` + "Small/" + n +
    // ".png", placed by slot, named "gridItem_<category>_<page>_<slot>".
    void buildGrid(engine::Node* parent, engine::Node* buttonsParent,
                   std::vector<std::string> folders, std::span<const engine::Vec2> slotPlaces);

    // The category buttons, page arrows and icons, in that order: a category
    // opens its grid on the page last shown; arrows page with wrap-around;
    // an icon of the open grid is chosen. Answers what the touch handler answers.
    bool gridTouch(engine::Vec2 point);

    // Item number n of (page, slot), counted from 1.
    int itemNumber(int page, int slot) const { return page * shape_.slots + slot + 1; }
    const std::string& folder(int category) const { return folders_[category]; }
    engine::Node* grid() const { return grid_; }
    engine::Sprite* icon(int category, int page, int slot) const {
        return gridItems_[(category * shape_.pages + page) * shape_.slots + slot];
    }
    engine::Node* categoryButton(int category) const { return categoryButtons_[category]; }
    const std::vector<engine::Node*>& categoryButtons() const { return categoryButtons_; }
    void setCategoryEnabled(int category, bool enabled) { categoryEnabled_[category] = enabled; }
    // The armed category buttons, as "category<c>".
    void reportCategories(PlayState& state) const;

    // The touch trail follows the finger and stops when it lifts.
    void levelTouchMoved(engine::Vec2 point) override;
    void levelTouchEnded(engine::Vec2 point) override;

    // A touch the grid handled is refused (no moved or ended events follow).
    virtual bool refuseTouch() { return false; }
    virtual void chooseItem(int category, int page, int slot) = 0;
    // Where the flight of an item chosen from `icon` starts, in the layer's space.
    virtual engine::Vec2 flightStart(const engine::Node* icon) const = 0;
    // After the target (null when it is gone) has put on the landed item.
    virtual void itemLanded(int category, engine::Node* target) = 0;
    // Closes the grid for choosing (the icons no longer answer).
    void closeGrid() { gridOpen_ = false; }

private:
    void hideIcons();

    Shape shape_;
    const char* categorySound_;
    Flight flight_;
    std::vector<bool> categoryEnabled_;
    int selectedCategory_ = 0;
    int gridPage_ = 0;  // kept when another category is opened
    bool gridOpen_ = false;
    std::vector<std::string> folders_;
    engine::Node* grid_ = nullptr;
    std::array<engine::Node*, 2> arrows_{};
    std::vector<engine::Node*> categoryButtons_;
    std::vector<engine::Sprite*> gridItems_;
};

#include "game/levels/item_grid_level.h"

#include "engine/actions/action.h"

using engine::Vec2;
namespace act = engine::act;

namespace {

constexpr const char* kNextPageNode = "girdbtn1";
constexpr const char* kPreviousPageNode = "girdbtn2";
constexpr const char* kCategoryButtonPrefix = "btn";
constexpr const char* kSmallFolder = "Small/";
constexpr int kZIcon = 2;
constexpr int kZFlight = 5;
constexpr double kFlightSeconds = 0.7;
constexpr float kFlightEaseRate = 3;  // cubic

}  // namespace

ItemGridLevel::ItemGridLevel(engine::Context& ctx, int number, Shape shape,
                             const char* categorySound, Flight flight)
    : LevelScene(ctx, number),
      shape_(shape),
      categorySound_(categorySound),
      flight_(flight),
      categoryEnabled_(shape.categories, false) {}

void ItemGridLevel::buildGrid(engine::Node* parent, engine::Node* buttonsParent,
                              std::vector<std::string> folders, std::span<const Vec2> slotPlaces) {
    grid_ = parent->child("grid");
    grid_->setVisible(false);
    arrows_ = {grid_->child(kNextPageNode), grid_->child(kPreviousPageNode)};
    folders_ = std::move(folders);
    categoryButtons_.clear();
    gridItems_.clear();
    for (int c = 0; c < shape_.categories; ++c)
        categoryButtons_.push_back(buttonsParent->child(numbered(kCategoryButtonPrefix, c + 1)));
    for (int c = 0; c < shape_.categories; ++c)
        for (int p = 0; p < shape_.pages; ++p)
            for (int s = 0; s < shape_.slots; ++s) {
                const int n = itemNumber(p, s);
                engine::Ref<engine::Sprite> item = engine::Sprite::create(
                    ctx(), folders_[c] + kSmallFolder + std::to_string(n) + ".png");
                item->setPosition(slotPlaces[s]);
                item->setTag(n - 1);
                item->setVisible(false);
                grid_->addChild(item, kZIcon,
                                "gridItem_" + std::to_string(c) + "_" + std::to_string(p) + "_" +
                                    std::to_string(s));
                gridItems_.push_back(item.get());
            }
}

void ItemGridLevel::hideIcons() {
    for (engine::Sprite* item : gridItems_) item->setVisible(false);
}

// Hides the icons of all categories first, because the last ones shown may belong to another
// category, then shows one page of the selected one.
void ItemGridLevel::gridFun() {
    hideIcons();
    for (int s = 0; s < shape_.slots; ++s) {
        stopAllEffect();
        icon(selectedCategory_, gridPage_, s)->setVisible(true);
    }
}

// Hiding the grid node also silences its arrows and icons, as gridTouch() stops at a hidden grid.
// gridOpen_ keeps its value.
void ItemGridLevel::gridFunOut() {
    hideIcons();
    grid_->setVisible(false);
}

bool ItemGridLevel::gridTouch(Vec2 point) {
    for (int c = 0; c < shape_.categories; ++c) {
        engine::Node* button = categoryButtons_[c];
        if (!categoryEnabled_[c] || !button->visible() || !hits(button, point)) continue;
        selectedCategory_ = c;
        grid_->setVisible(true);
        gridFun();
        playEffect(categorySound_);
        gridOpen_ = true;
        return refuseTouch();
    }
    // The arrows and icons answer only while the grid is shown, so a hidden
    // grid (closed, or hidden for a photo) never pages or hands out an item.
    // A grid missing from the scene file stands outside the scene and has
    // nothing to answer either.
    if (!grid_->visible() || !grid_->parent()) return true;
    const Vec2 inGridParent = grid_->parent()->toNodeSpace(toWorldSpace(point));
    for (int a = 0; a < 2; ++a) {
        if (!arrows_[a]->visible() || !getChildRect(grid_, arrows_[a]).contains(inGridParent))
            continue;
        gridPage_ = (gridPage_ + (a == 0 ? 1 : shape_.pages - 1)) % shape_.pages;
        gridFun();
        return refuseTouch();
    }
    if (!gridOpen_) return true;
    for (int p = 0; p < shape_.pages; ++p)
        for (int s = 0; s < shape_.slots; ++s) {
            engine::Sprite* item = icon(selectedCategory_, p, s);
            if (!item->visible() || !getChildRect(grid_, item).contains(inGridParent)) continue;
            chooseItem(selectedCategory_, p, s);
            return true;
        }
    return true;
}

void ItemGridLevel::reportCategories(PlayState& state) const {
    for (int c = 0; c < shape_.categories; ++c)
        PlayState::add(state.armed, numbered("category", c).c_str(), bool(categoryEnabled_[c]));
}

void ItemGridLevel::levelTouchMoved(Vec2 point) {
    if (touchParticle) touchParticle->setPosition(point);
}

void ItemGridLevel::levelTouchEnded(Vec2) {
    if (touchParticle) touchParticle->stop();
}

void ItemGridLevel::updateTexture(int category, const std::string& image, engine::Node* icon,
                                  engine::Node* target) {
    if (!target || !target->parent() || category < 0 || category >= shape_.categories) return;
    // The landing place in the layer's space (the flying sprite is a child of
    // the layer), so the flight also lands right on a squeezed layer.
    const Vec2 landing = toNodeSpace(target->parent()->toWorldSpace(target->position()));
    engine::Ref<engine::Sprite> flying = engine::Sprite::create(ctx(), image);
    flying->setName("flyingItem");
    flying->setPosition(flightStart(icon));
    flying->setScale(flight_.scale);
    addChild(flying, kZFlight);

    // The flight runs on its own sprite, so it is not stopped with the layer's
    // actions; its landing checks that the level is not being left. Each
    // flight puts on its own image, so the last to land wins.
    engine::Weak<engine::Node> targetHandle(target);
    flying->runAction(act::sequence({
        act::easeInOut(act::spawn({act::moveTo(kFlightSeconds, landing),
                                   act::scaleTo(kFlightSeconds, flight_.scale)}),
                       kFlightEaseRate),
        act::call([this, category, image, targetHandle] {
            if (leaving()) return;
            engine::Node* landed = targetHandle.get();
            if (auto* sprite = dynamic_cast<engine::Sprite*>(landed)) {
                sprite->setTexture(image);
                sprite->setVisible(true);
            }
            itemLanded(category, landed);
        }),
        act::removeSelf(),
    }));
}

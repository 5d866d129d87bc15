/*
 * Makes picture buttons work as a group under one touch listener, which the menu holds from
 * onEnter to onExit. A touch is claimed only if it begins on an item; that item is tracked and
 * shown selected. Moving the finger passes the tracking and the selected look to whatever item
 * lies under it, or to none. On release the look is reset, and the item's callback runs if the
 * finger is still on it.
 */
#include "engine/scene/menu.h"

#include "engine/context.h"
#include "engine/input/dispatcher.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"

namespace engine {

namespace {
constexpr const char* kNormalName = "normal";
constexpr const char* kSelectedName = "selected";

bool shown(const Node* n) {
    for (; n; n = n->parent())
        if (!n->visible()) return false;
    return true;
}
}  // namespace

// --- MenuItem ----------------------------------------------------------------------

Ref<MenuItem> MenuItem::create(Context& ctx, const std::string& normalFile,
                               const std::string& selectedFile, Callback callback) {
    Ref<MenuItem> item = make<MenuItem>();
    item->setContext(ctx);
    item->setAnchor({0.5f, 0.5f});
    if (!normalFile.empty()) item->setNormalImage(Sprite::create(ctx, normalFile));
    if (!selectedFile.empty()) item->setSelectedImage(Sprite::create(ctx, selectedFile));
    item->callback_ = std::move(callback);
    return item;
}

void MenuItem::setNormalImage(Sprite* sprite) {
    if (normal_) removeChild(normal_);
    // The member takes its reference before removeFromParent below, so a sprite held only by its
    // former parent survives the move.
    normal_ = sprite;
    if (!sprite) return;
    sprite->removeFromParent();
    sprite->setAnchor({0, 0});
    sprite->setPosition(0, 0);
    addChild(sprite, 0, kNormalName);
    setSize(sprite->size());  // the item's box is its normal picture
    // Applies the current state again, so a picture replaced while the item is selected gets the
    // right visibility at once.
    setSelected(selected_state_);
}

void MenuItem::setSelectedImage(Sprite* sprite) {
    if (selected_) removeChild(selected_);
    selected_ = sprite;
    if (!sprite) return;
    sprite->removeFromParent();
    sprite->setAnchor({0, 0});
    sprite->setPosition(0, 0);
    addChild(sprite, 0, kSelectedName);
    setSelected(selected_state_);
}

void MenuItem::setSelected(bool s) {
    selected_state_ = s;
    // Without a selected picture swap stays false, so the normal picture remains visible even
    // while the item is selected.
    bool swap = s && selected_;
    if (normal_) normal_->setVisible(!swap);
    if (selected_) selected_->setVisible(swap);
}

void MenuItem::activate() {
    if (!callback_) return;
    Ref<Node> keep(this);
    Callback cb = callback_;  // the callback may replace itself
    cb(this);
}

std::string MenuItem::textureFile() const {
    return normal_ ? normal_->textureFile() : std::string();
}

// --- Menu --------------------------------------------------------------------------

Ref<Menu> Menu::create(Context& ctx, std::vector<MenuItem*> items) {
    Ref<Menu> menu = make<Menu>();
    menu->setContext(ctx);
    for (MenuItem* item : items) menu->addItem(item);
    return menu;
}

Menu::~Menu() {
    Context* ctx = context();
    if (listener_ && ctx) ctx->dispatcher.remove(listener_);
}

void Menu::addItem(MenuItem* item, int z) {
    addChild(item, z);
}

MenuItem* Menu::itemAt(Vec2 worldPoint) const {
    const auto& kids = sortedChildren();
    // The list runs from back to front, so walking it in reverse finds the topmost item. For z
    // values 0, 0 and 1, the item at 1 is tested first, then the later added of the two at 0.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto* item = dynamic_cast<MenuItem*>(it->get());
        if (!item || !item->enabled() || !item->visible()) continue;
        // Testing in the item's own space makes the hit area follow its rotation and scale.
        Vec2 local = item->toNodeSpace(worldPoint);
        Size s = item->size();
        if (Rect(0, 0, s.width, s.height).contains(local)) return item;
    }
    return nullptr;
}

void Menu::onEnter() {
    Node::onEnter();
    Context* ctx = context();
    if (!ctx) return;
    if (listener_) ctx->dispatcher.remove(listener_);
    listener_ = make<TouchListener>();
    listener_->swallow = true;
    // The dispatcher calls these only while this menu is alive and running.
    listener_->onBegan = [this](Touch& t) {
        if (!enabled_ || !shown(this)) return false;
        MenuItem* item = itemAt(t.location);
        if (!item) return false;
        // Held weakly because the item may be removed and released before the touch ends.
        tracked_ = Weak<MenuItem>(item);
        item->setSelected(true);
        return true;
    };
    listener_->onMoved = [this](Touch& t) {
        MenuItem* now = itemAt(t.location);
        MenuItem* was = tracked_.get();
        // Equal also covers a finger moving over empty space, where both are null.
        if (now == was) return;
        if (was) was->setSelected(false);
        tracked_ = Weak<MenuItem>(now);
        if (now) now->setSelected(true);
    };
    listener_->onEnded = [this](Touch& t) {
        MenuItem* item = tracked_.get();
        tracked_.reset();
        if (!item) return;
        item->setSelected(false);
        // Activation comes last: the callback may remove this menu, and no member is read
        // afterwards. The repeated lookup also rejects an item disabled or hidden since the last
        // move.
        if (itemAt(t.location) == item) item->activate();
    };
    listener_->onCancelled = [this](Touch&) {
        if (MenuItem* item = tracked_.get()) item->setSelected(false);
        tracked_.reset();
    };
    ctx->dispatcher.add(listener_, this);
}

void Menu::onExit() {
    Context* ctx = context();
    if (listener_ && ctx) ctx->dispatcher.remove(listener_);
    listener_ = nullptr;
    tracked_.reset();
    Node::onExit();
}

}  // namespace engine

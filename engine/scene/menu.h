// Menus: a node holding picture items; a touch that starts and ends on an
// enabled item calls its callback. The menu takes one touch at a time.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/sprite.h"

namespace engine {

class TouchListener;

class MenuItem : public Node {
public:
    using Callback = std::function<void(MenuItem* sender)>;
    // One picture for the normal look and one for the selected look.
    static Ref<MenuItem> create(Context& ctx, const std::string& normalFile,
                                const std::string& selectedFile, Callback callback);
    void setNormalImage(Sprite* sprite);
    void setSelectedImage(Sprite* sprite);
    Sprite* normalImage() const { return normal_; }
    Sprite* selectedImage() const { return selected_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    void setSelected(bool s);
    bool selected() const { return selected_state_; }
    void activate();  // runs the callback
    void setCallback(Callback cb) { callback_ = std::move(cb); }
    const char* typeName() const override { return "menu_item"; }
    std::string textureFile() const override;

private:
    Ref<Sprite> normal_;
    Ref<Sprite> selected_;
    Callback callback_;
    bool enabled_ = true;
    bool selected_state_ = false;
};

class Menu : public Node {
public:
    // Listens to the touches of `ctx`'s dispatcher while it runs.
    static Ref<Menu> create(Context& ctx, std::vector<MenuItem*> items = {});
    ~Menu() override;
    void addItem(MenuItem* item, int z = 0);
    bool enabled() const { return enabled_; }
    void setEnabled(bool e) { enabled_ = e; }
    void onEnter() override;
    void onExit() override;
    const char* typeName() const override { return "menu"; }

private:
    MenuItem* itemAt(Vec2 worldPoint) const;
    Ref<TouchListener> listener_;
    Weak<MenuItem> tracked_;
    bool enabled_ = true;
};

}  // namespace engine

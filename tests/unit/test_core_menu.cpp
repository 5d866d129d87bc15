// Menus and editor buttons on the dispatcher.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "engine/render/shader.h"
#include "engine/render/texture.h"
#include "engine/scene/editor_button.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/scene.h"

using namespace engine;

namespace {

// Gives a sprite a known size through its texture rect alone, so no image has to be loaded. A menu
// item takes its own size, and so its touch area, from such a picture.
Ref<Sprite> picture(float w, float h) {
    Ref<Sprite> s = Sprite::create(runtime().context());
    s->setTextureRect({0, 0, w, h});
    return s;
}

// Sends touches at chosen points and reads from `got` who reacted: the item, the button, or the
// listener underneath. That listener claims whatever reaches it, so "below" in the log means the
// control above declined the touch, and its absence means the control swallowed it.
class CoreMenu : public CoreTest {
protected:
    void SetUp() override {
        CoreTest::SetUp();
        scene = Scene::create(ctx());
        layer = Layer::create(ctx());
        scene->addChild(layer);
        runtime().stage.runFirst(scene);
        // A listener under everything, to see what falls through.
        below = make<TouchListener>();
        below->onBegan = [this](Touch&) {
            got.push_back("below");
            return true;
        };
        runtime().dispatcher.add(below, layer);
    }
    // Builds a new menu around one item and stores it in `menu`, replacing the handle from an
    // earlier call. The returned pointer isn't owning and is good only while that menu lives.
    MenuItem* addItem(Vec2 at) {
        Ref<MenuItem> item = MenuItem::create(
            ctx(), "", "", [this](MenuItem* m) { got.push_back("activated:" + m->name()); });
        item->setName("item");
        item->setNormalImage(picture(100, 50));
        item->setSelectedImage(picture(100, 50));
        item->setPosition(at);
        menu = Menu::create(ctx(), {item.get()});
        // At z 1 the menu is drawn over the layer, so it is offered a touch before `below`.
        layer->addChild(menu, 1);
        return item.get();
    }
    void touch(TouchPhase phase, Vec2 at) {
        runtime().dispatcher.dispatchTouch(phase, 0, at, {}, runtime().stage);
    }
    Ref<Scene> scene;
    Ref<Layer> layer;
    Ref<Menu> menu;
    Ref<TouchListener> below;
    std::vector<std::string> got;
};

}  // namespace

TEST_F(CoreMenu, TapOnItemActivatesAndShowsSelectedPicture) {
    MenuItem* item = addItem({200, 200});  // box 150..250 x 175..225
    EXPECT_EQ(item->size(), Size(100, 50));
    EXPECT_EQ(item->findChild("normal"), item->normalImage());
    touch(TouchPhase::Began, {160, 180});
    EXPECT_TRUE(item->selected());
    EXPECT_TRUE(item->selectedImage()->visible());
    EXPECT_FALSE(item->normalImage()->visible());
    // Released at another point than the press, but still within the box, which is enough to
    // activate. Activation comes on release, not on the press.
    touch(TouchPhase::Ended, {240, 220});
    EXPECT_FALSE(item->selected());
    EXPECT_EQ(got, (std::vector<std::string>{"activated:item"}));
}

TEST_F(CoreMenu, ReleaseOutsideDoesNothingAndMisIsPassedOn) {
    MenuItem* item = addItem({200, 200});
    touch(TouchPhase::Began, {200, 200});
    // Dragging off the item drops the selected state at once, while the menu keeps its claim, so
    // this touch never shows up as "below".
    touch(TouchPhase::Moved, {400, 400});
    EXPECT_FALSE(item->selected());
    touch(TouchPhase::Ended, {400, 400});
    touch(TouchPhase::Began, {400, 400});  // not on the item: offered below
    touch(TouchPhase::Ended, {400, 400});
    EXPECT_EQ(got, (std::vector<std::string>{"below"}));
}

TEST_F(CoreMenu, DisabledOrHiddenTakesNoTouch) {
    struct Case {
        const char* what;
        // Takes both objects so that one table can switch off either; the lambdas must capture
        // nothing to convert to this pointer.
        void (*setUp)(Menu*, MenuItem*);
    };
    const Case cases[] = {
        {"item disabled", [](Menu*, MenuItem* i) { i->setEnabled(false); }},
        {"item hidden", [](Menu*, MenuItem* i) { i->setVisible(false); }},
        {"menu disabled", [](Menu* m, MenuItem*) { m->setEnabled(false); }},
        {"menu hidden", [](Menu* m, MenuItem*) { m->setVisible(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        got.clear();
        MenuItem* item = addItem({200, 200});
        c.setUp(menu, item);
        touch(TouchPhase::Began, {200, 200});
        touch(TouchPhase::Ended, {200, 200});
        EXPECT_EQ(got, (std::vector<std::string>{"below"}));
        // Clears the stage for the next pass, whose addItem() puts a new menu in `menu`.
        menu->removeFromParent();
    }
}

TEST_F(CoreMenu, MenuListenerLeavesWithTheMenu) {
    addItem({200, 200});
    size_t with = runtime().dispatcher.touchListenerCount();
    menu->removeFromParent();
    // A menu accounts for one listener, whatever it contains; the one left over is `below`.
    EXPECT_EQ(runtime().dispatcher.touchListenerCount(), with - 1);
}

TEST_F(CoreMenu, EditorButtonReportsKindsAndSwallows) {
    Ref<EditorButton> button = EditorButton::create(ctx());
    button->setSize({80, 40});
    button->setPosition(500, 300);  // centred: 460..540 x 280..320
    EXPECT_EQ(button->anchor(), Vec2(0.5f, 0.5f));
    button->setTouchCallback([this](Node*, TouchKind k) {
        // Indexed by the numeric value of TouchKind, so the names must stay in the order of that
        // enum.
        const char* names[] = {"began", "moved", "ended", "cancelled"};
        got.push_back(names[int(k)]);
    });
    layer->addChild(button);
    touch(TouchPhase::Began, {465, 285});
    // Far outside the button, yet still reported: once the press is claimed, the later phases come
    // through wherever the finger goes.
    touch(TouchPhase::Moved, {700, 100});
    touch(TouchPhase::Ended, {700, 100});
    touch(TouchPhase::Began, {700, 100});  // outside: falls through
    touch(TouchPhase::Ended, {700, 100});
    button->setEnabled(false);
    touch(TouchPhase::Began, {500, 300});
    touch(TouchPhase::Cancelled, {500, 300});
    EXPECT_EQ(got, (std::vector<std::string>{"began", "moved", "ended", "below", "below"}));
    runtime().dispatcher.removeAll();
    // Enabled again so that only the missing listener can explain the silence: setEnabled(true)
    // doesn't register the button with the dispatcher anew after removeAll().
    button->setEnabled(true);
    got.clear();
    touch(TouchPhase::Began, {500, 300});
    EXPECT_TRUE(got.empty());
}

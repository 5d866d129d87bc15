// The promotion panel of the main menu: the ad of one of the publisher's apps
// (slides in, a tap opens its store page, a cross closes it), the new-apps tile
// cycling through four apps, the privacy button with its modal and link, and
// the main menu's exit dialog on the back key. What comes in is steered by the
// stored start rules; a picture shows only when it was downloaded in this launch.
#pragma once

#include <array>
#include <string>

#include "engine/content/timeline.h"
#include "engine/input/dispatcher.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "game/framework/load_ad.h"
#include "game/promotion/exit_dialog_view.h"

namespace engine {
struct HttpResponse;
}

class mainAd : public loadAd {
public:
    using loadAd::loadAd;
    // Builds the panel for the main menu's `layer`; `menu` (may be null) is
    // disabled while the exit dialog is open. The caller adds the panel.
    static engine::Ref<mainAd> createmainAd(engine::Context& ctx, engine::Menu* menu,
                                            engine::Layer* layer);

    bool init(engine::Menu* menu, engine::Layer* layer);
    void buildPanel();
    void askForRules();
    // Answer to the panel's start-rules request.
    void onHttpRequestCompleted(const engine::HttpResponse& response);
    // Answer to its exit-rules request: builds the rules exit dialog.
    void onHttpRequestCompleted2(const engine::HttpResponse& response);
    // Builds the default exit dialog.
    void loadDefault2();
    void loadDefault() {}
    // Starts the new-apps cycle: index 1 at once, then one tile every 0.7 s.
    void animateNewApps();

    // Nodes of "mainAd.csb" (owned by this layer's tree) and its timeline.
    engine::Node* panelRoot = nullptr;
    engine::Ref<engine::Timeline> panelTimeline;
    engine::Sprite* ad = nullptr;
    engine::Node* adCross = nullptr;
    engine::Sprite* newImg = nullptr;
    engine::Node* newAppImages = nullptr;
    engine::Node* privacyBtn = nullptr;
    engine::Node* modalCross = nullptr;
    engine::Node* modalLink = nullptr;
    engine::Node* modalOk = nullptr;
    ExitDialogView exitDialog;

    bool panelBlocked = true;
    bool exitOpen = false;
    bool policyOpen = true;
    bool policyBackUsed = false;
    bool policyBackArmed = true;
    bool switchA = false;
    bool switchB = true;
    bool adReady = false;
    bool newAppsReady = false;
    bool exitReady = false;
    bool mainMenuFlag = false;
    bool loadingFlag = false;
    int newAppIndex = 0;
    int tileSize = 150;
    int useCase = 0, load = 0, show = 0;
    std::array<std::string, 4> newAppIds;
    std::string adId;

private:
    void registerKeyListener();
    bool touchBegan(engine::Touch& touch);
    void keyReleased(engine::KeyCode key);
    void touchExitDialog(engine::Vec2 location);
    // The exit dialog's "no" and the link buttons: closed, slid out, touches back.
    void closeExitByButton();
    // Slides the exit dialog out; touches, the menu and "isAdShowing" follow 0.5 s later.
    void slideExitOut();
    void closeAd();
    void closeModal();
    void showNewAppTile(int index);
    // Runs `step` after `seconds` on the panel, unless the exit dialog is open
    // by then (it then owns the touch gate and the menu until it closes).
    void later(double seconds, std::function<void()> step);
    void enableMenu();
    void disableMenu();
    void setMenuLayerScale();

    engine::Weak<engine::Layer> menuLayer_;
    engine::Weak<engine::Menu> menu_;
    engine::Ref<engine::TouchListener> touchListener_;
    engine::Ref<engine::KeyListener> keyListener_;
};

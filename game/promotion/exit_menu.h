// The exit dialog on the back key: every screen but the first-start scene, the
// splash and the main menu adds one when it is entered (the main menu has the
// same dialog inside its promotion panel). It stays out of sight until the back
// key opens it; a second back key, "no", rate-us or a promoted-app tile closes
// it again; "yes" ends the game. It is the rules form (rate-us and two tiles)
// when the exit picture was downloaded in this launch and the promotion server
// answers again, else the default form.
#pragma once

#include <string>

#include "engine/input/dispatcher.h"
#include "engine/scene/menu.h"
#include "game/framework/load_ad.h"
#include "game/promotion/exit_dialog_view.h"

namespace engine {
struct HttpResponse;
}

class exitMenu : public loadAd {
public:
    using loadAd::loadAd;
    // Builds the dialog for the screen `scene`; `menu` (may be null) is disabled
    // while the dialog is open. The caller adds the dialog to its layer.
    static engine::Ref<exitMenu> createExitMenu(engine::Context& ctx, engine::Menu* menu,
                                                engine::Layer* scene);

    bool init(engine::Menu* menu, engine::Layer* scene);
    // Builds the default dialog.
    void loadDefault();
    // The answer to the dialog's own exit-rules request: the rules dialog, or
    // the default one when the server did not answer with 200.
    void onHttpRequestCompleted(const engine::HttpResponse& response);

    bool dialogOpen = false;
    bool touchBlocked = true;  // until a dialog is built or 3 s have passed
    bool mainMenuFlag = false;
    bool loadingFlag = false;
    bool exitImageFlag = false;
    ExitDialogView dialog;

private:
    void registerKeyListener();
    void keyReleased(engine::KeyCode key);
    bool touchBegan(engine::Touch& touch);
    void open();
    // Close steps 1-2 (flag, banner, squeeze) and 3-4 (timed touch gate, slide out).
    void closeNow();
    void closeFinish();
    void close();

    engine::Weak<engine::Layer> sceneLayer_;
    engine::Weak<engine::Menu> menu_;
    engine::Ref<engine::TouchListener> touchListener_;
    engine::Ref<engine::KeyListener> keyListener_;
};

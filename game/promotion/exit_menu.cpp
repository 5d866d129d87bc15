/*
 * Builds an exit dialog for a screen and lets the back key open and close it. init picks the form:
 * the default one at once when no exit picture was downloaded, otherwise after the server's
 * answer. The key listener is registered only when a form is placed, so the back key does nothing
 * before that. dialogOpen links the parts: keyReleased toggles by it, touchBegan needs it, and the
 * delayed calls check it before giving touches back to the screen.
 */
#include "game/promotion/exit_menu.h"

#include "engine/actions/action.h"
#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/services/http.h"
#include "game/bridge/send_message.h"
#include "game/framework/screen.h"
#include "game/framework/settings_keys.h"
#include "game/promotion/parental_gate.h"
#include "game/promotion/promo_links.h"
#include "game/promotion/promotion.h"

namespace {
constexpr const char* kShowAd = "showAd";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kLogLateAnswer = "exit rules answer dropped: the screen was left";
constexpr double kUnblockDelay = 3.0;
constexpr double kTouchBackDelay = 0.5;
constexpr int kExitStatus = 0;
}  // namespace

engine::Ref<exitMenu> exitMenu::createExitMenu(engine::Context& ctx, engine::Menu* menu,
                                               engine::Layer* scene) {
    return createScreen<exitMenu>(ctx, menu, scene);
}

bool exitMenu::init(engine::Menu* menu, engine::Layer* scene) {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    // Both are held weakly, so each use has to fetch the pointer and test it for null.
    menu_ = menu;
    sceneLayer_ = scene;
    mainMenuFlag = keys::read(rt.settings, keys::kIsOnMain);
    loadingFlag = keys::read(rt.settings, keys::kIsOnLoading);
    exitImageFlag = keys::read(rt.settings, keys::kDownloadExitImageComplete);

    // Never claims a touch: the screen's own listeners still get every one.
    touchListener_ = addSwallowingTouchListener(this, [this](engine::Touch& t) {
        touchBegan(t);
        return false;
    });

    Promotion::instance(ctx())->callForLinks();

    SendMessageWithParams(kShowAd);
    setSceneScale(scene);
    // On the main menu or a loading screen the banner is hidden again and the scene returns to
    // full height, undoing the two calls above.
    if (mainMenuFlag || loadingFlag) {
        SendMessageWithParams(kHideAd);
        if (scene) scene->setScaleY(1.0f);
    }

    // Two gates close here: touchBlocked for the dialog's buttons and the scene touch for the
    // screen. Placing a form opens the first, while the second waits for the timer below. The
    // order matters, as loadDefault may clear touchBlocked further down in this same call.
    touchBlocked = true;
    disableSceneTouch();
    using namespace engine::act;
    runAction(sequence({wait(kUnblockDelay), call([this] {
                            // An open dialog keeps the gate closed until it closes.
                            if (dialogOpen) return;
                            // With no form placed by now the buttons still do not answer, since
                            // touchBegan also asks whether the dialog is built.
                            touchBlocked = false;
                            enableSceneTouch();
                        })}));

    if (!exitImageFlag) {
        loadDefault();
        return true;
    }
    // The answer can arrive after the dialog has been destroyed, so the callback holds no owning
    // or raw pointer to it.
    engine::Weak<exitMenu> self(this);
    requestFromPromotionServer(ctx(), promo::kExitRulesPath,
                               [self](const engine::HttpResponse& response) {
                                   exitMenu* me = self.get();
                                   if (!me || !screenStillShown(me)) {
                                       engine::logLine(kLogLateAnswer);
                                       return;
                                   }
                                   me->onHttpRequestCompleted(response);
                               });
    return true;
}

void exitMenu::registerKeyListener() {
    keyListener_ = engine::make<engine::KeyListener>();
    keyListener_->onReleased = [this](engine::KeyCode key) { keyReleased(key); };
    ctx().dispatcher.add(keyListener_, this);
}

void exitMenu::loadDefault() {
    // A second form would leave two node trees and two key listeners, and one back key would then
    // toggle twice.
    if (dialog.built()) return;
    touchBlocked = false;
    dialogOpen = false;
    registerKeyListener();
    dialog.placeDefault(this);
}

void exitMenu::onHttpRequestCompleted(const engine::HttpResponse& response) {
    if (dialog.built()) return;
    engine::Settings& settings = ctx().settings;
    if (!answeredOk(response) || !exitImageFlag) {
        loadDefault();
        return;
    }
    const std::string imagePath = keys::read(settings, keys::kExitImagePath);
    // The flag alone is not enough: without a stored path the tiles would have no picture to show.
    if (imagePath == keys::kNull) {
        loadDefault();
        return;
    }
    dialog.placeRules(this, imagePath, keys::read(settings, keys::kRulesExitMetaResponce));
    touchBlocked = false;
    dialogOpen = false;
    registerKeyListener();
}

void exitMenu::keyReleased(engine::KeyCode key) {
    if (!promo::isBackKey(key) || !dialog.built()) return;
    // The back key belongs to the grown-ups' check while it is up.
    if (ParentalGate::current()) return;
    if (dialogOpen)
        close();
    else
        open();
}

void exitMenu::open() {
    // Each opening draws one of the two picture rows, so the promoted pair can change. The default
    // form has no tiles and skips this.
    if (dialog.hasTiles()) dialog.showRow(ctx().random.range(0, 1));
    dialogOpen = true;
    SendMessageWithParams(kHideAd);
    // The scene gets its full height back because the banner it made room for is hidden.
    if (engine::Layer* scene = sceneLayer_.get()) scene->setScaleY(1.0f);
    disableSceneTouch();
    dialog.slideIn();
    if (engine::Menu* menu = menu_.get()) menu->setEnabled(false);
}

void exitMenu::closeNow() {
    dialogOpen = false;
    // Read again because the loading state may have changed since init; mainMenuFlag keeps its
    // first value.
    loadingFlag = keys::read(ctx().settings, keys::kIsOnLoading);
    SendMessageWithParams(kShowAd);
    engine::Layer* scene = sceneLayer_.get();
    setSceneScale(scene);
    if (mainMenuFlag || loadingFlag) {
        SendMessageWithParams(kHideAd);
        if (scene) scene->setScaleY(1.0f);
    }
}

void exitMenu::closeFinish() {
    using namespace engine::act;
    // Closed at 0 s and reopened at 0.3 s, the dialog is open when this fires at 0.5 s, so the
    // screen stays untouchable.
    runAction(sequence({wait(kTouchBackDelay), call([this] {
                            // Opened again meanwhile: the gate stays closed.
                            if (!dialogOpen) enableSceneTouch();
                        })}));
    dialog.slideOut();
    if (engine::Menu* menu = menu_.get()) menu->setEnabled(true);
}

void exitMenu::close() {
    closeNow();
    closeFinish();
}

bool exitMenu::touchBegan(engine::Touch& touch) {
    // The buttons answer only while the dialog is shown: a closed dialog's
    // buttons lie where nobody should reach them.
    if (touchBlocked || !dialog.built() || !dialogOpen) return false;
    using Button = ExitDialogView::Button;
    // The list is complete before a button acts, so closing the dialog in one step does not stop
    // the buttons after it.
    for (Button button : dialog.buttonsAt(touch.location)) {
        switch (button) {
            case Button::No:
                close();
                break;
            case Button::RateUs:
                // The store page opens between the two halves of closing: dialogOpen is already
                // false, but the slide out and the touch timer have not started.
                closeNow();
                promo::openStorePage(this, promo::kOwnStoreId);
                closeFinish();
                break;
            case Button::Tile0:
            case Button::Tile1:
                closeNow();
                // closeNow leaves the row unchanged, so the id still belongs to the tile that was
                // touched.
                promo::openStorePage(this, dialog.tileId(button));
                closeFinish();
                break;
            case Button::Yes:
                ctx().exitApp(kExitStatus);
                break;
        }
    }
    return false;
}

/*
 * Runs the promotion panel as a set of flags moved by three inputs: server answers, touches and
 * the back key. The setup builds the nodes, shuts the scene's touch gate and only then asks for
 * the rules. The answers choose what slides in and lead to one of two exit dialogs, and the back
 * key is listened to only from that point on. Taps try the panel's parts in a fixed order. Closing
 * steps play a timeline with the gate shut and reopen it after a delay, but give way to an exit
 * dialog opened meanwhile.
 */
#include "game/promotion/main_ad.h"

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
constexpr const char* kPanelFile = "mainAd.csb";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kAdIncoming = "adIncoming";
constexpr const char* kAdOutGoing = "adOutGoing";
constexpr const char* kPolicyInComing = "policyInComing";
constexpr const char* kPolicyOutGoing = "policyOutGoing";

constexpr const char* kLogTouch = "inside promotion classs touch";
constexpr const char* kLogExitTouch = "inside exit touch";
constexpr const char* kLogLinkOpacity = "current opacity = %d";
constexpr const char* kLogLinkClicked = "me clicked";
constexpr const char* kLogLateAnswer = "promotion answer dropped: the main menu was left";

constexpr engine::Vec2 kCentre{480, 320};
constexpr float kPanelGlobalZ = 20;
constexpr float kLinkNudge = 6;
constexpr engine::Vec2 kNewAppFrameAt{75.9f, 85.76f};
constexpr uint8_t kShown = 255;
constexpr uint8_t kTouchableOpacity = 250;  // the ad answers only above this
constexpr double kUnblockDelay = 4.0;
constexpr double kTouchBackDelay = 0.5;
constexpr double kLinkTouchBackDelay = 0.2;
constexpr double kComeInDelay = 0.1;
constexpr double kNewAppStep = 0.7;
constexpr int kNewAppCycleTag = 0x6e77;
constexpr int kExitStatus = 0;

bool isBlankOnly(const std::string& id) {
    // An empty id counts as blank too, because the search then finds nothing and gives npos.
    return id.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}
}  // namespace

engine::Ref<mainAd> mainAd::createmainAd(engine::Context& ctx, engine::Menu* menu,
                                         engine::Layer* layer) {
    return createScreen<mainAd>(ctx, menu, layer);
}

bool mainAd::init(engine::Menu* menu, engine::Layer* layer) {
    if (!initLayer()) return false;
    engine::Context& rt = ctx();
    engine::Settings& settings = rt.settings;

    menu_ = menu;
    menuLayer_ = layer;
    newAppIds = {};
    adId.clear();
    tileSize = 150;

    // These flags are copies taken once. The handlers below work from them, so a picture whose
    // download ends later is not picked up by this panel.
    mainMenuFlag = keys::read(settings, keys::kIsOnMain);
    adReady = keys::read(settings, keys::kDownloadAdImageComplete);
    newAppsReady = keys::read(settings, keys::kDownloadThumbImageComplete);
    exitReady = keys::read(settings, keys::kDownloadExitImageComplete);

    // Never claims a touch: the main menu's own listeners get every one.
    touchListener_ = addSwallowingTouchListener(this, [this](engine::Touch& t) {
        touchBegan(t);
        return false;
    });

    settings.setBool(keys::kIsAdShowing, false);
    policyBackArmed = true;
    useCase = load = show = 0;
    switchA = false;
    exitOpen = false;
    switchB = true;
    policyOpen = true;

    buildPanel();

    // Has to stand before askForRules: without an exit picture that call runs loadDefault2 at
    // once, which opens the gate again. Blocking after it would keep the default dialog shut for
    // four seconds.
    panelBlocked = true;
    disableSceneTouch();
    // An open exit dialog makes later() skip this step, yet panelBlocked cannot stay set. The
    // dialog opens only from the key listener, and both functions that register that listener also
    // clear panelBlocked.
    later(kUnblockDelay, [this] {
        panelBlocked = false;
        enableSceneTouch();
    });

    askForRules();
    return true;
}

// The panel's scene file and its named parts; a picture not downloaded yet stays hidden.
void mainAd::buildPanel() {
    // The ad and the new-apps picture are tested for null wherever they are used. The privacy
    // button and the modal's link are used untested, so the scene file has to hold them.
    panelRoot = addCentredSceneFile(this, kPanelFile, 0);
    panelRoot->setGlobalZ(kPanelGlobalZ);
    panelTimeline = attachTimeline(panelRoot, kPanelFile);
    ad = panelRoot->childAs<engine::Sprite>("ad");
    adCross = panelRoot->childPath("ad/cross");
    newImg = panelRoot->childAs<engine::Sprite>("newImg");
    newAppImages = panelRoot->childPath("newImg/newAppImages");
    privacyBtn = panelRoot->child("privacyBtn");
    modalCross = panelRoot->childPath("modal/cross");
    modalLink = panelRoot->childPath("modal/link");
    modalOk = panelRoot->childPath("modal/btnOk");
    modalLink->setPosition(modalLink->position().x + kLinkNudge, modalLink->position().y);

    if (!adReady && ad) {
        ad->setVisible(false);
        // Hiding alone is not enough: touchBegan and keyReleased judge the ad by its opacity, not
        // its visibility, so a hidden ad at full opacity would still take taps.
        ad->setOpacity(0);
    }
    if (!newAppsReady && newImg) {
        newImg->setVisible(false);
        newImg->setOpacity(0);
    }
}

// Asks the server for the start rules (when some are stored) and the exit
// rules (when the exit picture is there; else the default exit dialog).
void mainAd::askForRules() {
    engine::Settings& settings = ctx().settings;
    // A weak reference, because the answer can come after the panel is gone; it is resolved only
    // when the answer arrives.
    engine::Weak<mainAd> self(this);
    // Both answers only prove the server can be reached: the stored rules are read.
    auto answer = [self](void (mainAd::*handler)(const engine::HttpResponse&)) {
        return [self, handler](const engine::HttpResponse& response) {
            mainAd* me = self.get();
            if (!me || !screenStillShown(me)) {
                engine::logLine(kLogLateAnswer);
                return;
            }
            (me->*handler)(response);
        };
    };
    if (keys::read(settings, keys::kRulesMetaResponce) != keys::kNull)
        requestFromPromotionServer(ctx(), promo::kStartRulesPath,
                                   answer(&mainAd::onHttpRequestCompleted));

    policyBackUsed = false;
    // Must come before the branch below, since loadDefault2 may fill the dialog during this very
    // call and a later reset would drop it.
    exitDialog = ExitDialogView{};

    if (exitReady)
        requestFromPromotionServer(ctx(), promo::kExitRulesPath,
                                   answer(&mainAd::onHttpRequestCompleted2));
    else
        loadDefault2();
}

void mainAd::onHttpRequestCompleted(const engine::HttpResponse& response) {
    // A failed answer leaves every flag as it was; the timer started in init still opens the gate.
    if (!answeredOk(response)) return;
    engine::Settings& settings = ctx().settings;
    const std::string rules = keys::read(settings, keys::kRulesMetaResponce);
    // With no stored rules there is nothing to slide in, so the panel goes straight to its idle
    // state: privacy button shown, touches on, policyOpen false.
    if (rules.empty() || rules == keys::kNull) {
        if (newImg) newImg->setOpacity(0);
        privacyBtn->setVisible(true);
        enableSceneTouch();
        setScaleY(1.0f);
        settings.setBool(keys::kIsAdShowing, false);
        policyOpen = false;
        return;
    }

    const StartRules parsed = parseStartRules(rules);
    switchA = parsed.panelSwitchA;
    switchB = parsed.panelSwitchB;
    useCase = ruleInteger(parsed.useCase);
    load = ruleInteger(parsed.load);
    show = ruleInteger(parsed.show);
    settings.setInt(keys::kUseCase, useCase);
    settings.setInt(keys::kLoad, load);
    settings.setInt(keys::kShow, show);
    newAppIds = parsed.newAppIds;
    adId = parsed.adStoreId;

    const std::string newImagePath = keys::read(settings, keys::kNewImagePath);
    // The path alone proves nothing, because Promotion stores it before the download begins. The
    // completion flag has to agree.
    if (newAppsReady && newImagePath != keys::kNull && newImg) {
        newImg->setTexture(newImagePath);
        newAppIndex = 0;
        newImg->setVisible(true);
        newImg->setOpacity(kShown);
        newAppImages->setPosition(kNewAppFrameAt);
        newAppImages->setVisible(true);
        newAppImages->setOpacity(kShown);
        animateNewApps();
    }

    // Something is due to come in unless both switches are true.
    if (!(switchA && switchB)) {
        privacyBtn->setVisible(true);
        settings.setBool(keys::kIsAdShowing, true);
    }
    // Runs after the block above so that it wins: an ad without a store id does not count as
    // showing, whatever the switches say.
    if (isBlankOnly(adId)) settings.setBool(keys::kIsAdShowing, false);

    const std::string adImagePath = keys::read(settings, keys::kAdImagePath);
    // The policy panel stops here as well when the ad picture is absent, since both ways in lie
    // below this return.
    if (!adReady || adImagePath == keys::kNull || !ad) return;
    ad->setTexture(adImagePath);
    enableSceneTouch();
    // switchB is looked at first. False gives the ad, whatever switchA holds; true with switchA
    // false gives the policy panel; both true gives nothing. The pointer refers to constants that
    // live as long as the program, so the delayed call can keep a plain copy.
    const char* comeIn = nullptr;
    if (!switchB) {
        comeIn = kAdIncoming;
    } else if (!switchA) {
        policyOpen = true;
        comeIn = kPolicyInComing;
    }
    if (!comeIn) return;
    using namespace engine::act;
    runAction(sequence(
        {wait(kComeInDelay), call([this, comeIn] { panelTimeline->play(comeIn, false); })}));
}

void mainAd::onHttpRequestCompleted2(const engine::HttpResponse& response) {
    // Once a dialog stands, a further answer must not build another one or register a second key
    // listener.
    if (exitDialog.built()) return;
    engine::Settings& settings = ctx().settings;
    const std::string imagePath = keys::read(settings, keys::kExitImagePath);
    // Any gap, be it a failed answer, no picture or no path, falls back to the default dialog, so
    // the back key has one to work with either way.
    if (!answeredOk(response) || !exitReady || imagePath == keys::kNull) {
        loadDefault2();
        return;
    }
    exitDialog.placeRules(this, imagePath,
                          keys::read(settings, keys::kRulesExitMetaResponceInPanel));
    panelBlocked = false;
    exitOpen = false;
    registerKeyListener();
}

void mainAd::loadDefault2() {
    if (exitDialog.built()) return;
    exitOpen = false;
    registerKeyListener();
    exitDialog.placeDefault(this);

    enableSceneTouch();
    // Takes away one of the two chances keyReleased gives the back key to close the modal.
    // Together with policyOpen being cleared below, a back key in the idle state then slides the
    // dialog in on its first press.
    policyBackArmed = false;
    panelBlocked = false;
    privacyBtn->setVisible(true);
    setScaleY(1.0f);
    ctx().settings.setBool(keys::kIsAdShowing, false);
    policyOpen = false;
}

void mainAd::animateNewApps() {
    // Ends a cycle already running; two at once would advance newAppIndex twice per step.
    stopActionsByTag(kNewAppCycleTag);
    using namespace engine::act;
    engine::Ref<engine::Action> cycle = forever(sequence({call([this] {
                                                              // The index moves before the tile is drawn, so from
                                                              // 0 the order is 1, 2, 3, 0, each 0.7 s apart. It
                                                              // stays within 0 to 3, which the four-entry
                                                              // newAppIds relies on.
                                                              newAppIndex = (newAppIndex + 1) % 4;
                                                              showNewAppTile(newAppIndex);
                                                          }),
                                                          wait(kNewAppStep)}));
    cycle->setTag(kNewAppCycleTag);
    runAction(cycle);
}

void mainAd::showNewAppTile(int index) {
    if (!newImg) return;
    const float size = float(tileSize);
    // The picture is a two by two sheet read row by row. With a tile size of 150, index 1 starts
    // at (150, 0), index 2 at (0, 150) and index 3 at (150, 150). The integer division has to
    // happen before the cast.
    newImg->setTextureRect({float(index % 2) * size, float(index / 2) * size, size, size});
}

void mainAd::registerKeyListener() {
    // Nothing here takes an earlier listener off the dispatcher, so callers must come here once
    // per panel; their built() tests see to that.
    keyListener_ = engine::make<engine::KeyListener>();
    keyListener_->onReleased = [this](engine::KeyCode key) { keyReleased(key); };
    ctx().dispatcher.add(keyListener_, this);
}

void mainAd::later(double seconds, std::function<void()> step) {
    using namespace engine::act;
    // exitOpen is read when the time is up, not when the step is queued. If the ad closes at 0 s
    // and the back key opens the dialog at 0.3 s, the step due at 0.5 s is dropped and
    // slideExitOut later restores touches and menu instead.
    runAction(sequence({wait(seconds), call([this, step = std::move(step)] {
                            if (!exitOpen) step();
                        })}));
}

void mainAd::enableMenu() {
    // The reference is weak, so a null menu or one already destroyed makes this a no-op.
    if (engine::Menu* menu = menu_.get()) menu->setEnabled(true);
}

void mainAd::disableMenu() {
    if (engine::Menu* menu = menu_.get()) menu->setEnabled(false);
}

void mainAd::setMenuLayerScale() {
    if (engine::Layer* layer = menuLayer_.get()) layer->setScaleY(1.0f);
}

void mainAd::closeAd() {
    // The gate stays shut while the panel slides away, so a second tap cannot start the closing
    // again.
    disableSceneTouch();
    panelTimeline->play(kAdOutGoing, false);
    later(kTouchBackDelay, [this] {
        enableSceneTouch();
        exitOpen = false;
        ctx().settings.setBool(keys::kIsAdShowing, false);
        enableMenu();
    });
}

void mainAd::closeModal() {
    // The button's visibility doubles as the sign that the modal is closed: touchBegan and
    // keyReleased take a hidden button to mean the modal is up.
    privacyBtn->setVisible(true);
    disableSceneTouch();
    policyOpen = false;
    modalLink->setVisible(false);
    panelTimeline->play(kPolicyOutGoing, false);
    later(kTouchBackDelay, [this] {
        enableSceneTouch();
        ctx().settings.setBool(keys::kIsAdShowing, false);
        enableMenu();
    });
}

bool mainAd::touchBegan(engine::Touch& touch) {
    if (panelBlocked) return false;
    engine::logLine(kLogTouch);
    const engine::Vec2 at = touch.location;
    engine::Settings& settings = ctx().settings;
    const bool adTouchable = ad && ad->opacity() > kTouchableOpacity;

    // A shut gate silences the panel but not the exit dialog, which may have been opened by the
    // back key while a closing step was still waiting.
    if (!isSceneTouchEnable()) {
        touchExitDialog(at);
        return false;
    }
    // The cross is a child of the ad, so its box is in the ad's coordinates and the touch is
    // converted to them. It is tested before the ad itself, whose box would otherwise claim the
    // tap and open the store.
    if (adTouchable && adCross && adCross->boundingBox().contains(ad->toNodeSpace(at))) {
        closeAd();
        return false;
    }
    if (adTouchable && boxHolds(ad, at)) {
        disableSceneTouch();
        panelTimeline->play(kAdOutGoing, false);
        using namespace engine::act;
        runAction(sequence({wait(kTouchBackDelay), call([this] {
                                // The store page opens whatever happened since the
                                // tap; an exit dialog opened meanwhile keeps the gate.
                                const bool dialogUp = exitOpen;
                                if (!dialogUp) enableSceneTouch();
                                promo::openStorePage(this, adId);
                                if (dialogUp) return;
                                ctx().settings.setBool(keys::kIsAdShowing, false);
                                enableMenu();
                            })}));
        return false;
    }
    // While the dialog is open, the parts below it must not react, so the tap ends here whether or
    // not it hits a button.
    if (exitOpen) {
        touchExitDialog(at);
        return false;
    }
    if (newImg && newImg->visible() && !policyOpen && boxHolds(newImg, at)) {
        disableSceneTouch();
        // newAppIndex is also the tile on show, so the tap opens the app the player sees at that
        // moment.
        promo::openStorePage(this, newAppIds[size_t(newAppIndex)]);
        later(kTouchBackDelay, [this] {
            enableSceneTouch();
            enableMenu();
        });
        return false;
    }
    if (privacyBtn->visible() && boxHolds(privacyBtn, at)) {
        disableSceneTouch();
        privacyBtn->setVisible(false);
        modalLink->setVisible(true);
        panelTimeline->play(kPolicyInComing, false);
        settings.setBool(keys::kIsAdShowing, true);
        policyOpen = true;
        later(kTouchBackDelay, [this] {
            enableSceneTouch();
            enableMenu();
        });
        return false;
    }
    if (!privacyBtn->visible() && (boxHolds(modalCross, at) || boxHolds(modalOk, at))) {
        closeModal();
        return false;
    }
    if (!privacyBtn->visible() && modalLink->visible() && boxHolds(modalLink, at)) {
        // Hidden at once so the link cannot be tapped twice; the privacy button's branch makes it
        // visible again when the modal is next opened.
        modalLink->setVisible(false);
        engine::logLine(kLogLinkOpacity, int(modalLink->opacity()));
        disableSceneTouch();
        engine::logLine(kLogLinkClicked);
        promo::openPrivacyPage(this);
        later(kLinkTouchBackDelay, [this] {
            enableSceneTouch();
            enableMenu();
            ctx().settings.setBool(keys::kIsAdShowing, false);
        });
        policyOpen = false;
        panelTimeline->play(kPolicyOutGoing, false);
        privacyBtn->setVisible(true);
        return false;
    }
    touchExitDialog(at);
    return false;
}

void mainAd::touchExitDialog(engine::Vec2 location) {
    // The dialog's buttons answer only while it is shown: closed, they lie
    // where nobody should reach them.
    if (!exitDialog.built() || !exitOpen) return;
    engine::logLine(kLogExitTouch);
    using Button = ExitDialogView::Button;
    for (Button button : exitDialog.buttonsAt(location)) {
        switch (button) {
            case Button::No:
                closeExitByButton();
                break;
            case Button::RateUs:
                closeExitByButton();
                // The dialog is closed before the link is opened, so a grown-ups' check appears
                // over a panel that is already sliding back.
                promo::openStorePage(this, promo::kOwnStoreId);
                break;
            case Button::Tile0:
            case Button::Tile1:
                closeExitByButton();
                promo::openStorePage(this, exitDialog.tileId(button));
                break;
            case Button::Yes:
                ctx().exitApp(kExitStatus);
                break;
        }
    }
}

void mainAd::closeExitByButton() {
    // Must be cleared before slideExitOut, because the step queued there is skipped when it finds
    // the dialog still open.
    exitOpen = false;
    loadingFlag = keys::read(ctx().settings, keys::kIsOnLoading);
    SendMessageWithParams(kHideAd);
    setMenuLayerScale();
    slideExitOut();
}

void mainAd::slideExitOut() {
    later(kTouchBackDelay, [this] {
        enableSceneTouch();
        enableMenu();
        ctx().settings.setBool(keys::kIsAdShowing, false);
    });
    exitDialog.slideOut();
}

void mainAd::keyReleased(engine::KeyCode key) {
    // While the grown-ups' check is up the back key belongs to it, and the panel stays as it is.
    if (!promo::isBackKey(key) || ParentalGate::current()) return;
    const bool nothingReady = !adReady && !newAppsReady;
    if (ad && ad->opacity() > kTouchableOpacity && (adReady || newAppsReady)) {
        closeAd();
        return;
    }
    // With no picture ready, a back key closes an open modal once through policyBackUsed and once
    // more through policyBackArmed. After loadDefault2 only the first is left; later presses go on
    // to the exit dialog's part.
    if (!privacyBtn->visible() && nothingReady && !policyBackUsed) {
        policyBackUsed = true;
        closeModal();
        return;
    }
    if (!privacyBtn->visible() && nothingReady && policyBackArmed) {
        policyBackArmed = false;
        closeModal();
        return;
    }
    engine::Settings& settings = ctx().settings;
    if (!exitOpen) {
        if (exitDialog.hasTiles()) exitDialog.showRow(ctx().random.range(0, 1));
        // A press that finds policyOpen set does not open the dialog; it only clears the flag and
        // slides the policy out. The next press then gets here with the flag false and slides the
        // dialog in.
        if (!policyOpen) {
            exitDialog.slideIn();
            exitOpen = true;
            settings.setBool(keys::kIsAdShowing, true);
            SendMessageWithParams(kHideAd);
            setMenuLayerScale();
        }
        privacyBtn->setVisible(true);
        policyOpen = false;
        panelTimeline->play(kPolicyOutGoing, false);
        disableMenu();
        return;
    }
    // Second press with the dialog open: the same closing as the "no" button, except that the
    // message is sent only on the main menu or while loading.
    exitOpen = false;
    loadingFlag = keys::read(settings, keys::kIsOnLoading);
    if (mainMenuFlag || loadingFlag) {
        SendMessageWithParams(kHideAd);
        setMenuLayerScale();
    }
    slideExitOut();
}

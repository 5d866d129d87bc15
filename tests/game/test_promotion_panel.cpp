// The main menu's promotion panel: what the start rules let come in, the
// new-apps cycle, the privacy modal, the back-key rules and the panel's own
// exit dialog, against the sample publisher server (or none at all).
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "frame_journal.h"
#include "game/menus/main_menu.h"
#include "game/promotion/main_ad.h"
#include "promo_samples.h"

using frames::play;
using promo_test::PromoServer;

namespace {

constexpr int64_t kMenuFrame = 192;  // the main menu enters 6.4 s after the launch

// A normal launch against `server`: splash, downloads, then the main menu
// (its fade over), where `script` starts.
frames::Run launch(const std::string& server, const std::string& script,
                   std::function<void()> atEnd = {}) {
    return play("wait 7\n" + script, {.atEnd = atEnd, .promoServer = server});
}

mainAd* runningPanel() {
    engine::Scene* scene = engine::runtime().stage.running();
    for (const auto& child : scene ? scene->children() : std::vector<engine::Ref<engine::Node>>{})
        if (auto* menu = dynamic_cast<MainMenu*>(child.get())) return menu->promotionPanel;
    return nullptr;
}

std::vector<std::string> panelAnims(const frames::Run& run) {
    std::vector<std::string> out;
    for (const auto& e : run.all("anim"))
        if (e["file"] == "mainAd.csb" || e["file"].rfind("exitMenu", 0) == 0)
            out.push_back(e["file"] + ":" + e["name"]);
    return out;
}

}  // namespace

TEST(PromotionPanel, StartRuleSwitchesDecideWhatComesIn) {
    struct Case {
        const char* a;
        const char* b;
        std::string adId;
        const char* comesIn;  // null: nothing
        bool privacyShown;
        const char* isAdShowing;  // the last value the answer writes ("": none)
    };
    const Case cases[] = {
        {"off", "off", promo_test::kAdId, "adIncoming", true, "true"},
        {"off", "on", promo_test::kAdId, "policyInComing", true, "true"},
        {"on", "off", promo_test::kAdId, "adIncoming", true, "true"},
        {"on", "on", promo_test::kAdId, nullptr, false, ""},
        // An empty ad id (blanks count as empty) takes back what the switches wrote.
        {"off", "off", "  ", "adIncoming", true, "false"},
    };
    for (const Case& c : cases) {
        PromoServer server(
            promo_test::samplePublisher({.switchA = c.a, .switchB = c.b, .adId = c.adId}));
        ASSERT_TRUE(server.running());
        bool privacyShown = false, policyOpen = false;
        frames::Run run = launch(server.base(), "wait 1\n", [&] {
            privacyShown = runningPanel()->privacyBtn->visible();
            policyOpen = runningPanel()->policyOpen;
        });
        const std::string label = std::string(c.a) + "/" + c.b + " id '" + c.adId + "'";
        ASSERT_EQ(run.result.status, 0) << run.result.error;

        // The answer comes in the frame after the menu; what it lets in, 0.1 s later.
        std::vector<frames::Event> afterMenu;
        for (const auto& e : run.all("http_done"))
            if (e.frame > kMenuFrame - 1 && e["url"] == server.base() + promo_test::kStartRules)
                afterMenu.push_back(e);
        ASSERT_EQ(afterMenu.size(), 1u) << label;
        const int64_t answered = afterMenu[0].frame;
        std::vector<std::string> expected;
        if (c.comesIn) expected.push_back(std::string("mainAd.csb:") + c.comesIn);
        EXPECT_EQ(panelAnims(run), expected) << label;
        if (c.comesIn) {
            EXPECT_EQ(run.first("anim", {{"name", c.comesIn}}).frame, answered + 3) << label;
        }
        EXPECT_EQ(privacyShown, c.privacyShown) << label;
        EXPECT_EQ(policyOpen, true) << label;

        std::string lastIsAdShowing;
        for (const auto& e : run.all("setting", {{"key", "isAdShowing"}}))
            if (e.frame == answered) lastIsAdShowing = e["value"];
        EXPECT_EQ(lastIsAdShowing, c.isAdShowing) << label;
        // The panel writes the interstitial settings again from the rules.
        EXPECT_EQ(run.count("setting", {{"key", "useCase"}, {"value", "1"}}), 2u) << label;
    }
}

TEST(PromotionPanel, NoServerBuildsTheDefaultExitDialogAtOnceAndAsksNothing) {
    bool adHidden = false, tileHidden = false, privacyShown = false;
    frames::Run run = launch(promo_test::closedPortBase(), "wait 4.5\n", [&] {
        mainAd* panel = runningPanel();
        adHidden = !panel->ad->visible() && panel->ad->opacity() == 0;
        tileHidden = !panel->newImg->visible() && panel->newImg->opacity() == 0;
        privacyShown = panel->privacyBtn->visible();
    });
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_TRUE(adHidden);
    EXPECT_TRUE(tileHidden);
    EXPECT_TRUE(privacyShown);
    size_t requests = 0;
    for (const auto& e : run.all("http")) requests += e.frame >= kMenuFrame;
    EXPECT_EQ(requests, 0u);  // no stored rules, no exit picture
    // Both constructors open the gate, the panel closes it and its default
    // dialog opens it again, all in the frame the menu comes; 4 s later once more.
    std::vector<std::string> gate;
    for (const auto& e : run.all("setting", {{"key", "touchState"}}))
        if (e.frame >= kMenuFrame)
            gate.push_back(std::to_string(e.frame - kMenuFrame) + e["value"]);
    EXPECT_EQ(gate, (std::vector<std::string>{"0true", "0true", "0false", "0true", "120true"}));
}

TEST(PromotionPanel, BackKeyRulesWalkTheModalThenTheExitDialog) {
    // No pictures: the privacy modal opened by its button is closed by the first
    // back key (rule 2); opened again, the back key closes it without opening the
    // exit dialog (rule 4, the default dialog disarmed rule 3); then the exit
    // dialog opens and the next key closes it.
    frames::Run run = launch(promo_test::closedPortBase(),
                             "wait 1\ntap-node privacyBtn\nwait 1\nkey back\nwait 1\n"
                             "tap-node privacyBtn\nwait 1\nkey back\nwait 1\nkey back\nwait 1\n"
                             "key back\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(panelAnims(run),
              (std::vector<std::string>{"mainAd.csb:policyInComing", "mainAd.csb:policyOutGoing",
                                        "mainAd.csb:policyInComing", "mainAd.csb:policyOutGoing",
                                        "exitMenu.csb:exitIn", "mainAd.csb:policyOutGoing",
                                        "exitMenu.csb:exitOut"}));
    // Opening hides the banner and leaves the touch gate alone; closing re-opens it later.
    EXPECT_EQ(run.count("bridge_out", {{"json", R"({"calling_method_name":"hideAd"})"}}), 2u);
    // Closed by the panel, by both privacy taps and by rule 2, never by the exit dialog.
    EXPECT_EQ(run.count("setting", {{"key", "touchState"}, {"value", "false"}}), 4u);
    EXPECT_TRUE(run.count("setting", {{"key", "isAdShowing"}, {"value", "true"}}) >= 3u);
    // The panel's own dialog asks the server nothing and never shows the banner.
    for (const auto& e : run.all("http")) EXPECT_LT(e.frame, kMenuFrame) << e["url"];
    EXPECT_EQ(run.count("bridge_out", {{"json", R"({"calling_method_name":"showAd"})"}}), 0u);
}

TEST(PromotionPanel, OpenExitDialogKeepsTheMenuAnsweringAndNoCloses) {
    frames::Run run = launch(promo_test::closedPortBase(),
                             "wait 1\nkey back\nwait 1\ntap-node text/no\nwait 1\nkey back\n"
                             "wait 1\ntap-node Play\nwait 2\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto no = run.first("anim", {{"name", "exitOut"}});
    ASSERT_GT(no.frame, 0);
    EXPECT_TRUE(run.count("bridge_out", {{"json", R"({"calling_method_name":"hideAd"})"}}) >= 3u);
    EXPECT_EQ(run.first("setting", {{"key", "isAdShowing"}, {"value", "false"}}).frame < no.frame,
              true);
    bool reopened = false;
    for (const auto& e : run.all("setting", {{"key", "touchState"}, {"value", "true"}}))
        reopened = reopened || e.frame == no.frame + 15;
    EXPECT_TRUE(reopened);
    // Play answers while the panel's exit dialog is open.
    EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 1u);
}

TEST(PromotionPanel, NewAppsTileCyclesFromIndexOneAndOpensTheIdOnShow) {
    // Without exit rules the default dialog opens the modal flag, so the tile answers.
    PromoServer server(promo_test::samplePublisher({.exitRules = false}));
    ASSERT_TRUE(server.running());
    std::string script = "wait 0.1\n";
    for (int i = 0; i < 5; ++i) script += "tap-node newImg\nwait 0.633\n";
    frames::Run run = launch(server.base(), script);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    std::vector<std::string> urls;
    for (const auto& e : run.all("url")) urls.push_back(e["url"]);
    using promo_test::storeLink;
    EXPECT_EQ(urls, (std::vector<std::string>{storeLink("app.one"), storeLink("app.two"),
                                              storeLink("app.three"), storeLink("app.zero"),
                                              storeLink("app.one")}));
}

TEST(PromotionPanel, PrivacyLinkOpensThePublishersPageAndClosesTheModal) {
    const std::string none = promo_test::closedPortBase();
    frames::Run run =
        launch(none, "wait 1\ntap-node privacyBtn\nwait 1\ntap-node modal/link\nwait 1\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto url = run.first("url");
    EXPECT_EQ(url["url"], none + "/PrivacyPolicy.php");
    EXPECT_TRUE(run.logged("current opacity = 255"));
    EXPECT_TRUE(run.logged("me clicked"));
    EXPECT_EQ(run.first("anim", {{"name", "policyOutGoing"}}).frame, url.frame);
    EXPECT_EQ(run.all("setting", {{"key", "touchState"}}).back().frame, url.frame + 6);
}

TEST(PromotionPanel, ClosedExitDialogButtonsDoNothing) {
    frames::Run run = launch(promo_test::closedPortBase(),
                             "wait 0.5\ntap-node text/yes\ntap-node text/no\nwait 0.5\n");
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("exit"), 0u);
    EXPECT_FALSE(run.logged("inside exit touch"));
    EXPECT_EQ(run.count("anim", {{"name", "exitOut"}}), 0u);

    // A dialog closed by the back key slides out across the screen: its
    // buttons, touched on their way out, do nothing either.
    frames::Run closing = launch(promo_test::closedPortBase(),
                                 "wait 1\nkey back\nwait 0.6\nkey back\nwait 0.1\n"
                                 "tap-node text/yes\ntap-node text/no\nwait 1\n");
    ASSERT_EQ(closing.result.status, 0) << closing.result.error;
    EXPECT_EQ(closing.count("anim", {{"name", "exitIn"}}), 1u);
    EXPECT_EQ(closing.count("exit"), 0u);
    EXPECT_EQ(closing.count("anim", {{"name", "exitOut"}}), 1u);
}

TEST(PromotionPanel, YesInTheRulesDialogEndsTheGame) {
    PromoServer server(promo_test::samplePublisher());
    ASSERT_TRUE(server.running());
    // The modal flag is up from creation: the first back key only takes it down.
    frames::Run run =
        launch(server.base(),
               "wait 1\nkey back\nwait 0.5\nkey back\nwait 1\ntap-node text/yes\necho after\n");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.first("anim", {{"name", "exitIn"}})["file"], "exitMenuLand.csb");
    EXPECT_EQ(run.count("exit", {{"status", "0"}}), 1u);
    EXPECT_EQ(run.count("mark"), 0u);
}

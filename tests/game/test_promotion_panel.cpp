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

// A normal launch against `server`: splash, downloads, then the main menu,
// where `script` starts.
frames::Run launch(const std::string& server, const std::string& script,
                   std::function<void()> atEnd = {}) {
    return play("wait 6.4\n" + script, {.atEnd = atEnd, .promoServer = server});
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

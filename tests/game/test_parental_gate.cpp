// The grown-ups' check in front of store links and the privacy page, and the
// store ids from the rules that are refused before any link is made.
#include <gtest/gtest.h>

#include "frame_journal.h"
#include "game/promotion/parental_gate.h"
#include "promo_samples.h"

using frames::play;
using promo_test::PromoServer;

namespace {

// On the main menu with the check on, `before` brings it up; `after` follows.
// The asked digit is read from a first run with the same seed, so `after` may
// name it as DIGIT (and a wrong one as WRONG).
frames::Run withGate(const std::string& before, const std::string& after,
                     const std::string& server = promo_test::closedPortBase()) {
    const std::string script = "wait 7\nset parentalGate bool true\n" + before;
    int asked = -1, wrong = -1;
    play(script, {.atEnd =
                      [&] {
                          if (ParentalGate* gate = ParentalGate::current()) {
                              asked = gate->askedDigit();
                              wrong = gate->digits()[0] == asked ? gate->digits()[1]
                                                                 : gate->digits()[0];
                          }
                      },
                  .promoServer = server});
    std::string rest = after;
    for (auto [name, value] : {std::pair{"DIGIT", asked}, std::pair{"WRONG", wrong}})
        for (size_t at; (at = rest.find(name)) != std::string::npos;)
            rest.replace(at, std::string(name).size(), std::to_string(value));
    return play(script + rest, {.promoServer = server});
}

std::vector<std::string> gateEvents(const frames::Run& run) {
    std::vector<std::string> out;
    for (const auto& e : run.all("gate")) out.push_back(e["state"] + " " + e["for"]);
    return out;
}

}  // namespace

TEST(ParentalGate, OffByDefaultLinksOpenAtOnce) {
    frames::Run run =
        play("wait 7\ntap-node moreFun\nwait 0.5\n", {.promoServer = promo_test::closedPortBase()});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(run.count("gate"), 0u);
    EXPECT_EQ(run.count("url"), 1u);
}

TEST(ParentalGate, PassWrongPickCloseAndBackKey) {
    struct Case {
        const char* after;
        std::vector<std::string> gate;
        bool opens;
    };
    const Case cases[] = {
        {"tap-node gateDigit_DIGIT\n", {"shown store", "passed store"}, true},
        {"tap-node gateDigit_WRONG\n", {"shown store", "cancelled store"}, false},
        {"tap-node gateClose\n", {"shown store", "cancelled store"}, false},
        {"key back\n", {"shown store", "cancelled store"}, false},
        // A child's taps elsewhere do nothing: play stays, the check stays up.
        {"tap-node gateTitle\ntap 560 150\nwait 2\n", {"shown store"}, false},
    };
    for (const Case& c : cases) {
        frames::Run run =
            withGate("tap-node moreFun\nwait 0.5\n", std::string(c.after) + "wait 0.5\n");
        ASSERT_EQ(run.result.status, 0) << c.after << run.result.error;
        EXPECT_EQ(gateEvents(run), c.gate) << c.after;
        EXPECT_EQ(run.count("url"), c.opens ? 1u : 0u) << c.after;
        if (c.opens) {
            EXPECT_EQ(run.first("url")["url"], "market://search?q=pub:zumkits+Studio");
            EXPECT_EQ(run.first("url").frame, run.all("gate").back().frame);
        }
        EXPECT_EQ(run.count("scene", {{"screen", "GamePlaySceneSelection"}}), 0u) << c.after;
        EXPECT_EQ(run.count("anim", {{"name", "exitIn"}}), 0u)
            << c.after;  // the key was the check's
    }
}

TEST(ParentalGate, PrivacyLinkWaitsButTheModalClosesOnTime) {
    const std::string server = promo_test::closedPortBase();
    frames::Run run = withGate("tap-node privacyBtn\nwait 1\ntap-node modal/link\nwait 1\n",
                               "tap-node gateDigit_DIGIT\nwait 0.2\n", server);
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    EXPECT_EQ(gateEvents(run), (std::vector<std::string>{"shown privacy", "passed privacy"}));
    const auto shown = run.first("gate");
    // The rule's own steps run as if the page had opened at once.
    EXPECT_EQ(run.first("anim", {{"name", "policyOutGoing"}}).frame, shown.frame);
    EXPECT_EQ(run.all("setting", {{"key", "touchState"}, {"value", "true"}}).back().frame,
              shown.frame + 6);
    EXPECT_EQ(run.first("url")["url"], server + "/PrivacyPolicy.php");
    EXPECT_GT(run.first("url").frame, shown.frame + 20);
}

TEST(ParentalGate, TileLinkOfTheExitDialogWaitsForTheCheck) {
    PromoServer server(promo_test::samplePublisher());
    ASSERT_TRUE(server.running());
    frames::Run run = withGate(
        "wait 3.5\ntap-node Play\nwait 4\nkey back\nwait 0.6\n"
        "tap-node text/exitAd_0\nwait 1\n",
        "tap-node gateDigit_DIGIT\n", server.base());
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto shown = run.first("gate");
    EXPECT_EQ(run.first("anim", {{"name", "exitOut"}}).frame, shown.frame);
    const auto url = run.first("url");
    EXPECT_GT(url.frame, shown.frame + 25);
    EXPECT_TRUE(url["url"] == promo_test::storeLink("exit.zero") ||
                url["url"] == promo_test::storeLink("exit.two"))
        << url["url"];
}

TEST(StoreIds, UnsafeIdsOpenNothingAndBlankIdsGiveTheBarePrefix) {
    // Rows are chosen at random: both tiles of either row carry the same kind of id.
    struct Case {
        std::array<std::string, 4> ids;
        const char* url;  // null: nothing opens
        bool logged;
    };
    const Case cases[] = {
        {{" good.id_1 ", "x", " good.id_1 ", "x"}, "market://details?id=good.id_1", false},
        {{"   ", "x", "   ", "x"}, "market://details?id=", false},
        {{"a;rm -rf", "x", "a;rm -rf", "x"}, nullptr, true},
        {{"id&q=1", "x", "id&q=1", "x"}, nullptr, true},
        {{"a&b", "x", "a&b", "x"}, nullptr, true},  // "&" alone, without the "="
        {{"\xc3\xa9t\xc3\xa9", "x", "\xc3\xa9t\xc3\xa9", "x"}, nullptr, true},
    };
    for (const Case& c : cases) {
        PromoServer server(promo_test::samplePublisher({.exitIds = c.ids}));
        ASSERT_TRUE(server.running());
        frames::Run run = play(
            "wait 10.5\ntap-node Play\nwait 4\nkey back\nwait 0.6\n"
            "tap-node text/exitAd_0\nwait 1\n",
            {.promoServer = server.base()});
        ASSERT_EQ(run.result.status, 0) << run.result.error;
        EXPECT_EQ(run.count("url"), c.url ? 1u : 0u) << c.ids[0];
        if (c.url) {
            EXPECT_EQ(run.first("url")["url"], c.url) << c.ids[0];
        }
        size_t lines = 0;
        for (const auto& e : run.all("log"))
            lines += e["text"].rfind("store link not opened", 0) == 0;
        EXPECT_EQ(lines, c.logged ? 1u : 0u) << c.ids[0];
        // The tile's other steps run either way.
        EXPECT_EQ(run.count("anim", {{"name", "exitOut"}}), 1u) << c.ids[0];
    }
}

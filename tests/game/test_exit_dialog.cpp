// The exit dialog on the back key: where screens add it, the touch gate it
// holds on entry, open and close with the banner rules, its guards, "yes",
// late answers and the rules form with its two rows of promoted apps.
#include <gtest/gtest.h>

#include <set>

#include "engine/runtime.h"
#include "frame_journal.h"
#include "game/framework/level_registry.h"
#include "game/promotion/exit_menu.h"
#include "promo_samples.h"

using frames::play;
using promo_test::PromoServer;

namespace {

constexpr const char* kShowAd = R"({"calling_method_name":"showAd"})";
constexpr const char* kHideAd = R"({"calling_method_name":"hideAd"})";

engine::Node* findDialog() {
    engine::Scene* scene = engine::runtime().stage.running();
    if (!scene || scene->children().empty()) return nullptr;
    return scene->children().front()->findChild("exitDialog");
}

// Frames of the touch gate's writes, "frame=value".
std::vector<std::string> gateWrites(const frames::Run& run, int64_t from = 0) {
    std::vector<std::string> out;
    for (const auto& e : run.all("setting", {{"key", "touchState"}}))
        if (e.frame >= from) out.push_back(std::to_string(e.frame) + "=" + e["value"]);
    return out;
}

std::vector<std::string> bannerMessages(const frames::Run& run, int64_t from) {
    std::vector<std::string> out;
    for (const auto& e : run.all("bridge_out"))
        if (e.frame >= from && (e["json"] == kShowAd || e["json"] == kHideAd))
            out.push_back(std::to_string(e.frame) + (e["json"] == kShowAd ? " show" : " hide"));
    return out;
}

}  // namespace

TEST(ExitDialog, EveryScreenButTheMainMenuCarriesOneAtItsZOrder) {
    registerBuiltLevels();
    struct Case {
        std::string screen;
        int z;
        float globalZ;
    };
    std::vector<Case> cases = {{"GamePlaySceneSelection", 100, 0},
                               {"GamePlaySceneSnapShot", 30, 10}};
    for (int n = 1; n <= 10; ++n)
        if (levels::exists(n)) cases.push_back({levels::className(n), n == 4 ? 1 : 100, 0});
    for (const Case& c : cases) {
        int z = -1;
        float globalZ = -1;
        frames::Run run =
            play("wait 3.5\nkey back\nwait 0.5\n", {.start = c.screen, .atEnd = [&] {
                                                        if (engine::Node* d = findDialog()) {
                                                            z = d->z();
                                                            globalZ = d->globalZ();
                                                        }
                                                    }});
        ASSERT_EQ(run.result.status, 0) << c.screen << ": " << run.result.error;
        EXPECT_EQ(z, c.z) << c.screen;
        EXPECT_EQ(globalZ, c.globalZ) << c.screen;
        EXPECT_EQ(run.count("anim", {{"file", "exitMenu.csb"}, {"name", "exitIn"}}), 1u)
            << c.screen;
    }
}

TEST(ExitDialog, EntryHoldsTheTouchGateForThreeSeconds) {
    // A level button pressed while the gate is closed does nothing; after 3 s it works.
    frames::Run run = play("wait 1\ntap-node btn2\nwait 2.5\ntap-node btn2\nwait 0.2\n",
                           {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    ASSERT_EQ(run.count("scene"), 2u);
    const int64_t level = run.all("scene").back().frame;
    EXPECT_EQ(level, 107);
    std::vector<std::string> writes;
    for (const std::string& w : gateWrites(run))
        if (std::stoll(w) < level) writes.push_back(w);
    ASSERT_GE(writes.size(), 2u);
    EXPECT_EQ(writes[writes.size() - 2], "0=false");  // the dialog's, last in frame 0
    EXPECT_EQ(writes.back(), "90=true");
    EXPECT_EQ(bannerMessages(run, 0).front(), "0 show");
}

TEST(ExitDialog, KeysOpenAndCloseIt) {
    frames::Run run = play(
        "wait 3.5\nkey other\nwait 0.5\nkey escape\nwait 1\nkey backspace\nwait 1\n"
        "key back\nwait 1\ntap-node text/no\nwait 1\n",
        {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto ins = run.all("anim", {{"name", "exitIn"}});
    const auto outs = run.all("anim", {{"name", "exitOut"}});
    ASSERT_EQ(ins.size(), 2u);
    ASSERT_EQ(outs.size(), 2u);
    const int64_t open = ins[0].frame, close = outs[0].frame;
    EXPECT_EQ(open, 105 + 16);  // "other" changed nothing
    // Open: banner hidden and the gate closed; close: banner back, gate 0.5 s later.
    EXPECT_EQ(
        bannerMessages(run, open),
        (std::vector<std::string>{std::to_string(open) + " hide", std::to_string(close) + " show",
                                  std::to_string(ins[1].frame) + " hide",
                                  std::to_string(outs[1].frame) + " show"}));
    EXPECT_EQ(gateWrites(run, open),
              (std::vector<std::string>{std::to_string(open) + "=false",
                                        std::to_string(close + 15) + "=true",
                                        std::to_string(ins[1].frame) + "=false",
                                        std::to_string(outs[1].frame + 15) + "=true"}));
}

TEST(ExitDialog, ClosedButtonsAndLateReenablingDoNothing) {
    // A closed dialog's "yes" and "no" are out of reach; opening before the 3 s
    // unblock keeps the gate closed then; reopening within 0.5 s of a close too.
    frames::Run run = play(
        "wait 0.5\ntap-node text/yes\ntap-node text/no\nkey back\nwait 3\n"
        "key back\nkey back\nwait 1\ntap-node text/yes\necho after yes\nwait 1\n",
        {.start = "GamePlaySceneSelection"});
    EXPECT_EQ(run.count("exit"), 1u);
    const int64_t open = run.first("anim", {{"name", "exitIn"}}).frame;
    EXPECT_EQ(open, 19);
    // Only the entry's writes, the opening and the reopening: no "true" at all.
    for (const std::string& w : gateWrites(run, 1)) EXPECT_EQ(w.substr(w.find('=')), "=false") << w;
    EXPECT_EQ(run.first("exit")["status"], "0");
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.count("mark"), 0u);  // nothing runs after "yes"

    // Closed by the back key, it slides out across the screen: its buttons,
    // touched on their way out once touches are no longer blocked, do nothing.
    frames::Run closing = play(
        "wait 3.5\nkey back\nwait 0.6\nkey back\nwait 0.1\ntap-node text/yes\n"
        "tap-node text/no\nwait 1\n",
        {.start = "GamePlaySceneSelection"});
    ASSERT_EQ(closing.result.status, 0) << closing.result.error;
    EXPECT_EQ(closing.count("exit"), 0u);
    EXPECT_EQ(closing.count("anim", {{"name", "exitOut"}}), 1u);
}

TEST(ExitDialog, LoadingScreenKeepsTheBannerHiddenAroundTheDialog) {
    // In a level the interstitial loading screen is up while the dialog is
    // built and closed: each "showAd" is followed by a "hideAd".
    frames::Run level =
        play("wait 1\nkey back\nwait 1\nkey back\nwait 0.1\n", {.start = levels::className(1)});
    ASSERT_EQ(level.result.status, 0) << level.result.error;
    const int64_t entered = level.first("entered").frame;
    const auto messages = bannerMessages(level, entered);
    // The loading screen's own "hideAd" comes first, in the same frame.
    EXPECT_EQ(messages, (std::vector<std::string>{"0 hide", "0 show", "0 hide", "30 hide",
                                                  "61 show", "61 hide"}));
}

TEST(ExitDialog, BackKeyWaitsForTheDialogAndLateAnswersAreDropped) {
    // The exit picture is in, so the dialog asks the (absent) server first.
    const std::string folder = testfolder::make();
    play("set downloadExitImageComplete bool true\n", {.writable = folder});
    const std::string none = promo_test::closedPortBase();
    frames::Run run =
        play("wait 1\nkey back\nwait 1.5\nkey back\nwait 0.5\n", {.start = "GamePlaySceneSelection",
                                                                  .writable = folder,
                                                                  .promoServer = none,
                                                                  .netLatency = 2});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto ins = run.all("anim", {{"name", "exitIn"}});
    ASSERT_EQ(ins.size(), 1u);  // the first key came before any dialog
    EXPECT_EQ(ins[0]["file"], "exitMenu.csb");
    EXPECT_EQ(ins[0].frame, 76);  // the second key, once the answer (at 2 s) built it

    // Home at once: the answer arrives for a screen that is being left.
    play("set downloadExitImageComplete bool true\n", {.writable = folder});
    frames::Run left =
        play("wait 0.2\ntap-node homeButton\nwait 3\n", {.start = "GamePlaySceneSelection",
                                                         .writable = folder,
                                                         .promoServer = none,
                                                         .netLatency = 0.4});
    ASSERT_EQ(left.result.status, 0) << left.result.error;
    EXPECT_TRUE(left.logged("exit rules answer dropped: the screen was left"));
    EXPECT_EQ(left.count("anim", {{"file", "exitMenuLand.csb"}}), 0u);
}

TEST(ExitDialog, NoServerGivesDefaultDialogsAndAsksAgainOnEveryEntry) {
    const std::string none = promo_test::closedPortBase();
    frames::Run run = play(
        "wait 7\ntap-node Play\nwait 5\nkey back\nwait 0.5\nkey back\nwait 0.6\n"
        "tap-node homeButton\nwait 1.5\ntap-node Play\nwait 5\ntap-node btn1\nwait 4\n"
        "key back\nwait 1\n",
        {.promoServer = none});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    // Splash, two selections and level 1: each asks for both rule files.
    EXPECT_EQ(run.count("http", {{"url", none + promo_test::kExitRules}}), 4u);
    EXPECT_EQ(run.count("http", {{"url", none + promo_test::kStartRules}}), 4u);
    EXPECT_EQ(run.count("download"), 0u);
    for (const auto& e : run.all("anim", {{"name", "exitIn"}}))
        EXPECT_EQ(e["file"], "exitMenu.csb");
    EXPECT_EQ(run.count("anim", {{"name", "exitIn"}}), 2u);
}

TEST(ExitDialog, RulesDialogShowsBothRowsAndLinksEachTileToItsId) {
    PromoServer server(promo_test::samplePublisher());
    ASSERT_TRUE(server.running());
    // Launch, play, level 1, then open the dialog and tap one tile, many times.
    auto tapTile = [&](const char* tile) {
        std::string script = "wait 10.5\ntap-node Play\nwait 4\ntap-node btn1\nwait 3.5\n";
        for (int i = 0; i < 8; ++i)
            script += std::string("key back\nwait 0.6\ntap-node text/") + tile + "\nwait 0.6\n";
        return play(script, {.seed = 5, .promoServer = server.base()});
    };
    frames::Run left = tapTile("exitAd_0");
    frames::Run right = tapTile("exitAd_1");
    ASSERT_EQ(left.result.status, 0) << left.result.error;
    ASSERT_EQ(right.result.status, 0) << right.result.error;
    const auto leftUrls = left.all("url"), rightUrls = right.all("url");
    ASSERT_EQ(leftUrls.size(), 8u);
    ASSERT_EQ(rightUrls.size(), 8u);
    std::set<std::string> rows;
    for (size_t i = 0; i < leftUrls.size(); ++i) {
        // The same seed picks the same row in both runs: a row pairs its two ids.
        const bool row0 = leftUrls[i]["url"] == promo_test::storeLink("exit.zero");
        EXPECT_EQ(leftUrls[i]["url"], promo_test::storeLink(row0 ? "exit.zero" : "exit.two"));
        EXPECT_EQ(rightUrls[i]["url"], promo_test::storeLink(row0 ? "exit.one" : "exit.three"));
        rows.insert(row0 ? "row 0" : "row 1");
    }
    EXPECT_EQ(rows.size(), 2u);
    const auto ins = left.all("anim", {{"name", "exitIn"}});
    ASSERT_EQ(ins.size(), 8u);
    EXPECT_GT(ins.front().frame, left.first("scene", {{"screen", levels::className(1)}}).frame);
    for (const auto& e : ins) EXPECT_EQ(e["file"], "exitMenuLand.csb");
}

TEST(ExitDialog, RateUsOpensThisGamesPageAndClosesOnTime) {
    PromoServer server(promo_test::samplePublisher());
    ASSERT_TRUE(server.running());
    frames::Run run =
        play("wait 10.5\ntap-node Play\nwait 4\nkey back\nwait 0.6\ntap-node text/rateus\nwait 1\n",
             {.promoServer = server.base()});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const auto url = run.first("url");
    EXPECT_EQ(url["url"], "market://details?id=com.dezuzad.Mellowpine");
    EXPECT_EQ(run.first("anim", {{"name", "exitOut"}}).frame, url.frame);
    EXPECT_EQ(bannerMessages(run, url.frame),
              (std::vector<std::string>{std::to_string(url.frame) + " show"}));
    EXPECT_EQ(gateWrites(run, url.frame),
              (std::vector<std::string>{std::to_string(url.frame + 15) + "=true"}));
}

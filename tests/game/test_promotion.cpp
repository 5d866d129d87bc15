// The promotion downloader at launch, against the sample publisher server:
// what it stores, what it downloads, and how it falls back when the server or
// its files misbehave.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/png_image.h"
#include "engine/runtime.h"
#include "engine/services/files.h"
#include "frame_journal.h"
#include "game/framework/settings_keys.h"
#include "game/promotion/promotion.h"
#include "promo_server.h"

namespace fs = std::filesystem;
using frames::play;
using promo_test::PromoServer;
using promo_test::writeFile;

namespace {

// Nine fields parted by |, taken by their position and not by their name: other texts below rename
// panelA or useCase and the same settings still come out. The 3, 7 and 2 here are what fullLaunch
// expects under kUseCase, kLoad and kShow, so change both together. @SERVER@ stands for an address
// known only once a server runs.
const std::string kStartText =
    "panelA=on|panelB=off|useCase=3|load=7|show=2|apps=com.a,com.b,com.c,com.d|"
    "newImage=@SERVER@/pics/new.png|adApp=com.ad|adImage=@SERVER@/pics/ad.png";
// Four ids and one picture address. Five ids are a failure case further down.
const std::string kExitText = "<ids>e0,e1,e2,e3</ids>\n<img>@SERVER@/pics/exit.png</img>\n";

// A picture of one flat colour, with every byte of every pixel, alpha included, set to 0xc0. The
// cast to size_t comes first so that the product is not worked out in int.
std::string png(int width, int height) {
    std::vector<uint8_t> px(size_t(width) * height * 4, 0xc0);
    std::string out;
    engine::encodePng(px.data(), width, height, out);
    return out;
}

// A publisher folder: both rule files and the three pictures.
std::string publisherFolder(const std::string& start = kStartText,
                            const std::string& exit = kExitText) {
    // The rule paths are also appended to the server's base address, so substr(1) drops their
    // first character to make them names inside the folder. The texts are written with the
    // @SERVER@ marker still in them, since the folder is made before the server that serves it.
    std::string folder = testfolder::make();
    writeFile(folder, std::string(promo_test::kStartRules).substr(1), start);
    writeFile(folder, std::string(promo_test::kExitRules).substr(1), exit);
    writeFile(folder, "pics/new.png", png(600, 150));
    writeFile(folder, "pics/ad.png", png(300, 200));
    writeFile(folder, "pics/exit.png", png(400, 400));
    return folder;
}

// The settings that launch() copies out. A key missing from the store is left out of
// Outcome::stored, so comparing the whole map catches a key that was never written as well as one
// with a wrong value. A key added here also needs its value in fullLaunch.
const char* const kPromotionKeys[] = {keys::kRulesMetaResponce,
                                      keys::kRulesExitMetaResponce,
                                      keys::kNewImagePath,
                                      keys::kAdImagePath,
                                      keys::kExitImagePath,
                                      keys::kDownloadThumbImageComplete,
                                      keys::kDownloadAdImageComplete,
                                      keys::kDownloadExitImageComplete,
                                      keys::kLaodingImages,
                                      keys::kUseCase,
                                      keys::kLoad,
                                      keys::kShow};

// Turns a setting into text so that bools, ints and strings can share one map of expected values:
// true becomes "true" and 3 becomes "3". A setting of some other type would make the last std::get
// throw.
std::string storedText(const engine::Settings::Stored& v) {
    if (const bool* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
    return std::get<std::string>(v);
}

// What one launch leaves behind, copied out so that it can be checked after the game has ended.
struct Outcome {
    frames::Run run;
    std::map<std::string, std::string> stored;  // every promotion key, as text
    std::string writable;
    std::vector<std::string> files;  // what the writable folder holds, settings aside
};

// Launches the game against `server` (empty: no server) for 7 s, past the
// change to the main menu.
Outcome launch(const std::string& server, double netLatency = 0, std::string writable = {}) {
    // A caller that passes its own folder can put files in it before the game starts. Without one,
    // each launch gets a new folder, so nothing stored by an earlier launch carries over.
    Outcome out;
    out.writable = writable.empty() ? testfolder::make() : writable;
    out.run = play("wait 7\n", {.writable = out.writable,
                                .atEnd =
                                    [&] {
                                        // Read from the running game's settings and not from
                                        // settings.json, so the values are there even when the
                                        // store's file cannot be read or written.
                                        const auto& values = engine::runtime().settings.values();
                                        for (const char* key : kPromotionKeys)
                                            if (auto it = values.find(key); it != values.end())
                                                out.stored[key] = storedText(it->second);
                                    },
                                .promoServer = server,
                                .netLatency = netLatency});
    // Only regular files are listed, so a FIFO placed in the folder does not show up in `files`.
    for (const auto& entry : fs::directory_iterator(out.writable))
        if (entry.path().filename() != "settings.json" && entry.is_regular_file())
            out.files.push_back(entry.path().filename().string());
    // A directory is walked in no fixed order, so the names are sorted to be compared with a fixed
    // list.
    std::sort(out.files.begin(), out.files.end());
    return out;
}

// Gives the text as the game receives it, with every @SERVER@ replaced by the base address of this
// server. The search starts again from the front after each replacement and ends when no marker is
// left; a text without one, such as "NULL", comes back unchanged.
std::string withServer(std::string text, const PromoServer& server) {
    const std::string marker = "@SERVER@";
    for (size_t at; (at = text.find(marker)) != std::string::npos;)
        text.replace(at, marker.size(), server.base());
    return text;
}

// Every promotion key after a launch that got both rule files and all three pictures.
std::map<std::string, std::string> fullLaunch(const PromoServer& server, const std::string& w) {
    // `w` has to end with a slash, because the file names are joined straight onto it. The failure
    // tests start from this map and overwrite only the keys that their case changes.
    return {{keys::kRulesMetaResponce, withServer(kStartText, server)},
            {keys::kRulesExitMetaResponce, withServer(kExitText, server)},
            {keys::kNewImagePath, w + "newImage.png"},
            {keys::kAdImagePath, w + "adImage.png"},
            {keys::kExitImagePath, w + "exitImage.png"},
            {keys::kDownloadThumbImageComplete, "true"},
            {keys::kDownloadAdImageComplete, "true"},
            {keys::kDownloadExitImageComplete, "true"},
            {keys::kLaodingImages, "true"},
            {keys::kUseCase, "3"},
            {keys::kLoad, "7"},
            {keys::kShow, "2"}};
}

// The run in which nothing goes wrong, whose stored values the failure cases below are measured
// against.
TEST(Promotion, FullLaunchStoresEveryKeyAndPicture) {
    const std::string folder = publisherFolder();
    PromoServer server(folder);
    ASSERT_TRUE(server.running());
    Outcome o = launch(server.base());
    ASSERT_EQ(o.run.result.status, 0) << o.run.result.error;

    const std::string w = o.writable + "/";
    EXPECT_EQ(o.stored, fullLaunch(server, w));
    const std::vector<std::string> files = {"adImage.png", "exitImage.png", "newImage.png"};
    EXPECT_EQ(o.files, files);  // and no temporary file left
    // The picture is stored byte for byte as it was served, not encoded again.
    EXPECT_EQ(engine::readFile(w + "exitImage.png"), engine::readFile(folder + "/pics/exit.png"));

    // Both rule files asked for once, while the splash is built, with their tag;
    // the main menu's promotion panel then asks for both again.
    const auto splash = o.run.first("scene", {{"screen", "Splash"}});
    // The frame at which the main menu comes up divides the requests of the splash from those of
    // the promotion panel, which carry the same tag.
    const int64_t menu = o.run.first("scene", {{"screen", "MainMenu"}}).frame;
    std::vector<frames::Event> requests, panelRequests;
    for (const auto& e : o.run.all("http", {{"tag", "Get Response"}}))
        (e.frame < menu ? requests : panelRequests).push_back(e);
    // An ASSERT, because the next lines index into the list. The exit rules are asked for before
    // the start rules.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0]["url"], server.base() + promo_test::kExitRules);
    EXPECT_EQ(requests[1]["url"], server.base() + promo_test::kStartRules);
    EXPECT_EQ(requests[0].frame, splash.frame);
    EXPECT_EQ(panelRequests.size(), 2u);
    size_t answered = 0;
    // Adds one for each answer that came before the main menu, leaving out those to the panel's
    // own requests.
    for (const auto& e : o.run.all("http_done", {{"status", "200"}})) answered += e.frame < menu;
    EXPECT_EQ(answered, 2u);
    // Counted over the whole run: the panel asks for the rules again, yet the three pictures are
    // downloaded once each.
    EXPECT_EQ(o.run.count("download_done", {{"ok", "true"}}), 3u);
    // The network changes nothing of the splash's timing.
    EXPECT_EQ(o.run.first("scene", {{"screen", "MainMenu"}}).frame,
              splash.frame + 15 + 6 * 30 - 15);
}

TEST(Promotion, SpecialFilesInTheWritableFolderAreNeverWaitedOn) {
    // FIFOs at the store, at a download's temporary name and at another's
    // final name: each is refused with its line (opening one would hang the
    // game), the store starts from defaults, the third picture still lands.
    const std::string folder = publisherFolder();
    PromoServer server(folder);
    ASSERT_TRUE(server.running());
    // Passed to launch() with its slash, so the paths in the expected log lines are built from
    // exactly the folder name the game is given.
    const std::string w = testfolder::make() + "/";
    for (const char* name : {"settings.json", "newImage.png.part", "adImage.png"})
        ASSERT_EQ(mkfifo((w + name).c_str(), 0644), 0) << name;
    // The FIFOs must exist before this call, as the game opens its store and begins its downloads
    // inside it.
    Outcome o = launch(server.base(), 0, w);
    ASSERT_EQ(o.run.result.status, 0) << o.run.result.error;
    EXPECT_TRUE(
        o.run.logged("settings store could not be read, left as it is and not written "
                     "this run: " +
                     w + "settings.json (Invalid argument)"));
    EXPECT_TRUE(o.run.logged("download refused: " + w + "newImage.png.part is not a regular file"));
    EXPECT_TRUE(o.run.logged("download refused: " + w + "adImage.png is not a regular file"));
    // The flags can be checked although the store is never written, because launch() reads them
    // from memory.
    EXPECT_EQ(o.stored[keys::kDownloadThumbImageComplete], "false");
    EXPECT_EQ(o.stored[keys::kDownloadAdImageComplete], "false");
    EXPECT_EQ(o.stored[keys::kDownloadExitImageComplete], "true");
    // The two refused pictures leave no regular file, so only the third is listed.
    EXPECT_EQ(o.files, std::vector<std::string>{"exitImage.png"});
    // Still a FIFO at the end, so saving did not replace it with a regular file either.
    EXPECT_TRUE(fs::is_fifo(w + "settings.json"));
}

// With an empty address both requests end with status 0 and no rules arrive, so no download begins
// and no file is left.
TEST(Promotion, NoServerLeavesTheNullValuesAndTheSplashOnTime) {
    Outcome none = launch("");
    ASSERT_EQ(none.run.result.status, 0) << none.run.result.error;
    EXPECT_EQ(none.stored[keys::kRulesMetaResponce], "NULL");
    EXPECT_EQ(none.stored[keys::kRulesExitMetaResponce], "NULL");
    for (const char* key : {keys::kNewImagePath, keys::kAdImagePath, keys::kExitImagePath})
        EXPECT_EQ(none.stored[key], "NULL") << key;
    EXPECT_EQ(none.stored[keys::kLaodingImages], "false");
    EXPECT_EQ(none.stored[keys::kUseCase], "2");  // the launch values stay
    // Status 0 marks a request that got no HTTP answer. The count covers the whole run, so there
    // are none beyond the splash's two.
    EXPECT_EQ(none.run.count("http_done", {{"status", "0"}}), 2u);
    EXPECT_EQ(none.run.count("download"), 0u);
    EXPECT_TRUE(none.files.empty());

    const auto splash = none.run.first("scene", {{"screen", "Splash"}});
    // 6 * 30 is 180 frames, six seconds at 30 frames a second, the same as with a server that
    // answers.
    EXPECT_EQ(none.run.first("scene", {{"screen", "MainMenu"}}).frame, splash.frame + 6 * 30);
}

// The requests go out on the splash's first frame. With a latency of 5.5 s their answers fall due
// 165 frames later, 15 frames before the main menu, and by then nothing takes them: no http_done
// is traced and the rules keep their "NULL".
TEST(Promotion, AnswersDueAfterTheSplashShutsTheClientDownAreDropped) {
    PromoServer server(publisherFolder());
    ASSERT_TRUE(server.running());
    Outcome late = launch(server.base(), 5.5);
    ASSERT_EQ(late.run.result.status, 0) << late.run.result.error;
    EXPECT_EQ(late.run.count("http"), 2u);
    EXPECT_EQ(late.run.count("http_done"), 0u);
    EXPECT_EQ(late.stored[keys::kRulesMetaResponce], "NULL");
    EXPECT_EQ(late.stored[keys::kRulesExitMetaResponce], "NULL");
    EXPECT_EQ(late.run.count("download"), 0u);
}

// What a misbehaving server leaves. Keys not named keep their full-launch value.
struct FailureCase {
    const char* name;
    // Arguments for the server: a switch, then the path it applies to, with "=number" after the
    // path where the switch needs one.
    std::vector<std::string> switches;
    std::map<std::string, std::string> changed;
};

// The settings hold this four-letter text where there is no value, not an empty string.
const std::string kNull = "NULL";
// The state when the start rules are missing or refused: the numbers stay at their launch values
// 2, 5 and 1 instead of 3, 7 and 2. The exit keys are not named, since the exit rules and their
// picture still arrive.
const std::map<std::string, std::string> kNoStartRules = {
    {keys::kRulesMetaResponce, kNull},
    {keys::kNewImagePath, kNull},
    {keys::kAdImagePath, kNull},
    {keys::kDownloadThumbImageComplete, "false"},
    {keys::kDownloadAdImageComplete, "false"},
    {keys::kLaodingImages, "false"},
    {keys::kUseCase, "2"},
    {keys::kLoad, "5"},
    {keys::kShow, "1"}};
// Without exit rules no picture address is known, so the path is "NULL" too.
const std::map<std::string, std::string> kNoExitRules = {
    {keys::kRulesExitMetaResponce, kNull},
    {keys::kExitImagePath, kNull},
    {keys::kDownloadExitImageComplete, "false"}};
// Here the rules did arrive, so the path stays set, but the stored rules text goes back to "NULL".
// That makes a later callForLinks() ask for the exit rules again. A failed ad or new-apps picture
// clears only its own flag.
const std::map<std::string, std::string> kExitPictureFailed = {
    {keys::kRulesExitMetaResponce, kNull}, {keys::kDownloadExitImageComplete, "false"}};

TEST(Promotion, MisbehavingServerFallsBack) {
    const std::string start = promo_test::kStartRules, exit = promo_test::kExitRules;
    // Several cases sit on a limit. Five redirects are followed and leave a full launch, while six
    // count as a failure. 8388609 is 8 * 1024 * 1024 + 1, one byte more than a picture may have.
    const FailureCase cases[] = {
        {"start rules 404", {"--status", start + "=404"}, kNoStartRules},
        {"start rules 500", {"--status", start + "=500"}, kNoStartRules},
        {"start rules stall", {"--stall", start}, kNoStartRules},
        {"start rules cut short", {"--short", start}, kNoStartRules},
        {"start rules of 10 MB", {"--huge", start + "=10485760"}, kNoStartRules},
        {"start rules redirect loop", {"--redirect-loop", start}, kNoStartRules},
        {"start rules six redirects", {"--redirect", start + "=6"}, kNoStartRules},
        {"start rules five redirects", {"--redirect", start + "=5"}, {}},
        {"exit rules 500", {"--status", exit + "=500"}, kNoExitRules},
        {"exit rules stall", {"--stall", exit}, kNoExitRules},
        {"exit picture 404", {"--status", "/pics/exit.png=404"}, kExitPictureFailed},
        {"exit picture cut short", {"--short", "/pics/exit.png"}, kExitPictureFailed},
        {"ad picture 500",
         {"--status", "/pics/ad.png=500"},
         {{keys::kDownloadAdImageComplete, "false"}}},
        {"ad picture stall",
         {"--stall", "/pics/ad.png"},
         {{keys::kDownloadAdImageComplete, "false"}}},
        {"new-apps picture over 8 MB",
         {"--huge", "/pics/new.png=8388609"},
         {{keys::kDownloadThumbImageComplete, "false"}}},
        {"new-apps picture redirect loop",
         {"--redirect-loop", "/pics/new.png"},
         {{keys::kDownloadThumbImageComplete, "false"}}},
    };
    // One folder serves every case, because the faults come from the server's switches and not
    // from the files.
    const std::string folder = publisherFolder();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        PromoServer server(folder, c.switches);
        ASSERT_TRUE(server.running());
        Outcome o = launch(server.base());
        ASSERT_EQ(o.run.result.status, 0) << o.run.result.error;
        auto expected = fullLaunch(server, o.writable + "/");
        // Overwrites single keys, so every key the case does not name must still have its
        // full-launch value. A fault in one file may not spill over to the others.
        for (const auto& [key, value] : c.changed) expected[key] = value;
        EXPECT_EQ(o.stored, expected);
        // A download that breaks off must not leave its temporary file behind.
        for (const std::string& f : o.files)
            EXPECT_EQ(f.find(engine::kTemporarySuffix), std::string::npos) << f;
        // The splash takes its 180 frames even when an answer stalls or fails.
        EXPECT_EQ(o.run.first("scene", {{"screen", "MainMenu"}}).frame,
                  o.run.first("scene", {{"screen", "Splash"}}).frame + 6 * 30);
    }
}

// Only the start rules stall, so the count is narrowed to their address. Status 0 shows that no
// HTTP answer came.
TEST(Promotion, ServerThatNeverAnswersIsGivenUpAtTheNetTimeout) {
    // The failure names its reason and the limit in force: --net-timeout's, not the default's.
    PromoServer server(publisherFolder(), {"--stall", promo_test::kStartRules});
    ASSERT_TRUE(server.running());
    frames::Run run = play("wait 7\n", {.promoServer = server.base(), .netTimeout = 1.2});
    ASSERT_EQ(run.result.status, 0) << run.result.error;
    const std::string url = server.base() + promo_test::kStartRules;
    EXPECT_TRUE(run.logged("web request failed: " + url + " (Timeout was reached; limit 1.2 s)"));
    EXPECT_EQ(run.count("http_done", {{"url", url}, {"status", "0"}}), 1u);
}

// What bad rule files and pictures leave. Keys not named keep their
// full-launch value; `downloads` counts the pictures fetched from the server.
struct BadFileCase {
    const char* name;
    std::string start = kStartText;
    std::string exit = kExitText;
    std::map<std::string, std::string> pictures = {};  // replaced pictures
    std::map<std::string, std::string> changed = {};
    // Finished downloads whose address begins with the server's base, whether the picture proved
    // good or not: an exit picture that is not a PNG still counts, so its case keeps 3.
    size_t fetched = 3;
    int started = -1;  // downloads started (-1: as many as were fetched); the others fail at once
    const char* log = nullptr;  // the start of a log line the case must write
};

TEST(Promotion, BadRuleFilesAndPicturesFallBack) {
    // The length is given because the text holds a zero byte after "PNG", where a plain C string
    // would end. The 14 takes in the literal's closing zero as well. Its three | make four fields,
    // too few for start rules.
    const std::string binary("\x89PNG\0\xff\xfe|=|=|\x01", 14);
    // Begins with a valid text, so only its length can get it refused.
    std::string tenMegabytes = kStartText + std::string(10u << 20, 'x');
    // The literal is broken before "e=on" because e is a hex digit and would be read as part of
    // the \x9f escape. The field names are changed and the values kept, so the stored numbers must
    // not change.
    const std::string nonAscii =
        "gr\xc3\xb6\xc3\x9f"
        "e=on|B=on|\xe2\x82\xac=3|load=7|show=2|apps=com.a,com.b,com.c,com.d|"
        "newImage=@SERVER@/pics/new.png|adApp=com.ad|adImage=@SERVER@/pics/ad.png";
    // All nine fields are there, so the rules are accepted and stored; only the picture addresses
    // are empty.
    const std::string noPictures =
        "A=on|B=on|useCase=3|load=7|show=2|apps=com.a,com.b,com.c,com.d|newImage=|adApp=|adImage=";
    // The | within the ad's id makes ten fields, and the ninth is now "ad" where the picture's
    // address belongs. That download is started but never reaches the server, hence 3 started and
    // 2 fetched.
    const std::string pipeInAdId =
        "A=on|B=off|useCase=3|load=7|show=2|apps=com.a,com.b,com.c,com.d|"
        "newImage=@SERVER@/pics/new.png|adApp=com|ad|adImage=@SERVER@/pics/ad.png";
    // The second = spoils the address: what is handed to the downloader no longer begins with the
    // server's base, so that download fails without being fetched.
    const std::string equalsInAddress =
        "A=on|B=off|useCase=3|load=7|show=2|apps=com.a,com.b,com.c,com.d|"
        "newImage=@SERVER@/pics/new.png?v=2|adApp=com.ad|adImage=@SERVER@/pics/ad.png";
    // Eleven fields. The first nine are used, and the text is stored whole.
    const std::string moreFields = kStartText + "|extra=1|more=on";
    // The ad's store id padded so that the whole text is exactly at the cap
    // (no picture addresses: the server would lengthen them).
    std::string atCap = noPictures;
    // Fills up the text to exactly 65536 bytes, which is still accepted. The case after it adds
    // one more "p", and the resulting 65537 bytes are refused.
    atCap.insert(atCap.find("|adImage"), 65536 - atCap.size(), 'p');
    const std::map<std::string, std::string> noPictureKeys = {
        {keys::kNewImagePath, kNull},
        {keys::kAdImagePath, kNull},
        {keys::kDownloadThumbImageComplete, "false"},
        {keys::kDownloadAdImageComplete, "false"}};
    // Takes the map by value, so the shared map stays as it is and the changed copy can be written
    // straight into a case.
    auto with = [](std::map<std::string, std::string> m, const std::string& key,
                   const std::string& value) {
        m[key] = value;
        return m;
    };

    // Cases without start rules expect `fetched` to be 1, since the exit picture alone is left to
    // download. The picture sizes lie on both sides of the limit: 1024 px a side passes and 1025
    // does not.
    const BadFileCase cases[] = {
        {.name = "empty start rules", .start = "", .changed = kNoStartRules, .fetched = 1},
        {.name = "binary start rules", .start = binary, .changed = kNoStartRules, .fetched = 1},
        {.name = "start rules of 10 MB",
         .start = tenMegabytes,
         .changed = kNoStartRules,
         .fetched = 1,
         .log = "promotion rules refused: "},
        {.name = "start rules of 64 KB",
         .start = atCap,
         .changed = with(noPictureKeys, keys::kRulesMetaResponce, atCap),
         .fetched = 1},
        {.name = "start rules one byte over 64 KB",
         .start = atCap + "p",
         .changed = kNoStartRules,
         .fetched = 1,
         .log = "promotion rules refused: "},
        {.name = "eight fields",
         .start = kStartText.substr(0, kStartText.rfind('|')),
         .changed = kNoStartRules,
         .fetched = 1},
        {.name = "more than nine fields",
         .start = moreFields,
         .changed = {{keys::kRulesMetaResponce, moreFields}}},
        {.name = "a | inside a value",
         .start = pipeInAdId,
         .changed = {{keys::kRulesMetaResponce, pipeInAdId},
                     {keys::kDownloadAdImageComplete, "false"}},
         .fetched = 2,
         .started = 3},
        {.name = "an = inside an address",
         .start = equalsInAddress,
         .changed = {{keys::kRulesMetaResponce, equalsInAddress},
                     {keys::kDownloadThumbImageComplete, "false"}},
         .fetched = 2,
         .started = 3},
        {.name = "non-ASCII start rules",
         .start = nonAscii,
         .changed = {{keys::kRulesMetaResponce, nonAscii}}},
        {.name = "no picture addresses",
         .start = noPictures,
         .changed = with(noPictureKeys, keys::kRulesMetaResponce, noPictures),
         .fetched = 1},
        {.name = "five exit ids",
         .exit = "<ids>a,b,c,d,e</ids><img>@SERVER@/pics/exit.png</img>",
         .changed = kExitPictureFailed,
         .fetched = 2,
         .started = 3},
        {.name = "binary exit rules",
         .exit = binary,
         .changed = {{keys::kRulesExitMetaResponce, kNull},
                     {keys::kExitImagePath, kNull},
                     {keys::kDownloadExitImageComplete, "false"}},
         .fetched = 2},
        {.name = "exit picture not a PNG",
         .pictures = {{"pics/exit.png", "GIF89a, not a png"}},
         .changed = kExitPictureFailed},
        {.name = "exit picture 20,000 px wide",
         .pictures = {{"pics/exit.png", png(20000, 2)}},
         .changed = kExitPictureFailed},
        {.name = "exit picture 1,025 px a side",
         .pictures = {{"pics/exit.png", png(1025, 1025)}},
         .changed = kExitPictureFailed,
         .log = "promotion picture failed: exitLoader (picture larger than 1024 px)"},
        {.name = "exit picture 1,024 px a side", .pictures = {{"pics/exit.png", png(1024, 1024)}}},
        {.name = "exit picture cut inside",
         .pictures = {{"pics/exit.png", png(400, 400).substr(0, 60)}},
         .changed = kExitPictureFailed},
    };
    for (const BadFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, as the files themselves differ here.
        const std::string folder = publisherFolder(c.start, c.exit);
        // Written over the good pictures that publisherFolder has just made, and before the server
        // starts.
        for (const auto& [path, bytes] : c.pictures) writeFile(folder, path, bytes);
        PromoServer server(folder);
        ASSERT_TRUE(server.running());
        Outcome o = launch(server.base());
        ASSERT_EQ(o.run.result.status, 0) << o.run.result.error;
        auto expected = fullLaunch(server, o.writable + "/");
        // The expected texts still hold the marker, while the game stores what the server sent, so
        // the address is filled in here.
        for (const auto& [key, value] : c.changed) expected[key] = withServer(value, server);
        EXPECT_EQ(o.stored, expected);

        // Every picture that failed left no file, and what was fetched was asked for.
        size_t fetched = 0;
        for (const auto& e : o.run.all("download_done")) {
            // rfind with position 0 looks only at the start of the text, so this adds one when the
            // address begins with the server's base.
            fetched += e["url"].rfind(server.base(), 0) == 0;
            if (e["ok"] == "false") {
                // download_done is matched with its download event by address, as the target path
                // is taken from the latter.
                EXPECT_FALSE(fs::exists(o.run.first("download", {{"url", e["url"]}})["path"]));
            }
        }
        EXPECT_EQ(fetched, c.fetched);
        // `started` is set only where a download fails before it reaches the server; in the other
        // cases both numbers are the same.
        EXPECT_EQ(o.run.count("download"), c.started < 0 ? c.fetched : size_t(c.started));
        // Refused texts still show the status they came with (the splash's two
        // answers; the main menu's promotion panel asks again when it comes).
        const int64_t menu = o.run.first("scene", {{"screen", "MainMenu"}}).frame;
        size_t answered = 0;
        for (const auto& e : o.run.all("http_done", {{"status", "200"}}))
            answered += e.frame < menu;
        EXPECT_EQ(answered, 2u);
        if (c.log) {
            size_t lines = 0;
            for (const auto& e : o.run.all("log")) lines += e["text"].rfind(c.log, 0) == 0;
            // Exactly one such line in the whole run, so the refusal is not logged a second time.
            EXPECT_EQ(lines, 1u);
        }
        for (const std::string& f : o.files)
            EXPECT_EQ(f.find(engine::kTemporarySuffix), std::string::npos) << f;
    }
}

// Later calls (the exit dialog makes one each time it is built) ask for the
// rules again while their conditions hold, but a picture is never fetched twice
// in a launch, not even one that failed.
TEST(Promotion, LaterCallsAskForRulesAgainButNeverRefetchAPicture) {
    PromoServer server(publisherFolder(), {"--status", "/pics/exit.png=404"});
    ASSERT_TRUE(server.running());
    // This test sets up a runtime itself instead of using play(), because it has to call
    // callForLinks() at moments of its own choosing. The checks after this point are EXPECTs, so a
    // failed one still reaches the teardown at the end.
    engine::setLogEcho(false);
    engine::createRuntime();
    engine::Runtime& rt = engine::runtime();
    const std::string w = testfolder::make();
    rt.files.setWritableFolder(w);
    rt.settings.open(w + "/settings.json");
    engine::NetOptions net;
    net.lockstep = true;
    net.transferCapSeconds = 1;
    rt.context().setHttp(engine::makeCurlHttpClient(rt.context(), net));
    // The client and the downloader factory are in place before Promotion is first asked for. The
    // lambda keeps its own copy of `net`.
    rt.context().setDownloaderFactory(
        [net](const engine::Context& ctx) { return engine::makeCurlDownloader(ctx, net); });
    engine::setServerBase(server.base());
    std::vector<std::string> asked;
    // The handler writes to the local `asked`, so it must be unsubscribed before this function
    // returns.
    engine::trace::subscribe([&](const engine::trace::Event& e) {
        if (e.ev == "http" || e.ev == "download") asked.push_back(e.ev);
    });
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) rt.frame(1.0 / 30);
    };

    Promotion::instance(engine::runtime().context())->callForLinks();
    frames(3);
    // The 404 for the picture has set the rules text back to "NULL", which is the condition for
    // asking again.
    EXPECT_EQ(rt.settings.getString(keys::kRulesExitMetaResponce, ""), kNull);
    Promotion::instance(engine::runtime().context())
        ->callForLinks();  // the exit picture failed: exit rules again
    frames(3);
    // The first call gives two rule requests and three downloads. The second gives one request,
    // for the exit rules, and no download, although those rules name the failed picture again.
    const std::vector<std::string> expected = {"http",     "http",     "download",
                                               "download", "download", "http"};
    EXPECT_EQ(asked, expected);
    // The failed picture counts as finished too, and the second call adds nothing.
    EXPECT_EQ(Promotion::instance(engine::runtime().context())->finishedTaskCount(), 3);
    // Each default is the opposite of the value expected, so a key that was never stored fails the
    // check.
    EXPECT_FALSE(rt.settings.getBool(keys::kDownloadExitImageComplete, true));
    EXPECT_TRUE(rt.settings.getBool(keys::kDownloadAdImageComplete, false));

    // Undoes the setup: the handler goes first, then the runtime, and the folder is removed only
    // when no runtime is left to use it.
    engine::trace::unsubscribe();
    engine::destroyRuntime();
    engine::setLogEcho(true);
    fs::remove_all(w);
}

}  // namespace

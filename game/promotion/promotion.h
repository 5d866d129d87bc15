// The promotion downloader: fetches the publisher's two rule files, keeps their
// text in the settings store, copies the interstitial settings from the start
// rules and downloads the three promotion pictures into the writable folder.
// Readers (the promotion panel, the exit dialog) never talk to it: they read
// the settings store and parse the stored texts with promotion_rules.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/object.h"
#include "engine/services/http.h"
#include "game/promotion/promotion_rules.h"

namespace promo {
// Paths of the rule files on the publisher's web server.
inline constexpr const char* kStartRulesPath =
    "/dezuzad_extra/universal/start_universal_landscape.txt";
inline constexpr const char* kExitRulesPath = "/dezuzad_extra/universal/back_exit.xml";
inline constexpr const char* kRequestTag = "Get Response";
inline constexpr int kConnectTimeoutSeconds = 4;

// Picture file names in the writable folder and the download identifiers.
inline constexpr const char* kNewImageFile = "newImage.png";
inline constexpr const char* kAdImageFile = "adImage.png";
inline constexpr const char* kExitImageFile = "exitImage.png";
inline constexpr const char* kThumbLoader = "thumbLoader";
inline constexpr const char* kPromotionLoader = "promotionLoader";
inline constexpr const char* kExitLoader = "exitLoader";

// Caps on what the publisher's server may send.
inline constexpr size_t kMaxRuleTextBytes = 64u << 10;
inline constexpr size_t kMaxPictureBytes = 8u << 20;
// Near the sizes the screens use (sheets of 400 and 300 px, the ad picture
// smaller than its panel): a larger picture costs memory and decoding time at
// every launch and is refused like a failed download.
inline constexpr int kMaxPictureSide = 1024;

// The exit picture: four square tiles in reading order, one per exit id.
inline constexpr int kExitTileSize = 200;

// Log lines.
inline constexpr const char* kLogRuleTextRefused = "promotion rules refused: %s (%s, %zu bytes)";
inline constexpr const char* kLogRuleRequestFailed = "promotion rules not received: %s (status %d)";
inline constexpr const char* kLogPictureFailed = "promotion picture failed: %s (%s)";
}  // namespace promo

class Promotion : public engine::Object {
public:
    // The process-wide instance, created on first use together with its
    // downloader (released when the runtime tears down).
    static Promotion* instance(engine::Context& ctx);

    // Asks for the exit rules unless the exit picture is already in, and for
    // the start rules unless the ad picture is in and downloads are under way.
    void callForLinks();

    // Exit rules and start rules answered (status 0: no response).
    void onHttpRequestCompleted(engine::HttpClient* client, const engine::HttpResponse& response);
    void onHttpRequestCompleted2(engine::HttpClient* client, const engine::HttpResponse& response);

    // Each starts its picture's download at most once per launch.
    void downLoadImageThumb();
    void downLoadImagePro();
    void downLoadImageExit();
    // One download batch under `identifier`, one unit per address.
    void downloadImageFromUrl(const std::vector<std::string>& addresses,
                              const std::vector<std::string>& fileNames,
                              const std::string& identifier);

    // Downloader notifications.
    void successCallback(const std::string& address, const std::string& storagePath,
                         const std::string& identifier);
    void errorCallback(const engine::DownloadError& error);
    void progressCallback(const engine::DownloadProgress& progress);

    // What the last parse found (for tests and diagnostics).
    const StartRules& startRules() const { return startRules_; }
    const ExitRules& exitRules() const { return exitRules_; }
    bool startRulesParsed() const { return startRulesParsed_; }
    bool exitRulesParsed() const { return exitRulesParsed_; }
    int finishedTaskCount() const { return finishedTasks_; }

    ~Promotion() override;

private:
    explicit Promotion(engine::Context& ctx);
    engine::Context& ctx() const { return ctx_; }
    engine::Context& ctx_;
    void startImage(bool& started, const char* completionKey, const char* pathKey,
                    const std::string& address, const char* fileName, const char* identifier);

    std::shared_ptr<engine::Downloader> downloader_;
    int finishedTasks_ = 0;
    bool thumbStarted_ = false;
    bool adStarted_ = false;
    bool exitStarted_ = false;
    StartRules startRules_;
    ExitRules exitRules_;
    bool startRulesParsed_ = false;
    bool exitRulesParsed_ = false;
};

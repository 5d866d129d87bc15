/*
 * Answers the JSON messages the game sends to its Java part, so the game can run without one. A
 * message enters through receive, is reduced to its method name, and then either takes effect at
 * once or queues an answer with a due time. Queued answers reach the game through
 * handleNativeCallText when update is called with a time at or past that point, so update must be
 * fed the same clock receive reads. A second implementation ignores what it receives.
 */
#include "desktop/java_side_sim.h"

#include <jansson.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/base/log.h"
#include "engine/runtime.h"
#include "game/bridge/ndk_helper.h"

namespace {

constexpr const char* kLoadBanner = "loadAdMobBanner";
constexpr const char* kLoadInterstitial = "loadAdMobInterstitial";
constexpr const char* kSavePhoto = "savePhoto";
constexpr const char* kShowAd = "showAd";
constexpr const char* kHideAd = "hideAd";
constexpr const char* kPhotoFile = "GalleryImageName.png";
constexpr const char* kGalleryFolder = "gallery";
// Passed as the format itself, so it must keep exactly one %s; kLogPhotoFailed is passed as an
// argument instead.
constexpr const char* kLogPhotoSaved = "gallery: saved %s";
constexpr const char* kLogPhotoFailed = "gallery: no photo to save";

// Shared by the whole process, so the simulated side resets it on construction and destruction;
// otherwise a banner left showing would carry over into the next run.
bool bannerShown = false;
int bannerHeightReported = 0;

std::string methodName(const std::string& json) {
    json_t* root = json_loadb(json.data(), json.size(), 0, nullptr);
    std::string name;
    // Malformed JSON, a missing key or a non-string value all leave the name empty, which matches
    // no branch in receive. The reference is borrowed, so the string is copied before root is
    // released.
    if (json_t* n = root ? json_object_get(root, "calling_method_name") : nullptr) {
        if (json_is_string(n)) name = json_string_value(n);
    }
    json_decref(root);
    return name;
}

// Joins the text without escaping, so params must already be valid JSON; when empty, the key is
// left out.
std::string answer(const std::string& method, const std::string& params) {
    std::string text = "{\"calling_method_name\":\"" + method + "\"";
    if (!params.empty()) text += ",\"calling_method_params\":" + params;
    return text + "}";
}

// Copies the photo into the gallery folder under the next free number.
void savePhoto() {
    namespace fs = std::filesystem;
    const std::string writable = engine::runtime().files.writableFolder();
    const fs::path photo = fs::path(writable) / kPhotoFile;
    std::error_code ec;
    // With an empty folder the path would become relative to the current directory, hence the
    // first test.
    if (writable.empty() || !fs::is_regular_file(photo, ec)) {
        engine::logLine("%s", kLogPhotoFailed);
        return;
    }
    const fs::path gallery = fs::path(writable) / kGalleryFolder;
    fs::create_directories(gallery, ec);
    // Takes the first gap: with photo_0001.png and photo_0003.png present, the copy becomes
    // photo_0002.png.
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "photo_%04d.png", n);
        const fs::path target = gallery / name;
        if (fs::exists(target, ec)) continue;
        // Without copy options an existing file is not overwritten. A gallery folder that could
        // not be created also shows up here, as a failed copy.
        if (fs::copy_file(photo, target, ec))
            engine::logLine(kLogPhotoSaved, name);
        else
            engine::logLine("%s", kLogPhotoFailed);
        return;
    }
}

class SimulatedJavaSide : public JavaSide {
public:
    SimulatedJavaSide(int bannerHeight, double bannerDelay, double interstitialDelay)
        : bannerHeight_(bannerHeight),
          bannerDelay_(bannerDelay),
          interstitialDelay_(interstitialDelay) {
        bannerShown = false;
        bannerHeightReported = bannerHeight;
    }
    ~SimulatedJavaSide() override {
        bannerShown = false;
        bannerHeightReported = 0;
    }

    void receive(const std::string& json) override {
        const std::string name = methodName(json);
        // Before a runtime exists the time counts as 0, so an answer falls due at its bare delay.
        const double now = engine::hasRuntime() ? engine::runtime().context().time() : 0;
        if (name == kLoadBanner) {
            pending_.push_back(
                {now + bannerDelay_,
                 answer("returnFromBanner",
                        "{\"bundleid\":\"" + std::to_string(bannerHeight_) + "\"}")});
        } else if (name == kLoadInterstitial) {
            pending_.push_back({now + interstitialDelay_, answer("onCloseReturn", "")});
        } else if (name == kSavePhoto) {
            savePhoto();
        } else if (name == kShowAd) {
            bannerShown = true;
        } else if (name == kHideAd) {
            bannerShown = false;
        }
    }

    void update(double now) override {
        // Deliver in order of sending; an answer may cause new messages, so
        // take the due ones out before handling them.
        std::vector<std::string> due;
        for (auto it = pending_.begin(); it != pending_.end();) {
            // The tolerance absorbs rounding: fifteen steps of 1/30 s may add up to just under
            // 0.5, and the answer would otherwise slip by a frame.
            if (it->due <= now + 1e-6) {
                due.push_back(std::move(it->json));
                it = pending_.erase(it);
            } else {
                ++it;
            }
        }
        // A message sent from inside a handler waits for the next update, even with a delay of 0.
        for (const auto& json : due) handleNativeCallText(json);
    }

private:
    struct Pending {
        double due;
        std::string json;
    };
    int bannerHeight_;
    double bannerDelay_;
    double interstitialDelay_;
    // Kept in sending order, not by due time: an interstitial queued at 0 for 3 s is overtaken by
    // a banner queued at 1 for 1.5 s, as that comes due in an earlier update.
    std::vector<Pending> pending_;
};

class JournalOnlyJavaSide : public JavaSide {
public:
    void receive(const std::string&) override {}
};

}  // namespace

std::unique_ptr<JavaSide> makeSimulatedJavaSide(int bannerHeight, double bannerDelay,
                                                double interstitialDelay) {
    return std::make_unique<SimulatedJavaSide>(bannerHeight, bannerDelay, interstitialDelay);
}

std::unique_ptr<JavaSide> makeJournalOnlyJavaSide() {
    return std::make_unique<JournalOnlyJavaSide>();
}

bool simulatedBannerShown() {
    return bannerShown;
}

// Gives the configured height from construction on, before any banner is loaded, and 0 once the
// simulated side is gone.
int simulatedBannerHeight() {
    return bannerHeightReported;
}

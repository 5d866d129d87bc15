/*
 * Fetches the two rule texts and the pictures they name, and leaves the results in the settings,
 * where the promotion panel reads them. callForLinks sends the requests; an accepted text is
 * stored, parsed and turned into picture downloads, and the download callbacks then set one
 * completion key per picture. Texts and pictures are checked before use, and a refused text leaves
 * the stored one in place. A single process-wide instance owns the downloader, whose callbacks
 * hold it weakly.
 */
#include "game/promotion/promotion.h"

#include <vector>

#include "engine/base/log.h"
#include "engine/context_services.h"
#include "engine/render/png_image.h"
#include "engine/services/files.h"
#include "game/framework/settings_keys.h"

namespace {

constexpr int kStatusOk = 200;
constexpr int kStartRuleFields = 9;

// Held through a pointer so that the teardown hook can destroy the Ref and a later run can create
// a new one.
engine::Ref<Promotion>* gInstance = nullptr;

// A rule text must fit the cap, be text (UTF-8 without NUL) and, for the
// start rules, have its nine fields; anything else is treated as unanswered.
bool isUtf8Text(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t extra = 0;
        if (c == 0) return false;
        // The lead byte gives the number of bytes that follow. Stray continuation bytes, 0xc0,
        // 0xc1 and everything above 0xf4 fall through to the last branch and are refused, as none
        // can start a UTF-8 character.
        if (c >= 0xc2 && c <= 0xdf)
            extra = 1;
        else if (c >= 0xe0 && c <= 0xef)
            extra = 2;
        else if (c >= 0xf0 && c <= 0xf4)
            extra = 3;
        else if (c >= 0x80)
            return false;
        // Refuses a character cut off at the end: a lone 0xc3 needs one more byte, and 1 <= 1
        // holds. With 0xc3 0xa9 the test is 2 <= 1, so it goes on. i is below the size here, so
        // the subtraction cannot wrap.
        if (s.size() - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80) return false;
        i += extra + 1;
    }
    return true;
}

// Why a rule text is refused, or null when it is usable.
const char* refusal(const std::string& body, bool startRules) {
    // The size comes first, so the scan and the parse only run on text within the cap.
    if (body.size() > promo::kMaxRuleTextBytes) return "too long";
    if (!isUtf8Text(body)) return "not text";
    if (startRules && parseStartRules(body).fieldCount < kStartRuleFields)
        return "fewer than nine fields";
    return nullptr;
}

// A downloaded picture is kept only when it decodes as a PNG within the caps.
bool acceptPicture(const std::string& path, std::string& why) {
    std::optional<std::string> bytes = engine::readFile(path, promo::kMaxPictureBytes);
    if (!bytes) {
        why = "too large";
        return false;
    }
    std::optional<engine::PngHeader> header = engine::inspectPng(*bytes, &why);
    if (!header) return false;
    // The sides are read from the header before decoding, so a small file that declares a huge
    // picture is turned away before its pixels are unpacked.
    if (header->width > promo::kMaxPictureSide || header->height > promo::kMaxPictureSide) {
        why = "picture larger than " + std::to_string(promo::kMaxPictureSide) + " px";
        return false;
    }
    // The pixels are thrown away; decoding only proves that the whole file can be read.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    if (!engine::decodePngPremultiplied(*bytes, rgba, w, h)) {
        why = "not a readable PNG";
        return false;
    }
    return true;
}

// True when the answer holds a usable rule text. Otherwise (no answer, a
// status other than 200, a refused text) one log line, "laodingImages" false,
// and the stored text stays as it was.
bool ruleTextUsable(engine::Settings& settings, const engine::HttpResponse& response,
                    bool startRules) {
    const char* why =
        response.status == kStatusOk ? refusal(response.body, startRules) : "no answer";
    if (!why) return true;
    if (response.status == kStatusOk)
        engine::logLine(promo::kLogRuleTextRefused, response.url.c_str(), why,
                        response.body.size());
    else
        engine::logLine(promo::kLogRuleRequestFailed, response.url.c_str(), response.status);
    // callForLinks skips the start rules only when this key and the ad's completion key are both
    // true, so clearing it makes the next call ask again.
    settings.setBool(keys::kLaodingImages, false);
    return false;
}

}  // namespace

Promotion* Promotion::instance(engine::Context& ctx) {
    if (!gInstance) {
        // Only the first call uses its ctx; later ones return the same object until the teardown
        // hook runs.
        gInstance = new engine::Ref<Promotion>(new Promotion(ctx));
        // Lives as long as the process; a runtime teardown ends it so that the
        // next run starts afresh.
        ctx.addTeardownHook([] {
            delete gInstance;
            gInstance = nullptr;
        });
    }
    return gInstance->get();
}

Promotion::Promotion(engine::Context& ctx) : ctx_(ctx), downloader_(ctx.createDownloader()) {
    // The downloader may call back after the instance is gone, so each callback resolves this weak
    // reference first and does nothing when it is empty.
    engine::Weak<Promotion> self(this);
    downloader_->onSuccess([self](const engine::DownloadUnit& unit, const std::string& identifier) {
        if (Promotion* p = self.get())
            p->successCallback(unit.customId, unit.storagePath, identifier);
    });
    downloader_->onError([self](const engine::DownloadError& error) {
        if (Promotion* p = self.get()) p->errorCallback(error);
    });
    downloader_->onProgress([self](const engine::DownloadProgress& progress) {
        if (Promotion* p = self.get()) p->progressCallback(progress);
    });
}

Promotion::~Promotion() {
    if (downloader_) downloader_->shutdown();
}

void Promotion::callForLinks() {
    engine::Context& rt = ctx();
    engine::Settings& s = rt.settings;
    engine::HttpClient& http = rt.http();
    http.setConnectTimeout(promo::kConnectTimeoutSeconds);
    engine::Weak<Promotion> self(this);
    // A finished exit picture makes this request needless. The two requests are independent, so
    // either can be sent without the other.
    if (!keys::read(s, keys::kDownloadExitImageComplete)) {
        http.get(engine::serverBase() + promo::kExitRulesPath, promo::kRequestTag,
                 [self](const engine::HttpResponse& r) {
            if (Promotion* p = self.get()) p->onHttpRequestCompleted(&p->ctx().http(), r);
                 });
    }
    if (!(keys::read(s, keys::kDownloadAdImageComplete) && keys::read(s, keys::kLaodingImages))) {
        http.get(engine::serverBase() + promo::kStartRulesPath, promo::kRequestTag,
                 [self](const engine::HttpResponse& r) {
            if (Promotion* p = self.get()) p->onHttpRequestCompleted2(&p->ctx().http(), r);
                 });
    }
}

// Handles the exit rules here, while the handler of the same name in mainAd takes the start rules;
// the pair ending in 2 is swapped in the same way.
void Promotion::onHttpRequestCompleted(engine::HttpClient*, const engine::HttpResponse& response) {
    if (!ruleTextUsable(ctx().settings, response, false)) return;
    engine::Settings& s = ctx().settings;
    // Stored only after the text has passed the checks. The parse then reads it back from the
    // settings, so it works on the same value other readers get.
    s.setString(keys::kRulesExitMetaResponce, response.body);
    exitRules_ = parseExitRules(keys::read(s, keys::kRulesExitMetaResponce));
    exitRulesParsed_ = true;
    downLoadImageExit();
}

void Promotion::onHttpRequestCompleted2(engine::HttpClient*, const engine::HttpResponse& response) {
    if (!ruleTextUsable(ctx().settings, response, true)) return;
    engine::Settings& s = ctx().settings;
    s.setString(keys::kRulesMetaResponce, response.body);
    startRules_ = parseStartRules(keys::read(s, keys::kRulesMetaResponce));
    s.setInt(keys::kUseCase, ruleInteger(startRules_.useCase));
    s.setInt(keys::kLoad, ruleInteger(startRules_.load));
    s.setInt(keys::kShow, ruleInteger(startRules_.show));
    // Each picture is optional on its own: an empty address skips that download and leaves its
    // keys untouched.
    if (!startRules_.newImageUrl.empty()) downLoadImageThumb();
    startRulesParsed_ = true;
    if (!startRules_.adImageUrl.empty()) downLoadImagePro();
}

void Promotion::downLoadImageThumb() {
    startImage(thumbStarted_, keys::kDownloadThumbImageComplete, keys::kNewImagePath,
               startRules_.newImageUrl, promo::kNewImageFile, promo::kThumbLoader);
}

void Promotion::downLoadImagePro() {
    startImage(adStarted_, keys::kDownloadAdImageComplete, keys::kAdImagePath,
               startRules_.adImageUrl, promo::kAdImageFile, promo::kPromotionLoader);
}

void Promotion::downLoadImageExit() {
    startImage(exitStarted_, keys::kDownloadExitImageComplete, keys::kExitImagePath,
               exitRules_.imageUrl, promo::kExitImageFile, promo::kExitLoader);
}

void Promotion::startImage(bool& started, const char* completionKey, const char* pathKey,
                           const std::string& address, const char* fileName,
                           const char* identifier) {
    // One start per picture and instance: a second rules answer does not begin the download again,
    // and errorCallback leaves the flag set after a failure.
    if (started) return;
    started = true;
    engine::Context& rt = ctx();
    // Cleared before the download so that a true left from an earlier run cannot vouch for a file
    // about to be replaced.
    rt.settings.setBool(completionKey, false);
    // The path is written before the file exists, so readers must also check the completion key,
    // as mainAd does.
    rt.settings.setString(pathKey, rt.files.writableFolder() + fileName);
    downloadImageFromUrl({address}, {fileName}, identifier);
}

void Promotion::downloadImageFromUrl(const std::vector<std::string>& addresses,
                                     const std::vector<std::string>& fileNames,
                                     const std::string& identifier) {
    if (!downloader_) return;
    engine::Context& rt = ctx();
    rt.settings.setBool(keys::kLaodingImages, true);
    std::vector<engine::DownloadUnit> units;
    // Stops at the shorter list, so an address without a file name, or the reverse, is left out.
    for (size_t i = 0; i < addresses.size() && i < fileNames.size(); ++i)
        units.push_back({addresses[i], rt.files.writableFolder() + fileNames[i], addresses[i]});
    engine::DownloadLimits limits;
    // The same cap that acceptPicture uses when it reads the file back.
    limits.maxBytes = promo::kMaxPictureBytes;
    limits.accept = acceptPicture;
    downloader_->setConnectTimeout(promo::kConnectTimeoutSeconds);
    // The identifier returns in the success and error callbacks, where it decides which settings
    // key changes.
    downloader_->startBatch(identifier, units, limits);
}

void Promotion::successCallback(const std::string&, const std::string&,
                                const std::string& identifier) {
    ++finishedTasks_;
    engine::Settings& s = ctx().settings;
    // startImage sends one picture per batch, so a single success completes it. An identifier that
    // matches none of the three is counted but sets no key.
    if (identifier == promo::kExitLoader)
        s.setBool(keys::kDownloadExitImageComplete, true);
    else if (identifier == promo::kPromotionLoader)
        s.setBool(keys::kDownloadAdImageComplete, true);
    else if (identifier == promo::kThumbLoader)
        s.setBool(keys::kDownloadThumbImageComplete, true);
}

// A failed picture is charged to the picture itself: the exit picture makes
// the exit rules unusable for the launch; the others only clear their key.
void Promotion::errorCallback(const engine::DownloadError& error) {
    ++finishedTasks_;
    engine::logLine(promo::kLogPictureFailed, error.identifier.c_str(), error.message.c_str());
    engine::Settings& s = ctx().settings;
    if (error.identifier == promo::kExitLoader) {
        s.setString(keys::kRulesExitMetaResponce, keys::kNull);
        // With this key false, the next panel takes the default exit dialog and does not ask for
        // the exit rules.
        s.setBool(keys::kDownloadExitImageComplete, false);
    } else if (error.identifier == promo::kPromotionLoader) {
        s.setBool(keys::kDownloadAdImageComplete, false);
    } else if (error.identifier == promo::kThumbLoader) {
        s.setBool(keys::kDownloadThumbImageComplete, false);
    }
}

void Promotion::progressCallback(const engine::DownloadProgress&) {}

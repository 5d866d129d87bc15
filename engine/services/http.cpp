#include "engine/services/http.h"

#include "engine/base/trace.h"

namespace engine {

namespace {

class OfflineHttpClient : public HttpClient {
public:
    void get(const std::string& url, const std::string& tag, Completion) override {
        if (trace::enabled()) trace::report("http", {{"url", url}, {"tag", tag}});
        ++pending_;
    }
    void setConnectTimeout(int) override {}
    void shutdown() override { pending_ = 0; }
    int pendingCount() const override { return pending_; }
    void poll() override {}

private:
    int pending_ = 0;
};

// Never answers; what it was asked is journaled.
class OfflineDownloader : public Downloader {
public:
    void fetch(const std::string& url, const std::string& path, const DownloadLimits&,
               std::function<void(const DownloadResult&)>) override {
        if (trace::enabled()) trace::report("download", {{"url", url}, {"path", path}});
        ++pending_;
    }
    void shutdown() override { pending_ = 0; }
    int pendingCount() const override { return pending_; }
    void poll() override {}

private:
    int pending_ = 0;
};

}  // namespace

void Downloader::download(const std::string& url, const std::string& path, Completion done) {
    fetch(url, path, {}, [done = std::move(done), path](const DownloadResult& r) {
        if (done) done(r.ok, path);
    });
}

void Downloader::startBatch(const std::string& identifier, const std::vector<DownloadUnit>& units,
                            const DownloadLimits& limits) {
    for (const DownloadUnit& unit : units) {
        // The handlers are read when the result arrives, not when the batch starts.
        fetch(unit.url, unit.storagePath, limits,
              [this, unit, identifier](const DownloadResult& r) {
                  if (progress_)
                      progress_({identifier, unit.customId, r.received, r.ok ? r.received : -1});
                  if (r.ok) {
                      if (success_) success_(unit, identifier);
                  } else if (error_) {
                      error_(
                          {identifier, unit.customId, unit.url, unit.storagePath, r.status, r.why});
                  }
              });
    }
}

namespace {
std::string& serverBaseText() {
    static std::string* text = new std::string;
    return *text;
}
}  // namespace

void setServerBase(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    serverBaseText() = std::move(url);
}
const std::string& serverBase() {
    return serverBaseText();
}

std::unique_ptr<HttpClient> makeOfflineHttpClient() {
    return std::make_unique<OfflineHttpClient>();
}
std::shared_ptr<Downloader> makeOfflineDownloader() {
    return std::make_shared<OfflineDownloader>();
}

}  // namespace engine

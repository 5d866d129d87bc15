/*
 * Checks web addresses and download targets, holds the server base address, and builds single
 * downloads and batches on the virtual fetch(). Both download() and startBatch() give fetch() a
 * handler that turns its DownloadResult into the caller's callbacks. The offline client and
 * downloader count what they are asked for and drop the callback, so their count goes back to 0 at
 * shutdown().
 */
#include "engine/services/http.h"

#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/services/files.h"

namespace engine {

bool isWebAddress(const std::string& url) {
    return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The prefix test relies on writableFolder() ending with '/': with "/data/app/", the path
// "/data/apple/x" does not match. A null byte is refused because C file calls would stop at it and
// open a shorter path than the one checked.
bool isSafeDownloadTarget(const std::string& path, const Context* ctx) {
    if (!ctx || path.empty() || path.find('\0') != std::string::npos || path.back() == '/')
        return false;
    const std::string& writable = ctx->files.writableFolder();
    if (writable.empty() || path.compare(0, writable.size(), writable) != 0) return false;
    size_t pos = 0;
    // Compares whole steps between slashes: "/w/a/../b" fails at "..", while "/w/a..b" passes. The
    // last step has no slash after it, so pos becomes size + 1 and the loop ends.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string::npos) slash = path.size();
        std::string step = path.substr(pos, slash - pos);
        if (step == "." || step == "..") return false;
        pos = slash + 1;
    }
    return true;
}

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
    // The path is copied into the handler, which runs in a later frame when the caller's string
    // may be gone.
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
                  // Sent once, along with the result: a complete 2048-byte file gives 2048 of
                  // 2048, a failure after 500 bytes gives 500 of -1.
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
    // Never freed, so the reference serverBase() returns stays valid while statics are destroyed
    // at exit.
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

/*
 * Runs HTTP GETs and file downloads through Emscripten's fetch and delivers their results from
 * poll(), not from the browser's callbacks. A request is checked and queued as a transfer, the
 * callbacks fill in its status, body or failure reason, and poll() takes what is due and calls the
 * completion. The HTTP client and the downloader each own a queue of their own; the downloader
 * also turns the body into a file before reporting. Nothing but poll() delivers results, so it has
 * to be called regularly.
 */
#include "web/fetch_http.h"

#include <emscripten/fetch.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <list>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/services/files.h"

namespace {

using engine::DownloadResult;

constexpr const char* kLogRefusedUrl = "web request refused: %s (only http and https)";
constexpr const char* kLogRefusedPath = "download refused: unsafe target path %s";
constexpr const char* kLogNotAFile = "download refused: %s is not a regular file";
constexpr const char* kLogTransferFailed = "web request failed: %s (%s)";

// One GET. The browser calls back into it while it is in flight; a transfer
// abandoned meanwhile is only marked, and freed when the browser lets go.
struct Transfer {
    std::string url;
    std::string tag;
    std::string path;  // downloads: the final file
    size_t maxBody = 0;
    bool finished = false;
    bool abandoned = false;
    bool inFlight = false;
    // Stays 0 when no answer came or the request was refused; the HTTP response carries no reason
    // text, so 0 is how its receiver sees the failure.
    int status = 0;
    int64_t dueFrame = 0;
    // Empty means nothing has failed so far. The first reason set is kept, and a download with a
    // reason never reaches the file system.
    std::string why;
    std::string body;
    engine::DownloadLimits limits;
    engine::HttpClient::Completion httpDone;
    std::function<void(const DownloadResult&)> downloadDone;
};

// The queue behind both services. Its browser callbacks are static and work only on the Transfer,
// because a callback can still come after this object has been destroyed.
class Transfers {
public:
    Transfers(const engine::Context& ctx, const engine::NetOptions& options)
        : ctx_(&ctx), options_(options) {
        // At least one frame of delay: with latency 0, a request made in frame 100 is due in frame
        // 101, so its completion cannot run in the frame that asked.
        if (options_.latencyFrames < 1) options_.latencyFrames = 1;
    }
    ~Transfers() { abandonAll(); }

    const engine::Context* context() const { return ctx_.get(); }

    // Queues a transfer that never goes to the browser. It is finished from the start but still
    // gets a due frame, so the caller hears of a refusal through poll() and not from inside its
    // own call.
    void startRefused(std::shared_ptr<Transfer> t) {
        t->dueFrame = engine::frameNumberOf(ctx_.get()) + options_.latencyFrames;
        t->finished = true;
        list_.push_back(std::move(t));
    }

    void start(std::shared_ptr<Transfer> t) {
        t->maxBody = options_.maxBodyBytes;
        // The request's own limit can only lower the general one: with a general cap of 1000
        // bytes, a limit of 400 gives 400, while 5000 or 0 leaves 1000.
        if (t->limits.maxBytes > 0 && t->limits.maxBytes < t->maxBody)
            t->maxBody = t->limits.maxBytes;
        t->dueFrame = engine::frameNumberOf(ctx_.get()) + options_.latencyFrames;
        emscripten_fetch_attr_t attr;
        emscripten_fetch_attr_init(&attr);
        std::strcpy(attr.requestMethod, "GET");
        attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
        attr.timeoutMSecs = unsigned(std::lround(options_.transferCapSeconds * 1000));
        // The browser holds a reference of its own until the last callback.
        attr.userData = new std::shared_ptr<Transfer>(t);
        // Both outcomes share one handler, because fetch reports an HTTP error such as 404 through
        // onerror although it is a real answer with a status.
        attr.onsuccess = &Transfers::arrived;
        attr.onerror = &Transfers::arrived;
        attr.onprogress = &Transfers::progress;
        t->inFlight = true;
        // Copied, not moved, since t is still needed for the URL below.
        list_.push_back(t);
        emscripten_fetch(&attr, t->url.c_str());
    }

    std::vector<std::shared_ptr<Transfer>> takeDue() {
        return engine::takeDueTransfers(list_, engine::frameNumberOf(ctx_.get()));
    }

    // Drops the queue without calling any completion. Transfers still with the browser live on
    // through its own reference, and the mark makes arrived() discard their result. The new epoch
    // tells a poll() loop that is running to stop.
    void abandonAll() {
        for (auto& t : list_) t->abandoned = true;
        list_.clear();
        ++epoch_;
    }
    uint64_t epoch() const { return epoch_; }
    int pending() const { return int(list_.size()); }
    double capSeconds() const { return options_.transferCapSeconds; }

private:
    // Returns the heap-held pointer itself by reference, so that arrived() can take its address
    // and delete it.
    static std::shared_ptr<Transfer>& of(emscripten_fetch_t* f) {
        return *static_cast<std::shared_ptr<Transfer>*>(f->userData);
    }

    // An answer that announces or reaches more than the cap is ended early.
    static void progress(emscripten_fetch_t* f) {
        Transfer& t = *of(f);
        // The total is 0 when the server announces no length, so the bytes loaded so far are
        // checked as well. A body of exactly the cap passes.
        if (f->totalBytes > t.maxBody || f->dataOffset + f->numBytes > t.maxBody) {
            // Set before closing, so that arrived() finds this reason and does not replace it with
            // "no answer".
            t.why = "answer too large";
            emscripten_fetch_close(f);  // onerror follows
        }
    }

    static void arrived(emscripten_fetch_t* f) {
        std::shared_ptr<Transfer>* holder = &of(f);
        Transfer& t = **holder;
        t.inFlight = false;
        if (!t.abandoned) {
            // Any HTTP status counts as an answer here, 404 included; judging the status is left
            // to the receiver.
            const bool ok = f->readyState == 4 && f->status != 0;
            // Checked again at the end, so the cap does not depend on a progress call having seen
            // the full size.
            if (ok && size_t(f->numBytes) > t.maxBody) {
                t.why = "answer too large";
            } else if (ok && t.why.empty()) {
                t.status = int(f->status);
                t.body.assign(f->data, size_t(f->numBytes));
            } else if (t.why.empty()) {
                t.why = "no answer";
            }
            if (!t.why.empty()) engine::logLine(kLogTransferFailed, t.url.c_str(), t.why.c_str());
            t.finished = true;
        }
        emscripten_fetch_close(f);
        // For an abandoned transfer this may be the last reference, so t must not be used after
        // it.
        delete holder;
    }

    engine::Weak<const engine::Context> ctx_;
    engine::NetOptions options_;
    uint64_t epoch_ = 0;
    std::list<std::shared_ptr<Transfer>> list_;
};

class FetchHttpClient : public engine::HttpClient {
public:
    FetchHttpClient(const engine::Context& ctx, const engine::NetOptions& options)
        : transfers_(ctx, options) {}

    void get(const std::string& url, const std::string& tag, Completion done) override {
        if (engine::trace::enabled()) engine::trace::report("http", {{"url", url}, {"tag", tag}});
        auto t = std::make_shared<Transfer>();
        t->url = url;
        t->tag = tag;
        t->httpDone = std::move(done);
        // A refusal is logged here and reaches the completion as status 0 with an empty body.
        if (!engine::isWebAddress(url)) {
            engine::logLine(kLogRefusedUrl, url.c_str());
            transfers_.startRefused(std::move(t));
            return;
        }
        transfers_.start(std::move(t));
    }
    // The browser has no limit on the connection alone: the cap on the whole
    // transfer covers it.
    void setConnectTimeout(int) override {}
    void shutdown() override { transfers_.abandonAll(); }
    int pendingCount() const override { return transfers_.pending(); }

    void poll() override {
        // Remembered before any completion runs: if one calls shutdown(), the epoch goes from,
        // say, 3 to 4 and the rest of the batch is dropped. The batch is a separate vector, so a
        // completion may also start new requests without disturbing the loop.
        uint64_t epoch = transfers_.epoch();
        for (auto& t : transfers_.takeDue()) {
            if (transfers_.epoch() != epoch) break;  // a completion shut the client down
            if (engine::trace::enabled())
                engine::trace::report("http_done",
                                      {{"url", t->url}, {"status", int64_t(t->status)}});
            engine::HttpResponse response;
            response.url = t->url;
            response.tag = t->tag;
            response.status = t->status;
            response.body = std::move(t->body);
            if (t->httpDone) t->httpDone(response);
        }
    }

private:
    Transfers transfers_;
};

class FetchDownloader : public engine::Downloader {
public:
    FetchDownloader(const engine::Context& ctx, const engine::NetOptions& options)
        : transfers_(ctx, options) {}

    void fetch(const std::string& url, const std::string& path,
               const engine::DownloadLimits& limits,
               std::function<void(const DownloadResult&)> done) override {
        if (engine::trace::enabled())
            engine::trace::report("download", {{"url", url}, {"path", path}});
        auto t = std::make_shared<Transfer>();
        t->url = url;
        t->path = path;
        t->limits = limits;
        t->downloadDone = std::move(done);
        if (!engine::isWebAddress(url)) {
            engine::logLine(kLogRefusedUrl, url.c_str());
            t->why = "not a web address";
        } else if (!engine::isSafeDownloadTarget(path, transfers_.context())) {
            engine::logLine(kLogRefusedPath, path.c_str());
            t->why = "unsafe target path";
        } else if (engine::isSpecialFile(path)) {
            engine::logLine(kLogNotAFile, path.c_str());
            t->why = "not a regular file";
        }
        // The reason travels with the transfer, and finish() copies it into the result.
        if (!t->why.empty()) {
            transfers_.startRefused(std::move(t));
            return;
        }
        transfers_.start(std::move(t));
    }
    void shutdown() override { transfers_.abandonAll(); }
    int pendingCount() const override { return transfers_.pending(); }

    void poll() override {
        uint64_t epoch = transfers_.epoch();
        for (auto& t : transfers_.takeDue()) {
            if (transfers_.epoch() != epoch) break;  // a handler shut the downloader down
            DownloadResult result = finish(*t);
            if (engine::trace::enabled())
                engine::trace::report("download_done", {{"url", t->url}, {"ok", result.ok}});
            if (t->downloadDone) t->downloadDone(result);
        }
    }

private:
    // Writes the body under a temporary name and renames it into place when the
    // answer was a success and the batch accepts the file.
    static DownloadResult finish(Transfer& t) {
        DownloadResult r;
        r.status = t.status;
        r.received = int64_t(t.body.size());
        r.why = t.why;
        if (!r.why.empty()) return r;
        // Only 200 to 299 is written to disk; a 404 gives "status 404" and leaves an existing file
        // at the path as it was.
        if (t.status < 200 || t.status >= 300) {
            r.why = "status " + std::to_string(t.status);
            return r;
        }
        const std::string part = t.path + engine::kTemporarySuffix;
        FILE* file = std::fopen(part.c_str(), "wb");
        // An empty body counts as written, since 0 bytes were asked for and 0 written; it yields
        // an empty file.
        bool written = file && std::fwrite(t.body.data(), 1, t.body.size(), file) == t.body.size();
        // Buffered data may reach the file only on closing, so a failed close counts as a failed
        // write.
        if (file && std::fclose(file) != 0) written = false;
        if (!written) {
            r.why = "cannot write the file";
        } else if (t.limits.accept && !t.limits.accept(part, r.why)) {
            if (r.why.empty()) r.why = "refused";
        } else if (std::rename(part.c_str(), t.path.c_str()) != 0) {
            r.why = "cannot rename the file";
        } else {
            r.ok = true;
            return r;
        }
        // Reached only on failure, as success has returned above; no partial or refused file is
        // meant to stay behind.
        std::remove(part.c_str());
        return r;
    }

    Transfers transfers_;
};

}  // namespace

std::unique_ptr<engine::HttpClient> makeFetchHttpClient(const engine::Context& ctx,
                                                        const engine::NetOptions& options) {
    return std::make_unique<FetchHttpClient>(ctx, options);
}

std::shared_ptr<engine::Downloader> makeFetchDownloader(const engine::Context& ctx,
                                                        const engine::NetOptions& options) {
    return std::make_shared<FetchDownloader>(ctx, options);
}

void installFetchNetwork(engine::Context& ctx, const engine::NetOptions& options) {
    ctx.setHttp(makeFetchHttpClient(ctx, options));
    // The options are captured by copy because the factory can be called after this function has
    // returned. It builds each downloader for the context it is given then.
    ctx.setDownloaderFactory(
        [options](const engine::Context& c) { return makeFetchDownloader(c, options); });
}

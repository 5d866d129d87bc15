// Web requests and downloads. Results always arrive on the main thread, from
// the frame loop; a completion holds a weak handle to whatever it reports to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Context;

struct HttpResponse {
    std::string url;
    std::string tag;
    int status = 0;  // 0: no response
    std::string body;
    bool ok() const { return status >= 200 && status < 300; }
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    using Completion = std::function<void(const HttpResponse&)>;
    virtual void get(const std::string& url, const std::string& tag, Completion done) = 0;
    virtual void setConnectTimeout(int seconds) = 0;
    // Abandons every pending request (their completions are never called).
    // Does nothing while no request is pending.
    virtual void shutdown() = 0;
    virtual int pendingCount() const = 0;
    // Called by the frame loop: delivers the results that are due.
    virtual void poll() = 0;
};

// One file of a download batch.
struct DownloadUnit {
    std::string url;
    std::string storagePath;
    std::string customId;  // the caller's own name for the unit
};

struct DownloadError {
    std::string identifier;  // the batch
    std::string customId;
    std::string url;
    std::string storagePath;
    int status = 0;  // 0: no response
    std::string message;
};

struct DownloadProgress {
    std::string identifier;
    std::string customId;
    int64_t received = 0;
    int64_t total = -1;  // -1: not known
};

// What a batch accepts: a tighter size cap than the downloader's own, and a
// check of the complete file (still under its temporary name) before it is
// renamed into place. A file that fails either is removed and reported as an error.
struct DownloadLimits {
    size_t maxBytes = 0;  // 0: the downloader's cap
    std::function<bool(const std::string& path, std::string& why)> accept;
};

struct DownloadResult {
    bool ok = false;
    int status = 0;        // 0: no response
    std::string why;       // why it failed
    int64_t received = 0;  // body bytes
};

class Downloader {
public:
    virtual ~Downloader() = default;

    // One file; `done` is called once, in a later frame, unless shut down first.
    virtual void fetch(const std::string& url, const std::string& path,
                       const DownloadLimits& limits,
                       std::function<void(const DownloadResult&)> done) = 0;
    using Completion = std::function<void(bool ok, const std::string& path)>;
    void download(const std::string& url, const std::string& path, Completion done);

    using SuccessHandler =
        std::function<void(const DownloadUnit& unit, const std::string& identifier)>;
    using ErrorHandler = std::function<void(const DownloadError& error)>;
    using ProgressHandler = std::function<void(const DownloadProgress& progress)>;
    // Where the results of batches go. A handler bound to an object that may
    // die first must reach it through a weak handle.
    void onSuccess(SuccessHandler fn) { success_ = std::move(fn); }
    void onError(ErrorHandler fn) { error_ = std::move(fn); }
    void onProgress(ProgressHandler fn) { progress_ = std::move(fn); }
    // Starts every unit of a batch; each reports its progress, then success or
    // error, on its own.
    void startBatch(const std::string& identifier, const std::vector<DownloadUnit>& units,
                    const DownloadLimits& limits = {});

    virtual void setConnectTimeout(int /*seconds*/) {}
    // Drops every pending download: nothing is reported for it and nothing it
    // wrote is left.
    virtual void shutdown() = 0;
    virtual int pendingCount() const = 0;
    // Called by the frame loop: delivers the results that are due.
    virtual void poll() = 0;

private:
    SuccessHandler success_;
    ErrorHandler error_;
    ProgressHandler progress_;
};

// An HTTP client and a downloader that never answer (for runs without a network stack).
std::unique_ptr<HttpClient> makeOfflineHttpClient();
std::shared_ptr<Downloader> makeOfflineDownloader();

// Base address of the web server the game's requests go to ("http://host:port"),
// set by the host at start-up.
void setServerBase(std::string url);
const std::string& serverBase();

// Only plain web addresses (http, https) are fetched.
bool isWebAddress(const std::string& url);
// A download target must lie inside the writable folder of `ctx` (none once the
// engine is gone), name a file, and have no "." or ".." step that could lead out
// of it.
bool isSafeDownloadTarget(const std::string& path, const Context* ctx);

// How the web clients and downloaders deliver their results.
struct NetOptions {
    // Headless runs: poll() first waits (in real time) for every transfer in
    // flight, so results never depend on real latency.
    bool lockstep = false;
    // A result is delivered this many frames after it was asked for (at least 1).
    int latencyFrames = 1;
    double transferCapSeconds = 10;   // cap on a whole transfer, connection included
    size_t maxBodyBytes = 16u << 20;  // larger answers fail
};

// Takes out of `list`, in order, the finished transfers whose result is due by
// `frame` (the clients deliver a result at the earliest the frame after it was
// asked for). Shared by the libcurl and the browser's clients.
template <class List>
std::vector<typename List::value_type> takeDueTransfers(List& list, int64_t frame) {
    std::vector<typename List::value_type> due;
    for (auto it = list.begin(); it != list.end();) {
        if ((*it)->finished && (*it)->dueFrame <= frame) {
            due.push_back(std::move(*it));
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return due;
}

// Real web requests (plain GET over http/https only) on libcurl's multi interface,
// timed by `ctx`'s frame clock.
std::unique_ptr<HttpClient> makeCurlHttpClient(const Context& ctx, const NetOptions& options);
// Downloads into `ctx`'s writable folder only: a target outside it, or with a
// ".." step, is refused. The file appears complete or not at all.
std::shared_ptr<Downloader> makeCurlDownloader(const Context& ctx, const NetOptions& options);
// Gives `ctx` the libcurl web client and downloader (the desktop's and the phone's).
void installCurlNetwork(Context& ctx, const NetOptions& options);

}  // namespace engine

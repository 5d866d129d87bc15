// Web requests and downloads. Results always arrive on the main thread, from
// the frame loop; a completion holds a weak handle to whatever it reports to.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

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

class Downloader {
public:
    virtual ~Downloader() = default;
    using Completion = std::function<void(bool ok, const std::string& path)>;
    virtual void download(const std::string& url, const std::string& path, Completion done) = 0;
    virtual void setConnectTimeout(int /*seconds*/) {}
    virtual int pendingCount() const = 0;
    virtual void poll() = 0;
};

// An HTTP client that never answers (for runs without a network stack).
std::unique_ptr<HttpClient> makeOfflineHttpClient();

// Base address of the web server the game's requests go to ("http://host:port"),
// set by the host at start-up.
void setServerBase(std::string url);
const std::string& serverBase();

// How the libcurl client and downloader deliver their results.
struct NetOptions {
    // Headless runs: poll() first waits (in real time) for every transfer in
    // flight, so results never depend on real latency.
    bool lockstep = false;
    // A result is delivered this many frames after it was asked for (at least 1).
    int latencyFrames = 1;
    long transferCapSeconds = 30;     // cap on a whole transfer
    size_t maxBodyBytes = 16u << 20;  // larger answers fail
};

// Real web requests (plain GET over http/https only) on libcurl's multi interface.
std::unique_ptr<HttpClient> makeCurlHttpClient(const NetOptions& options);
// Downloads into the writable folder only: a target outside it, or with a ".."
// step, is refused. The file appears complete or not at all.
std::unique_ptr<Downloader> makeCurlDownloader(const NetOptions& options);

}  // namespace engine

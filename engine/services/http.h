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
    virtual int pendingCount() const = 0;
    virtual void poll() = 0;
};

// An HTTP client that never answers (for runs without a network stack).
std::unique_ptr<HttpClient> makeOfflineHttpClient();

}  // namespace engine

// The libcurl web client and downloader of the desktop and the phone.
#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <list>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/services/files.h"
#include "engine/services/http.h"

namespace engine {

namespace {

constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;
constexpr long kDefaultConnectTimeout = 10;

constexpr const char* kLogRefusedUrl = "web request refused: %s (only http and https)";
constexpr const char* kLogRefusedPath = "download refused: unsafe target path %s";
constexpr const char* kLogNotAFile = "download refused: %s is not a regular file";
constexpr const char* kLogTransferFailed = "web request failed: %s (%s)";

// libcurl's global set-up must come before any handle is made, so the Transfers constructor calls
// this first. The flag has no lock: create clients and downloaders on one thread.
void globalInit() {
    static bool done = false;
    if (!done) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        done = true;
    }
}

// One transfer: a GET into memory or into a file.
struct Transfer {
    // Freed by Transfers::release(), not by the destructor, because it has to leave the multi
    // handle first.
    CURL* easy = nullptr;
    std::string url;
    std::string tag;
    std::string path;      // downloads: the final file
    std::string partPath;  // downloads: written here, renamed when complete
    FILE* file = nullptr;
    std::string body;
    size_t maxBody = 0;
    // Counted by writeToFile() alone; a transfer into memory is measured by body.size().
    size_t received = 0;
    // Tells a stop at our own size cap from other write failures, which libcurl reports with the
    // same error code.
    bool tooBig = false;
    bool finished = false;
    int status = 0;
    int64_t dueFrame = 0;
    std::string why;  // set when the transfer failed before reaching a status
    DownloadLimits limits;
    HttpClient::Completion httpDone;
    std::function<void(const DownloadResult&)> downloadDone;

    // A partPath that is still set means the file was not renamed into place, so abandoned and
    // failed downloads clean up after themselves here. finish() clears it after the rename.
    ~Transfer() {
        if (file) std::fclose(file);
        if (!partPath.empty()) ::unlink(partPath.c_str());
    }
};

size_t writeToBody(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    // Checked before appending, so the body never exceeds the cap: with maxBody 10 and 8 bytes
    // held, a chunk of 2 is kept and a chunk of 3 stops the transfer.
    if (t->body.size() + n > t->maxBody) {
        t->tooBig = true;
        return 0;  // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

size_t writeToFile(char* data, size_t size, size_t count, void* user) {
    Transfer* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->received + n > t->maxBody) {
        t->tooBig = true;
        return 0;
    }
    t->received += n;
    // A short write, as on a full disk, returns less than n, which makes libcurl fail the
    // transfer. tooBig stays false, so the reason given is libcurl's own text.
    return std::fwrite(data, 1, n, t->file);
}

// The libcurl multi handle and the transfers on it, shared by the client and
// the downloader. Results are held until their due frame and delivered in the
// order they were asked for.
class Transfers {
public:
    Transfers(const Context& ctx, const NetOptions& options) : ctx_(&ctx), options_(options) {
        globalInit();
        multi_ = curl_multi_init();
        // With 0, a result could be delivered by a poll() in the very frame that asked for it.
        if (options_.latencyFrames < 1) options_.latencyFrames = 1;
    }
    ~Transfers() {
        // The easy handles must be taken off the multi handle before it is cleaned up.
        abandonAll();
        if (multi_) curl_multi_cleanup(multi_);
    }

    // Applies to transfers started afterwards. libcurl reads 0 as its own default timeout, not as
    // "no waiting".
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds > 0 ? seconds : 0; }
    // The engine the transfers run for; null once it is gone.
    const Context* context() const { return ctx_.get(); }

    // A transfer that fails in its due frame without touching the network.
    void startRefused(std::unique_ptr<Transfer> t) {
        t->dueFrame = frameNumberOf(ctx_.get()) + options_.latencyFrames;
        t->finished = true;
        // Refusals wait in the same list as real transfers, so a completion is never called from
        // inside get() or fetch().
        list_.push_back(std::move(t));
    }

    void start(std::unique_ptr<Transfer> t, bool toFile) {
        t->maxBody = options_.maxBodyBytes;
        // A batch can lower the cap but not raise it: with maxBodyBytes at 16 MiB, a limit of 1
        // MiB gives 1 MiB and a limit of 64 MiB still gives 16 MiB.
        if (t->limits.maxBytes > 0 && t->limits.maxBytes < t->maxBody)
            t->maxBody = t->limits.maxBytes;
        t->dueFrame = frameNumberOf(ctx_.get()) + options_.latencyFrames;
        CURL* easy = multi_ ? curl_easy_init() : nullptr;
        // The list owns the transfer from the next line on. The object itself does not move, so
        // libcurl can keep this pointer until release().
        Transfer* raw = t.get();
        list_.push_back(std::move(t));
        // Without a handle the transfer counts as finished with status 0, which a download reports
        // as "status 0".
        if (!easy) {
            raw->finished = true;
            return;
        }
        raw->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, raw->url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
        // Redirects have a protocol list of their own; without it a server could send the request
        // on to a scheme that isWebAddress() would refuse.
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(connectTimeout_));
        // Seconds to whole milliseconds: 2.5 becomes 2500.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                         long(std::lround(options_.transferCapSeconds * 1000)));
        // Lets collect() find the Transfer again from a bare easy handle.
        curl_easy_setopt(easy, CURLOPT_PRIVATE, raw);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, raw);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, toFile ? writeToFile : writeToBody);
        curl_multi_add_handle(multi_, easy);
    }

    // Advances the transfers; in lockstep mode until none is in flight.
    void drive() {
        if (!multi_) return;
        int running = 0;
        curl_multi_perform(multi_, &running);
        collect();
        // Sleeps until there is activity, at most 100 ms a round. If a server never answers, the
        // cap set in start() is what ends this loop, so transferCapSeconds must stay above 0,
        // which libcurl takes as no limit.
        while (options_.lockstep && running > 0) {
            curl_multi_poll(multi_, nullptr, 0, 100, nullptr);
            curl_multi_perform(multi_, &running);
            collect();
        }
    }

    // Removes and returns the finished transfers that are due, in request order.
    std::vector<std::unique_ptr<Transfer>> takeDue() {
        // The order holds within one call. An unfinished transfer is stepped over, so a later
        // request that is already finished and due is delivered before it.
        return takeDueTransfers(list_, frameNumberOf(ctx_.get()));
    }

    void abandonAll() {
        // Handles are released first because clear() runs ~Transfer(), which closes and removes
        // the temporary files but leaves the easy handle alone.
        for (auto& t : list_) release(*t);
        list_.clear();
        ++epoch_;
    }
    // Moves on with every abandonAll(), so results taken before it are dropped too.
    uint64_t epoch() const { return epoch_; }
    int pending() const { return int(list_.size()); }

private:
    void collect() {
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            if (!t) continue;
            long code = 0;
            // CURLE_OK means that an answer arrived, whatever its status: a 404 ends here with
            // code 404. On a libcurl error the code stays 0, even if a status line had already
            // come in.
            if (msg->data.result == CURLE_OK) {
                curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &code);
            } else {
                // Stopping at the cap surfaces in libcurl as a general write error, so tooBig
                // supplies the clearer reason.
                t->why = t->tooBig ? "answer too large" : curl_easy_strerror(msg->data.result);
                if (!t->tooBig && msg->data.result == CURLE_OPERATION_TIMEDOUT) {
                    char limit[48];
                    std::snprintf(limit, sizeof limit, "; limit %g s", options_.transferCapSeconds);
                    t->why += limit;
                }
                logLine(kLogTransferFailed, t->url.c_str(), t->why.c_str());
            }
            t->status = int(code);
            t->finished = true;
            // Must come last: msg belongs to the multi handle and is no longer valid once its easy
            // handle is removed.
            release(*t);
        }
    }

    void release(Transfer& t) {
        // Already null for refused transfers and for those collect() has finished with, so
        // abandonAll() can call this on every entry.
        if (!t.easy) return;
        curl_multi_remove_handle(multi_, t.easy);
        curl_easy_cleanup(t.easy);
        t.easy = nullptr;
    }

    Weak<const Context> ctx_;
    NetOptions options_;
    CURLM* multi_ = nullptr;
    int connectTimeout_ = kDefaultConnectTimeout;
    uint64_t epoch_ = 0;
    // In request order. Entries can be erased from the middle while libcurl holds pointers to the
    // others.
    std::list<std::unique_ptr<Transfer>> list_;
};

// get() queues a Transfer and returns; poll() moves the network on and then calls the completions
// that are due. A completion may call get() or shutdown(), because the due transfers have left the
// list by then.
class CurlHttpClient : public HttpClient {
public:
    CurlHttpClient(const Context& ctx, const NetOptions& options) : transfers_(ctx, options) {}

    void get(const std::string& url, const std::string& tag, Completion done) override {
        // Journaled before the address check, so refused requests show up too.
        if (trace::enabled()) trace::report("http", {{"url", url}, {"tag", tag}});
        auto t = std::make_unique<Transfer>();
        t->url = url;
        t->tag = tag;
        t->httpDone = std::move(done);
        if (!isWebAddress(url)) {
            logLine(kLogRefusedUrl, url.c_str());
            transfers_.startRefused(std::move(t));
            return;
        }
        transfers_.start(std::move(t), false);
    }
    void setConnectTimeout(int seconds) override { transfers_.setConnectTimeout(seconds); }
    void shutdown() override { transfers_.abandonAll(); }
    int pendingCount() const override { return transfers_.pending(); }

    void poll() override {
        transfers_.drive();
        // takeDue() has moved the due transfers out of abandonAll()'s reach, so a changed epoch is
        // the sign that the rest must be dropped unreported.
        uint64_t epoch = transfers_.epoch();
        for (auto& t : transfers_.takeDue()) {
            if (transfers_.epoch() != epoch) break;  // a completion shut the client down
            if (trace::enabled())
                trace::report("http_done", {{"url", t->url}, {"status", int64_t(t->status)}});
            HttpResponse response;
            // The address that was asked for, not the one a redirect led to.
            response.url = t->url;
            response.tag = t->tag;
            response.status = t->status;
            // After a failure such as a timeout this can hold the part that had arrived, so
            // completions should check ok() first.
            response.body = std::move(t->body);
            if (t->httpDone) t->httpDone(response);
        }
    }

private:
    Transfers transfers_;
};

class CurlDownloader : public Downloader {
public:
    CurlDownloader(const Context& ctx, const NetOptions& options) : transfers_(ctx, options) {}

    void fetch(const std::string& url, const std::string& path, const DownloadLimits& limits,
               std::function<void(const DownloadResult&)> done) override {
        if (trace::enabled()) trace::report("download", {{"url", url}, {"path", path}});
        auto t = std::make_unique<Transfer>();
        t->url = url;
        t->path = path;
        t->limits = limits;
        t->downloadDone = std::move(done);
        bool toFile = false;
        // The checks run from cheapest to the one that touches the disk, and the first failure
        // sets the reason. Nothing is created until the address and the target have both passed.
        if (!isWebAddress(url)) {
            logLine(kLogRefusedUrl, url.c_str());
            t->why = "not a web address";
        } else if (!isSafeDownloadTarget(path, transfers_.context())) {
            logLine(kLogRefusedPath, path.c_str());
            t->why = "unsafe target path";
        } else if (const std::string part = path + kTemporarySuffix;
                   isSpecialFile(part) || isSpecialFile(path)) {
            logLine(kLogNotAFile, isSpecialFile(part) ? part.c_str() : path.c_str());
            t->why = "not a regular file";
        } else {
            // Sits beside the target, so the later rename stays within one folder. O_TRUNC drops
            // leftovers of an earlier try, and O_NOFOLLOW makes the open fail if the name is a
            // symbolic link.
            t->partPath = part;
            // Non-blocking and checked after opening: a FIFO put there meanwhile
            // is refused, never waited on.
            int fd = ::open(
                t->partPath.c_str(),
                O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                0644);
            struct stat st;
            // Asks the descriptor rather than the path, so the answer is about the very file that
            // was opened.
            if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd);
                fd = -1;
            }
            // On success the FILE owns the descriptor and fclose() closes both; on failure it is
            // still ours to close.
            t->file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
            if (!t->file && fd >= 0) ::close(fd);
            toFile = t->file != nullptr;
            if (!toFile) {
                // Keeps ~Transfer() from removing something at that name which this download does
                // not own.
                t->partPath.clear();
                t->why = "cannot write the file";
            }
        }
        if (!toFile) {
            transfers_.startRefused(std::move(t));
            return;
        }
        transfers_.start(std::move(t), true);
    }
    void setConnectTimeout(int seconds) override { transfers_.setConnectTimeout(seconds); }
    void shutdown() override { transfers_.abandonAll(); }
    int pendingCount() const override { return transfers_.pending(); }

    void poll() override {
        transfers_.drive();
        uint64_t epoch = transfers_.epoch();
        for (auto& t : transfers_.takeDue()) {
            if (transfers_.epoch() != epoch) break;  // a handler shut the downloader down
            // Done before the handler is called, so on success the handler finds the file at its
            // final path.
            DownloadResult result = finish(*t);
            if (trace::enabled())
                trace::report("download_done", {{"url", t->url}, {"ok", result.ok}});
            if (t->downloadDone) t->downloadDone(result);
        }
    }

private:
    // Closes the temporary file and renames it into place when the whole body
    // arrived with a success status and the batch accepts it.
    static DownloadResult finish(Transfer& t) {
        DownloadResult r;
        r.status = t.status;
        r.received = int64_t(t.received);
        r.why = t.why;
        // A refused download never had a file, and its reason was set in fetch().
        if (!t.file) return r;
        // Closing writes out what is still buffered, so a full disk may show only here. It has to
        // happen before accept reads the file and before the rename.
        bool closed = std::fclose(t.file) == 0;
        t.file = nullptr;
        if (!r.why.empty()) return r;
        if (t.tooBig) {
            // The caps are compared in the write callbacks, before the bytes are stored.
            r.why = "answer too large";
        } else if (t.status < 200 || t.status >= 300) {
            // An error page is written to the temporary file like any other body; this keeps a 404
            // page from replacing a good file.
            r.why = "status " + std::to_string(t.status);
        } else if (!closed) {
            r.why = "cannot write the file";
        } else if (t.limits.accept && !t.limits.accept(t.partPath, r.why)) {
            // accept may give its own reason through r.why; this fills in when it left none.
            if (r.why.empty()) r.why = "refused";
        } else if (isSpecialFile(t.path)) {
            r.why = "not a regular file";
        } else if (std::rename(t.partPath.c_str(), t.path.c_str()) != 0) {
            r.why = "cannot rename the file";
        } else {
            // The temporary name is no longer in use by this transfer, so ~Transfer() must not
            // unlink it.
            t.partPath.clear();
            r.ok = true;
        }
        return r;
    }

    Transfers transfers_;
};

}  // namespace

std::unique_ptr<HttpClient> makeCurlHttpClient(const Context& ctx, const NetOptions& options) {
    return std::make_unique<CurlHttpClient>(ctx, options);
}
std::shared_ptr<Downloader> makeCurlDownloader(const Context& ctx, const NetOptions& options) {
    return std::make_shared<CurlDownloader>(ctx, options);
}

void installCurlNetwork(Context& ctx, const NetOptions& options) {
    ctx.setHttp(makeCurlHttpClient(ctx, options));
    // The web client is made at once, but downloaders are made when the factory is called, for the
    // Context passed to it. The options are copied because the reference may not last that long.
    ctx.setDownloaderFactory([options](const Context& c) { return makeCurlDownloader(c, options); });
}

}  // namespace engine

/*
 * Runs the curl HTTP client and downloader against a small server on the loopback address, with no
 * outside network. The fixture sets lockstep mode with a latency of three frames and a body cap of
 * 1,000 bytes, so answers fall due in a known frame and "/big" is too large. Tests issue requests,
 * advance the engine with frames() and compare what the callbacks recorded. Callbacks run from
 * within frames(), so nothing is reported until enough frames have passed. Trace events other than
 * logs are collected in events_ for counting.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "tests/temp_folder.h"

namespace {

// A one-thread HTTP server on a free local port: "/ok" answers "hello",
// "/big" answers 5,000 bytes, anything else 404.
class TinyServer {
public:
    // The port is left at 0, so the system picks a free one and getsockname() reads it back for
    // url(). The socket listens before the thread starts, so a client connecting early waits in
    // the queue and is not refused.
    TinyServer() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        listen(fd_, 16);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ is set first, then shutdown() wakes the thread if it is blocked in
    // accept(), which fails and ends serve(). The join comes last, since destroying a std::thread
    // that is still joinable terminates the program.
    ~TinyServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        close(fd_);
        thread_.join();
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    // Handles one connection at a time and closes it after a single answer, so parallel requests
    // wait their turn in the listen queue.
    void serve() {
        while (!stop_) {
            int c = accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            ssize_t n = read(c, buf, sizeof buf - 1);
            std::string request(buf, n > 0 ? size_t(n) : 0);
            // The path starts after "GET " and runs to the next space: in "GET /ok HTTP/1.1" that
            // space is at index 7, so 7 - 4 = 3 characters, "/ok", are taken.
            std::string path = request.substr(4, request.find(' ', 4) - 4);
            std::string status = "200 OK", body;
            if (path == "/ok")
                body = "hello";
            else if (path == "/big")
                body = std::string(5000, 'b');
            else
                status = "404 Not Found", body = "no";
            std::string answer = "HTTP/1.1 " + status +
                                 "\r\nContent-Length: " + std::to_string(body.size()) +
                                 "\r\nConnection: close\r\n\r\n" + body;
            ssize_t ignored = write(c, answer.data(), answer.size());
            (void)ignored;
            close(c);
        }
    }
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class HttpTest : public ::testing::Test {
protected:
    // The runtime must exist before its files and context are configured, and the client and the
    // downloader factory share the same options.
    void SetUp() override {
        dir_ = testfolder::make("mp_http");
        engine::setLogEcho(false);
        engine::createRuntime();
        engine::runtime().files.setWritableFolder(dir_);
        engine::NetOptions net;
        net.lockstep = true;
        net.latencyFrames = 3;
        net.maxBodyBytes = 1000;
        engine::Runtime& rt = engine::runtime();
        rt.context().setHttp(engine::makeCurlHttpClient(rt.context(), net));
        // The factory captures net by value because it is called long after this local is gone.
        rt.context().setDownloaderFactory(
            [net](const engine::Context& ctx) { return engine::makeCurlDownloader(ctx, net); });
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            if (e.ev != "log") events_.push_back(e.ev);
        });
    }
    // Unsubscribing comes first, so the events_ list gets nothing from the teardown of the
    // runtime. One test has already destroyed the runtime by now, so destroyRuntime() has to
    // accept a second call.
    void TearDown() override {
        engine::trace::unsubscribe();
        engine::destroyRuntime();
        engine::setLogEcho(true);
    }
    // Runs n engine frames with a fixed step of 1/30 second, whatever the real time is.
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine::runtime().frame(1.0 / 30);
    }
    int64_t frameNow() const { return engine::runtime().context().frameNumber(); }

    TinyServer server_;
    std::string dir_;
    std::vector<std::string> events_;
};

TEST_F(HttpTest, AnswersArriveInTheirDueFrameInRequestOrder) {
    struct Got {
        std::string url;
        int status;
        std::string body;
        int64_t frame;
    };
    std::vector<Got> got;
    auto record = [&](const engine::HttpResponse& r) {
        got.push_back({r.url, r.status, r.body, frameNow()});
    };
    // Frames 0 and 1 run here, so the requests below are made at frame 2 and fall due in frame 5.
    // The next frames(3) covers frames 2 to 4 and must deliver nothing; one more frame delivers
    // all five.
    frames(2);
    engine::HttpClient& http = engine::runtime().context().http();
    http.get(server_.url("/missing"), "Get Response", record);
    http.get(server_.url("/ok"), "Get Response", record);
    http.get(server_.url("/big"), "big", record);            // over the size cap
    http.get("http://127.0.0.1:1/refused", "down", record);  // nothing listens
    http.get("file:///etc/passwd", "local", record);         // not a web address
    // Even the refused connection and the file: address count as pending: their failures are not
    // reported from inside get() but wait for the due frame.
    EXPECT_EQ(http.pendingCount(), 5);
    frames(3);
    EXPECT_TRUE(got.empty());
    frames(1);
    // Must stop the test on a mismatch, since the loop below uses the size of got to index the
    // five expected rows.
    ASSERT_EQ(got.size(), 5u);
    const struct {
        int status;
        // A 404 is a real answer and keeps its status and body. Status 0 with an empty body stands
        // for no usable answer, also for "/big", although the server sent 200.
        const char* body;
    } expected[] = {{404, "no"}, {200, "hello"}, {0, ""}, {0, ""}, {0, ""}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i].url);
        EXPECT_EQ(got[i].status, expected[i].status);
        EXPECT_EQ(got[i].body, expected[i].body);
        EXPECT_EQ(got[i].frame, 5);  // asked before frame 2 ran, due three frames later
    }
    EXPECT_EQ(http.pendingCount(), 0);
}

TEST_F(HttpTest, ShutdownAbandonsPendingRequests) {
    int calls = 0;
    engine::HttpClient& http = engine::runtime().context().http();
    http.get(server_.url("/ok"), "t", [&](const engine::HttpResponse&) { ++calls; });
    http.shutdown();
    EXPECT_EQ(http.pendingCount(), 0);
    http.shutdown();  // nothing pending: no effect
    // Five frames are more than the latency of three, so a request that had survived the shutdown
    // would have been answered by now.
    frames(5);
    EXPECT_EQ(calls, 0);

    // A completion that shuts the client down stops the answers due with it.
    http.get(server_.url("/ok"), "t", [&](const engine::HttpResponse&) {
        ++calls;
        engine::runtime().context().http().shutdown();
    });
    http.get(server_.url("/ok"), "t", [&](const engine::HttpResponse&) { ++calls; });
    frames(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, DownloadsLandOnlyInsideTheWritableFolder) {
    // held keeps the object behind d alive during the frames below.
    std::shared_ptr<engine::Downloader> held = engine::runtime().context().createDownloader();
    engine::Downloader& d = *held;
    std::vector<std::pair<std::string, bool>> done;
    auto record = [&](bool ok, const std::string& path) { done.emplace_back(path, ok); };
    const std::string w = engine::runtime().files.writableFolder();
    d.download(server_.url("/ok"), w + "exitImage.png", record);
    d.download(server_.url("/missing"), w + "adImage.png", record);      // 404: no file
    d.download(server_.url("/ok"), w + "../escape.png", record);         // leaves the folder
    d.download(server_.url("/ok"), "/tmp/mp_http_outside.png", record);  // elsewhere
    d.download(server_.url("/big"), w + "newImage.png", record);         // too large
    // Requested before frame 0, so due in frame 3, the fourth frame to run.
    frames(4);
    // Refused targets report through the callback as well, in the order of the requests, so
    // done[0] is the good one.
    ASSERT_EQ(done.size(), 5u);
    EXPECT_TRUE(done[0].second);
    EXPECT_EQ(engine::readFile(w + "exitImage.png").value_or(""), "hello");
    for (size_t i = 1; i < done.size(); ++i) EXPECT_FALSE(done[i].second) << done[i].first;
    EXPECT_FALSE(std::filesystem::exists(w + "adImage.png"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/../escape.png"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/mp_http_outside.png"));
    EXPECT_FALSE(std::filesystem::exists(w + "newImage.png"));
    // Nothing half-written is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);
    // Failures are traced too: one success and four failures make five events.
    EXPECT_EQ(std::count(events_.begin(), events_.end(), "download_done"), 5);
}

// Without its engine a downloader knows no writable folder, so it writes nowhere.
TEST_F(HttpTest, ADownloaderThatOutlivesItsEngineWritesNothing) {
    std::shared_ptr<engine::Downloader> d = engine::runtime().context().createDownloader();
    // Built before the runtime is destroyed, because the writable folder can no longer be asked
    // for afterwards.
    const std::string target = engine::runtime().files.writableFolder() + "late.png";
    engine::destroyRuntime();
    d->download(server_.url("/ok"), target, [](bool, const std::string&) {});
    // No frames run without a runtime, so the downloader is polled by hand to give it its chance
    // to write.
    d->poll();
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(std::filesystem::is_empty(dir_));
}

// Starts three batches with different limits on one downloader, whose callbacks tell the units
// apart by batch identifier and customId. The callbacks write to locals by reference, so those
// must outlive the frames that deliver the reports.
TEST_F(HttpTest, BatchesReportEachUnitByIdentifierAndCustomId) {
    std::shared_ptr<engine::Downloader> d = engine::runtime().context().createDownloader();
    std::vector<std::string> got;
    d->onSuccess([&](const engine::DownloadUnit& u, const std::string& id) {
        got.push_back("ok " + id + " " + u.customId);
    });
    d->onError([&](const engine::DownloadError& e) {
        got.push_back("error " + e.identifier + " " + e.customId + " " + std::to_string(e.status));
    });
    int progress = 0;
    d->onProgress([&](const engine::DownloadProgress&) { ++progress; });
    const std::string w = engine::runtime().files.writableFolder();
    engine::DownloadLimits onlyHello;
    // Judges a download by the content of the file it is handed: true keeps the file, false turns
    // the unit into an error.
    onlyHello.accept = [](const std::string& path, std::string& why) {
        why = "not hello";
        return engine::readFile(path).value_or("") == "hello";
    };
    d->startBatch("first",
                  {{server_.url("/ok"), w + "a.png", "A"},
                   {server_.url("/missing"), w + "b.png", "B"},
                   {"", w + "c.png", "C"}},  // no address: fails, fetches nothing
                  onlyHello);
    engine::DownloadLimits refuseAll;
    refuseAll.accept = [](const std::string&, std::string&) { return false; };
    d->startBatch("second", {{server_.url("/ok"), w + "d.png", "D"}}, refuseAll);
    engine::DownloadLimits tiny;
    tiny.maxBytes = 3;  // tighter than the downloader's own cap
    d->startBatch("third", {{server_.url("/ok"), w + "e.png", "E"}}, tiny);
    frames(4);
    // The status shows how far a failed unit got. B has the 404 of the server and C has 0 because
    // nothing was fetched. D has 200, since the transfer worked and only accept refused it. E has
    // 0 because the 5 bytes of "hello" exceed its limit of 3.
    const std::vector<std::string> expected = {"ok first A", "error first B 404", "error first C 0",
                                               "error second D 200", "error third E 0"};
    EXPECT_EQ(got, expected);
    // As many progress calls as units, 3 + 1 + 1, so failed units count towards progress too.
    EXPECT_EQ(progress, 5);
    EXPECT_TRUE(std::filesystem::exists(w + "a.png"));
    // Only the accepted file is left: no refused file, no temporary one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_),
                            std::filesystem::directory_iterator()),
              1);

    // A shut-down downloader reports nothing of what was pending.
    got.clear();
    d->startBatch("late", {{server_.url("/ok"), w + "f.png", "F"}});
    d->shutdown();
    frames(4);
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(std::filesystem::exists(w + "f.png"));
    // A download in progress uses the target name plus this suffix, so an abandoned one must not
    // leave that file either.
    EXPECT_FALSE(std::filesystem::exists(w + "f.png" + std::string(engine::kTemporarySuffix)));
}

}  // namespace

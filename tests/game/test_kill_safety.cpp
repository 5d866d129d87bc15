// The host program killed (SIGKILL) at random moments while it writes settings:
// the store always reads back as the last complete write or the one before,
// never damaged, and the next start leaves no temporary file behind.
// MP_KILL_ROUNDS sets the number of kills (scripts/soak runs a few hundred).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/services/files.h"
#include "engine/services/settings.h"
#include "frame_journal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPairs = 100;  // values 0 ... 99 in each chunk, then again

// A chunk of writes in which "n" is always written before "copy" with the same
// value, so any complete write leaves copy == n or copy one step behind.
std::string chunk() {
    std::string out;
    for (int i = 0; i < kPairs; ++i) {
        out += "set pad string " + std::string(size_t(300 + (i * 37) % 1500), 'x') + "\n";
        out += "set n int " + std::to_string(i) + "\n";
        out += "set copy int " + std::to_string(i) + "\n";
    }
    return out;
}

std::set<std::string> temporaryFiles(const std::string& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().ends_with(engine::kTemporarySuffix))
            out.insert(e.path().filename());
    return out;
}

pid_t startHost(const std::string& script, const std::string& writable,
                const std::string& journal) {
    const std::string& server = promo_test::noServerBase();  // before the fork
    pid_t child = fork();
    if (child == 0) {
        execl(MP_HOST_PROGRAM, MP_HOST_PROGRAM, "--headless", "--quiet", "--promo-server",
              server.c_str(), "--net-timeout", "1", "--java-side", "none", "--writable",
              writable.c_str(), "--script", script.c_str(), "--journal", journal.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

}  // namespace

TEST(KillSafety, KilledDuringSettingsWritesTheStoreIsWholeAndTemporaryFilesGo) {
    const char* env = std::getenv("MP_KILL_ROUNDS");
    const int rounds = env ? std::max(1, std::atoi(env)) : 50;
    const std::string dir = testfolder::make();
    const std::string writable = dir + "/w";
    std::ofstream(dir + "/chunk.txt") << chunk();
    {
        std::ofstream main(dir + "/writes.txt");
        for (int i = 0; i < 1000; ++i) main << "include chunk.txt\n";
    }
    std::ofstream(dir + "/start.txt") << "quit\n";

    std::vector<std::string> logs;
    engine::setLogEcho(false);
    engine::trace::subscribe([&](const engine::trace::Event& e) {
        if (e.ev == "log") logs.push_back(std::get<std::string>(e.fields[0].value));
    });
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayMs(0, 100);
    int midWrite = 0, leftTemporary = 0, lastCopy = -1;
    std::set<std::string> previousTemporary;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string journal = dir + "/journal.txt";
        fs::remove(journal);
        pid_t child = startHost(dir + "/writes.txt", writable, journal);
        ASSERT_GT(child, 0);
        // The kill falls at a random moment once the script's writes are under
        // way (the journal has grown past the launch), whatever the build's speed.
        auto journalSize = [&] {
            std::error_code ec;
            uintmax_t size = fs::file_size(journal, ec);
            return ec ? 0 : size;
        };
        for (int wait = 0; wait < 2000 && journalSize() < (8u << 10); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the host ended by itself: " << status;

        // The start of this round swept what the last kill left.
        std::set<std::string> now = temporaryFiles(writable);
        for (const auto& name : previousTemporary) EXPECT_FALSE(now.count(name)) << name;
        previousTemporary = now;
        leftTemporary += !now.empty();

        EXPECT_FALSE(fs::exists(writable + "/settings.json.damaged"));
        logs.clear();
        engine::Settings store;
        store.open(writable + "/settings.json");
        EXPECT_TRUE(logs.empty()) << logs.front();
        if (!store.has("n")) continue;  // killed before the script's first write
        ++midWrite;
        // Killed after this run's first "n", before its first "copy": the copy
        // is still the one the last round left.
        int n = store.getInt("n", -1), copy = store.getInt("copy", -1);
        EXPECT_TRUE(copy == n || copy == (n + kPairs - 1) % kPairs || (n == 0 && copy == lastCopy))
            << n << " " << copy << " " << lastCopy;
        lastCopy = copy;
        store.close();
    }
    engine::trace::unsubscribe();
    engine::setLogEcho(true);
    EXPECT_EQ(midWrite, rounds);

    // One more start and a clean end: no temporary file survives it.
    pid_t child = startHost(dir + "/start.txt", writable, dir + "/journal.txt");
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(temporaryFiles(writable).empty());
    std::printf("%d kills, %d during the script's writes, %d left temporary files\n", rounds,
                midWrite, leftTemporary);
}

TEST(KillSafety, AValueSetInAFrameIsInTheStoreWhenTheNextFramesAreKilled) {
    // The game's writes in a frame (the main menu's sound button: soundState)
    // reach the file at the frame's end, not at the game's end: a kill a few
    // frames later finds the value stored.
    const std::string dir = testfolder::make();
    const std::string writable = dir + "/w", journal = dir + "/journal.txt";
    std::ofstream(dir + "/script.txt") << "wait 9\ntap 480 30\nwait 0.1\necho after the frame\n"
                                          "wait 80000\n";
    pid_t child = startHost(dir + "/script.txt", writable, journal);
    ASSERT_GT(child, 0);
    auto marked = [&] {
        std::ifstream in(journal);
        std::stringstream text;
        text << in.rdbuf();
        return text.str().find("after the frame") != std::string::npos;
    };
    for (int wait = 0; wait < 2000 && !marked(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the host ended by itself: " << status;
    EXPECT_TRUE(marked());
    engine::Settings store;
    store.open(writable + "/settings.json");
    EXPECT_FALSE(store.getBool("soundState", true));
}

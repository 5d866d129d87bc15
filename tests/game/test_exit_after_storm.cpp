// The host program ends cleanly after a seeded touch storm in level 5 that
// ends on the camera: exit status 0 and no sanitizer report on the way out
// (in the sanitizer build the leak check runs at exit and scans every thread,
// the GL driver's and their thread-local blocks included).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frame_journal.h"
#include "level_play.h"
#include "promo_server.h"

extern char** environ;

namespace {

struct Exit {
    int status = -1;
    std::string err;
};

// Runs the host program on `script` in a fresh writable folder.
Exit runHost(const std::string& script, uint32_t seed) {
    const std::string dir = testfolder::make();
    const std::string scriptFile = dir + "/storm.txt", errFile = dir + "/stderr.txt";
    std::ofstream(scriptFile) << script;
    std::vector<std::string> args = {MP_HOST_PROGRAM,  "--headless",
                                     "--promo-server", promo_test::noServerBase(),
                                     "--net-timeout",  "1",
                                     "--java-side",    "sim",
                                     "--seed",         std::to_string(seed),
                                     "--storm-seed",   std::to_string(seed),
                                     "--start",        "GamePlaySceneSelection",
                                     "--resources",    MP_CONTENT_DIR,
                                     "--writable",     dir + "/data",
                                     "--script",       scriptFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    Exit out;
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int raw = 0;
        if (waitpid(pid, &raw, 0) == pid)
            out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    out.err = err.str();
    std::filesystem::remove_all(dir);
    return out;
}

}  // namespace

TEST(ExitAfterStorm, MakeUpStormEndingOnTheCameraExitsCleanly) {
    const std::string script =
        "wait 3.2\ntap-node btn5\nwait 8\nstorm 375 2 2 860 638\n"
        "wait 2\ntap-node cameraButton\nwait 0.2\n";
    Exit run = runHost(script, 5);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
}

namespace {

size_t threadCount() {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace

// The GL driver is loaded once per process and its threads stay with it; a run
// that ends its context leaves no thread of its own behind, so runs one after
// another do not pile threads up.
TEST(ExitAfterStorm, RunsLeaveNoThreadsBehind) {
    const std::string script =
        "tap-node btn5\nwait 8\nstorm 75 2 2 860 638\nwait 2\ntap-node cameraButton\nwait 0.2\n";
    auto settled = [](size_t limit) {
        size_t n = threadCount();
        // A joined thread may still be listed for a moment while the kernel reaps it.
        for (int i = 0; i < 100 && n > limit; ++i) {
            usleep(10000);
            n = threadCount();
        }
        return n;
    };
    const levelplay::Setup setup = {.stormSeed = 5};
    ASSERT_EQ(levelplay::play(script, setup).result.status, 0);
    usleep(50000);
    const size_t afterFirst = threadCount();
    for (int run = 0; run < 2; ++run) {
        const frames::Run again = levelplay::play(script, setup);
        ASSERT_EQ(again.result.status, 0) << again.result.error;
    }
    EXPECT_LE(settled(afterFirst), afterFirst);
}

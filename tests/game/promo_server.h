// The sample publisher server (desktop/promo_server.py) for game tests: each
// test starts its own on a free loopback port, serving a folder of its own,
// and stops it when the helper goes out of scope.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace promo_test {

// The rule files' paths on the server, as the game asks for them.
inline constexpr const char* kStartRules = "/dezuzad_extra/universal/start_universal_landscape.txt";
inline constexpr const char* kExitRules = "/dezuzad_extra/universal/back_exit.xml";

// Base address of a loopback port that nothing listens on: bound, then closed.
inline std::string closedPortBase() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    if (fd >= 0) close(fd);
    return "http://127.0.0.1:" + std::to_string(port);
}

// One closed port for the whole test program, so that runs compare equal.
inline const std::string& noServerBase() {
    static const std::string base = closedPortBase();
    return base;
}

// Writes `text` to folder/relPath, making the folders on the way.
inline void writeFile(const std::string& folder, const std::string& relPath,
                      const std::string& text) {
    std::filesystem::path full = std::filesystem::path(folder) / relPath;
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary | std::ios::trunc) << text;
}

class PromoServer {
    static constexpr const char* kSystemPython = "/usr/bin/python3";

public:
    // `switches` are the server's own ("--status", "/x=500", "--stall", "/y" ...).
    explicit PromoServer(const std::string& folder, const std::vector<std::string>& switches = {}) {
        // The system's interpreter when there is one (it starts faster than a wrapper).
        const char* python = access(kSystemPython, X_OK) == 0 ? kSystemPython : "python3";
        std::vector<std::string> args = {python, MP_SOURCE_DIR "/desktop/promo_server.py", folder,
                                         "--quiet"};
        args.insert(args.end(), switches.begin(), switches.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        if (posix_spawnp(&pid_, python, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (pid_ > 0) port_ = readPort(out[0]);
        close(out[0]);
    }
    ~PromoServer() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    PromoServer(const PromoServer&) = delete;
    PromoServer& operator=(const PromoServer&) = delete;

    bool running() const { return port_ > 0; }
    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    // The server's first line, "port N"; 0 when it does not come within 10 s.
    static int readPort(int fd) {
        std::string line;
        char c = 0;
        while (line.size() < 64) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0 || read(fd, &c, 1) != 1) return 0;
            if (c == '\n') break;
            line += c;
        }
        int port = 0;
        return std::sscanf(line.c_str(), "port %d", &port) == 1 ? port : 0;
    }

    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace promo_test

#include "sound.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace contentgen {
namespace {

// Constant bit rate, no replay-gain scan and no progress output: the same
// input gives the same bytes on every run.
const char* const kLameArgs[] = {"lame", "--silent", "-b", "64", "--noreplaygain", "-m", "m"};

void put16(std::string& s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
void put32(std::string& s, uint32_t v) {
    put16(s, uint16_t(v & 0xffff));
    put16(s, uint16_t(v >> 16));
}

bool writeAll(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), std::streamsize(data.size()));
    return bool(out);
}

bool readAll(const std::string& path, std::string* data) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *data = ss.str();
    return true;
}

pid_t startLame(const std::string& in, const std::string& out) {
    std::vector<char*> argv;
    for (const char* a : kLameArgs) argv.push_back(const_cast<char*>(a));
    argv.push_back(const_cast<char*>(in.c_str()));
    argv.push_back(const_cast<char*>(out.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
        }
        execvp("lame", argv.data());
        _exit(127);
    }
    return pid;
}

}  // namespace

double pitchFromName(const std::string& name) {
    uint32_t h = 2166136261u;  // FNV-1a
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return 220.0 * std::pow(2.0, double(h % 25u) / 12.0);
}

std::string makeWav(const SoundSpec& spec) {
    double seconds = std::clamp(spec.seconds, 0.05, 60.0);
    double pitch = std::clamp(spec.pitch, 40.0, 8000.0);
    size_t n = size_t(seconds * kSampleRate);
    std::string s;
    s.reserve(44 + n * 2);
    s += "RIFF";
    put32(s, uint32_t(36 + n * 2));
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);  // PCM
    put16(s, 1);  // mono
    put32(s, kSampleRate);
    put32(s, kSampleRate * 2);
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, uint32_t(n * 2));
    // Longer clips (music) step through a major triad so they are told apart from effects.
    static const double kSteps[] = {1.0, 1.25, 1.5, 1.25};
    const double noteSeconds = 0.25;
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / kSampleRate;
        double f = pitch;
        if (seconds > 1.0) f *= kSteps[size_t(t / noteSeconds) % 4];
        phase += 2 * M_PI * f / kSampleRate;
        double env = std::min({1.0, t / 0.01, (seconds - t) / 0.06});
        double v = (std::sin(phase) * 0.8 + std::sin(2 * phase) * 0.2) * 0.5 * std::max(env, 0.0);
        put16(s, uint16_t(int16_t(std::lround(v * 32767))));
    }
    return s;
}

bool encodeMp3(std::vector<Mp3Job>& jobs, std::string* error) {
    char dirTemplate[] = "/tmp/mp_contentgen_XXXXXX";
    const char* tmp = mkdtemp(dirTemplate);
    if (!tmp) {
        *error = "cannot make a temporary folder";
        return false;
    }
    std::string dir = tmp;
    long cores = sysconf(_SC_NPROCESSORS_ONLN);
    size_t parallel = size_t(std::clamp(cores, 1L, 8L));
    struct Running {
        pid_t pid;
        size_t job;
    };
    std::vector<Running> running;
    bool allOk = true;
    auto wavPath = [&](size_t i) { return dir + "/" + std::to_string(i) + ".wav"; };
    auto mp3Path = [&](size_t i) { return dir + "/" + std::to_string(i) + ".mp3"; };
    auto finishOne = [&]() {
        int status = 0;
        pid_t pid = wait(&status);
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const Running& r) { return r.pid == pid; });
        if (it == running.end()) return;
        Mp3Job& job = jobs[it->job];
        job.ok =
            WIFEXITED(status) && WEXITSTATUS(status) == 0 && readAll(mp3Path(it->job), &job.mp3);
        if (!job.ok && allOk) {
            allOk = false;
            *error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                         ? "the lame program was not found (install the Debian package lame)"
                         : "lame failed";
        }
        unlink(wavPath(it->job).c_str());
        unlink(mp3Path(it->job).c_str());
        running.erase(it);
    };
    for (size_t i = 0; i < jobs.size(); ++i) {
        while (running.size() >= parallel) finishOne();
        if (!writeAll(wavPath(i), jobs[i].wav)) {
            allOk = false;
            *error = "cannot write a temporary file";
            break;
        }
        pid_t pid = startLame(wavPath(i), mp3Path(i));
        if (pid < 0) {
            allOk = false;
            *error = "cannot start lame";
            break;
        }
        running.push_back({pid, i});
    }
    while (!running.empty()) finishOne();
    rmdir(dir.c_str());
    return allOk;
}

}  // namespace contentgen

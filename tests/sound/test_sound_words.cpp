// Every voice line, decoded as the game plays it, transcribed by an offline
// recogniser (pocketsphinx with its US English model) and compared with the
// line's words: a recogniser that follows the voice is a fair stand-in for a
// small child who cannot read the bubbles. Exclamations of one or two
// syllables ("Yay!") are too short to judge and left out of the rate.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <thread>

#include "sound_files.h"
#include "tests/temp_folder.h"
#include "tools/sound.h"

namespace {

constexpr double kMaxWordErrorRate = 0.30;

std::vector<std::string> words(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    for (char c : text + " ") {
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '\'') {
            word += char(std::tolower(static_cast<unsigned char>(c)));
        } else if (!word.empty()) {
            out.push_back(word);
            word.clear();
        }
    }
    return out;
}

int syllables(const std::vector<std::string>& line) {
    int n = 0;
    for (const std::string& w : line) {
        bool vowel = false;
        for (char c : w) {
            bool v = std::strchr("aeiouy", c) != nullptr;
            n += v && !vowel;
            vowel = v;
        }
    }
    return n;
}

// Substitutions, insertions and deletions turning `ref` into `hyp`.
size_t editDistance(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
    std::vector<size_t> row(hyp.size() + 1);
    for (size_t j = 0; j <= hyp.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= ref.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= hyp.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (ref[i - 1] != hyp[j - 1])});
            diagonal = up;
        }
    }
    return row[hyp.size()];
}

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(VoiceWords, TheRecogniserFollowsTheVoiceLines) {
    soundfiles::Decoder decoder;
    const std::string dir = testfolder::make("mp_voice_words");
    struct Job {
        std::string path, said, heard;
    };
    std::vector<Job> jobs;
    for (const auto& [path, recipe] : soundfiles::recipes()) {
        if (recipe.kind != "voice") continue;
        // Heard after a short pause, as in the game: the recogniser measures its
        // noise floor on the silence before the words.
        std::vector<float> heard(size_t(0.25 * soundfiles::kRate), 0.0f);
        std::vector<float> line = decoder.decode(soundfiles::contentPath(path));
        heard.insert(heard.end(), line.begin(), line.end());
        heard.resize(heard.size() + size_t(0.25 * soundfiles::kRate), 0.0f);
        std::string wav = dir + "/" + std::to_string(jobs.size()) + ".wav";
        std::ofstream(wav, std::ios::binary) << contentgen::wavFromSamples(heard);
        jobs.push_back({path, recipe.words, ""});
    }
    ASSERT_GT(jobs.size(), 60u);

    // The recogniser runs as its own program, a few at a time.
    const size_t parallel = std::max(2u, std::thread::hardware_concurrency());
    std::vector<std::pair<pid_t, size_t>> running;
    auto finishOne = [&] {
        int status = 0;
        pid_t pid = wait(&status);
        auto it = std::find_if(running.begin(), running.end(),
                               [&](const auto& r) { return r.first == pid; });
        ASSERT_NE(it, running.end());
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "pocketsphinx_continuous failed on " << jobs[it->second].path
            << " (install the Debian packages pocketsphinx and pocketsphinx-en-us)";
        jobs[it->second].heard = readFile(dir + "/" + std::to_string(it->second) + ".txt");
        running.erase(it);
    };
    for (size_t i = 0; i < jobs.size(); ++i) {
        while (running.size() >= parallel) finishOne();
        std::string base = dir + "/" + std::to_string(i);
        pid_t pid = fork();
        if (pid == 0) {
            FILE* out = freopen((base + ".txt").c_str(), "w", stdout);
            FILE* err = freopen("/dev/null", "w", stderr);
            if (out && err)
                execlp("pocketsphinx_continuous", "pocketsphinx_continuous", "-infile",
                       (base + ".wav").c_str(), "-samprate", "22050", "-nfft", "1024",
                       (char*)nullptr);
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        running.push_back({pid, i});
    }
    while (!running.empty()) finishOne();

    size_t errors = 0, total = 0;
    std::string exclamations;
    for (const Job& job : jobs) {
        std::vector<std::string> said = words(job.said), heard = words(job.heard);
        if (syllables(said) <= 2) {
            exclamations += " \"" + job.said + "\"";
            continue;
        }
        size_t e = editDistance(said, heard);
        errors += e;
        total += said.size();
        if (e)
            std::printf(
                "%zu/%zu  \"%s\" heard as \"%s\"\n", e, said.size(), job.said.c_str(),
                words(job.heard).empty() ? "" : job.heard.substr(0, job.heard.find('\n')).c_str());
    }
    std::printf("left out:%s\n", exclamations.c_str());
    const double rate = double(errors) / double(total);
    std::printf("word error rate %.1f %% over %zu words\n", 100 * rate, total);
    EXPECT_LE(rate, kMaxWordErrorRate);
}

}  // namespace

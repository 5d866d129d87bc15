// What the host says when the machine has no display or no sound device: one
// line of its own, never the libraries' pages, and for the window a status of
// its own before anything of the game has run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "desktop/audio_sdl.h"
#include "desktop/host.h"
#include "engine/base/log.h"
#include "engine/services/mixer.h"
#include "tests/temp_folder.h"

namespace {

// Sets or clears environment variables for one test and puts them back after.
class ScopedEnv {
public:
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        for (const auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Everything written to file descriptor 2 while `body` runs, C libraries included.
template <typename Body>
std::string capturedStderr(Body body) {
    std::fflush(stderr);
    FILE* file = std::tmpfile();
    int saved = dup(STDERR_FILENO);
    dup2(fileno(file), STDERR_FILENO);
    body();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text += char(c);
    std::fclose(file);
    return text;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class NoDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testfolder::make("mp_nodisplay");
        std::ofstream(dir_ + "/tap.txt") << "tap 480 320\n";
        env_.set("DISPLAY", nullptr);
        env_.set("WAYLAND_DISPLAY", nullptr);
        env_.set("SDL_VIDEODRIVER", nullptr);
    }
    std::string dir_;
    ScopedEnv env_;
};

TEST_F(NoDisplay, WindowStopsAtOnceWithOneLineAndItsOwnStatus) {
    struct Case {
        const char* videoDriver;  // SDL_VIDEODRIVER, or null for none
        bool scripted;            // --window --script instead of plain play
        const char* why;
    } cases[] = {
        {nullptr, false, "DISPLAY is not set"},
        {nullptr, true, "DISPLAY is not set"},
        {"offscreen", false, "only its offscreen driver"},
        {"dummy", true, "only its dummy driver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.videoDriver ? c.videoDriver : "no driver") +
                     (c.scripted ? ", scripted" : ""));
        env_.set("SDL_VIDEODRIVER", c.videoDriver);
        std::vector<std::string> args = {"--writable", dir_ + "/data", "--journal",
                                         dir_ + "/journal.jsonl"};
        if (c.scripted) args.insert(args.end(), {"--window", "--script", dir_ + "/tap.txt"});
        HostOptions options;
        std::string error;
        ASSERT_TRUE(parseHostOptions(args, options, error)) << error;
        int status = -1;
        std::string text = capturedStderr([&] { status = runHost(options); });

        EXPECT_EQ(status, 69);
        std::vector<std::string> said = lines(text);
        ASSERT_EQ(said.size(), 1u) << text;
        EXPECT_EQ(said[0].rfind("mellowpine: no display for the window (", 0), 0u) << said[0];
        EXPECT_NE(said[0].find(c.why), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("'xvfb-run scripts/play'"), std::string::npos);
        EXPECT_NE(said[0].find("'--headless --script FILE'"), std::string::npos);
        // Stopped before the game launched: no journal, no store.
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/journal.jsonl"));
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/data"));
    }
}

// ALSA with a card that does not exist prints a page of its own on any machine;
// what reaches standard error is the host's one line (the host then pulls the
// mix itself, as headless).
TEST(NoSoundDevice, IsOneLine) {
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "alsa");
    env.set("AUDIODEV", "hw:99");
    engine::setLogEcho(true);
    engine::Mixer mixer;
    std::unique_ptr<SdlAudioOut> audible;
    std::string text = capturedStderr([&] { audible = SdlAudioOut::open(mixer); });
    EXPECT_EQ(audible, nullptr);
    std::vector<std::string> said = lines(text);
    ASSERT_EQ(said.size(), 1u) << text;
    EXPECT_EQ(said[0].rfind("audio device unavailable: ", 0), 0u) << said[0];
    EXPECT_GT(said[0].size(), std::string("audio device unavailable: ").size());
}

}  // namespace

namespace {

// SDL's "disk" driver plays into a file at the device's pace: what the window's
// callback pulled from the mixer, byte for byte.
TEST(SoundDevice, TheCallbackPlaysTheMix) {
    const std::string file = testfolder::make("mp_disk_audio") + "/played.raw";
    ScopedEnv env;
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.c_str());
    engine::Sound tune;
    for (int i = 0; i < 4000; ++i) tune.samples.push_back(int16_t(i * 7 % 20000 - 10000));
    engine::Mixer mixer;
    mixer.playEffect(1, tune, false, 1);
    {
        std::unique_ptr<SdlAudioOut> out = SdlAudioOut::open(mixer);
        ASSERT_NE(out, nullptr);
        // The effect (0.18 s) and a little silence after it.
        std::error_code ec;
        for (int i = 0; i < 200 && std::filesystem::file_size(file, ec) < 6000 * 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<int16_t> played(6000);
    in.read(reinterpret_cast<char*>(played.data()), std::streamsize(played.size() * 2));
    ASSERT_EQ(in.gcount(), std::streamsize(played.size() * 2));
    EXPECT_TRUE(std::equal(tune.samples.begin(), tune.samples.end(), played.begin()));
    EXPECT_TRUE(std::all_of(played.begin() + 4000, played.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(tune.holds.load(), 0);  // its voice ended in the callback
}

}  // namespace

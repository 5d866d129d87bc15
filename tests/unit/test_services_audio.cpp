/*
 * Checks the audio player from both sides: the calls that reach its device and the events it
 * traces. A recording device writes each call into a list owned by the fixture, and a trace
 * subscriber flattens each event into one line of text, so a test compares whole sequences. The
 * fixture builds a runtime over a temporary sounds folder, and the device and subscriber both
 * refer back to the fixture, so they must be gone before it is.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/services/audio.h"
#include "tests/temp_folder.h"

namespace {

// A device that records what reaches it and cannot decode "broken.mp3".
class RecordingAudio : public engine::AudioBackend {
public:
    // calls is kept by reference, so the list must outlive the device. The fixture ensures this by
    // destroying the runtime in TearDown, before its own members go.
    explicit RecordingAudio(std::vector<std::string>& calls) : calls_(calls) {}
    bool playMusic(const std::string& path, bool loop) override {
        // The call is recorded before the result is decided, so a failed start shows up in the
        // list too.
        calls_.push_back("music " + name(path) + (loop ? " loop" : ""));
        return name(path) != "broken.mp3";
    }
    void stopMusic() override { calls_.push_back("stop music"); }
    void setMusicVolume(float v) override {
        // Tenths as a whole number keep float formatting out of the expected text: 1.0 becomes
        // "volume 10".
        calls_.push_back("volume " + std::to_string(int(v * 10)));
    }
    bool playEffect(unsigned id, const std::string& path, bool, float, float, float) override {
        calls_.push_back("effect " + std::to_string(id) + " " + name(path));
        return name(path) != "broken.mp3";
    }
    void stopEffect(unsigned id) override { calls_.push_back("stop " + std::to_string(id)); }
    void stopAllEffects() override { calls_.push_back("stop all"); }

private:
    // Dropping the folder keeps the temporary path out of the expected text. Without a slash rfind
    // gives npos, npos + 1 wraps to 0 and the whole string is kept.
    static std::string name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
    std::vector<std::string>& calls_;
};

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testfolder::make("mp_audio");
        std::filesystem::create_directories(dir_ + "/sounds");
        // One byte is enough, because the files need to exist but the recording device does not
        // open them.
        std::ofstream(dir_ + "/sounds/click.mp3") << "x";
        std::ofstream(dir_ + "/sounds/broken.mp3") << "x";
        engine::setLogEcho(false);
        engine::createRuntime();
        engine::runtime().files.setResourceRoot(dir_);
        engine::runtime().files.addSearchFolder("sounds");
        // An event becomes its name followed by " key=value" for each field, with doubles in
        // tenths as in the device. An empty string leaves a bare "file=", which the music test
        // expects before a first track.
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            std::string line = e.ev;
            for (const auto& f : e.fields) {
                line += " " + f.key + "=";
                if (auto s = std::get_if<std::string>(&f.value))
                    line += *s;
                else if (auto i = std::get_if<int64_t>(&f.value))
                    line += std::to_string(*i);
                else if (auto b = std::get_if<bool>(&f.value))
                    line += *b ? "true" : "false";
                else if (auto d = std::get_if<double>(&f.value))
                    line += std::to_string(int(*d * 10));
            }
            events_.push_back(line);
        });
        player().setBackend(std::make_unique<RecordingAudio>(calls_));
        // Calls made while the device was being attached are dropped. events_ is not cleared, so a
        // trace sent during setup after subscribing would shift the indexes the music test reads.
        calls_.clear();
    }
    void TearDown() override {
        // The subscriber captures this fixture, so it is removed first and events sent while the
        // runtime shuts down do not reach it.
        engine::trace::unsubscribe();
        engine::destroyRuntime();
        engine::setLogEcho(true);
    }
    engine::AudioPlayer& player() { return engine::runtime().audio; }

    std::string dir_;
    std::vector<std::string> calls_;
    std::vector<std::string> events_;
};

TEST_F(AudioTest, EffectIdsCountFromOneWhateverHappensToTheFile) {
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 1u);
    // The missing file uses up id 2 although the device hears nothing of it. Callers get a number
    // in every case and cannot tell failure from it.
    EXPECT_EQ(player().playEffect("missing.mp3", true, 1, 0, 1), 2u);
    EXPECT_EQ(player().playEffect("broken.mp3", false, 1, 0, 1), 3u);
    player().stopEffect(1);
    player().stopAllEffects();
    EXPECT_EQ(calls_, (std::vector<std::string>{"effect 1 click.mp3", "effect 3 broken.mp3",
                                                "stop 1", "stop all"}));
    // The request is traced before the file is looked up, so the effect line comes ahead of the
    // report about what went wrong.
    EXPECT_EQ(events_, (std::vector<std::string>{
                           "effect file=click.mp3 loop=false id=1",
                           "effect file=missing.mp3 loop=true id=2",
                           "missing kind=file name=missing.mp3 in=audio",
                           "log text=missing file missing.mp3 in audio",
                           "effect file=broken.mp3 loop=false id=3",
                           "log text=audio file could not be decoded: broken.mp3",
                           "effect_stopped id=1",
                           "effects_stopped",
                       }));
    // A new run starts counting again.
    player().close();
    // close() ends the run and resets the counter, and the player can be used again straight away.
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 1u);
}

TEST_F(AudioTest, MusicPlaysStopsAndKeepsItsVolume) {
    // Setting the volume before there is a track must hold for the track that follows, as the play
    // event with volume=0 shows.
    player().setMusicVolume(0);
    player().playMusic("sounds/click.mp3", true);
    EXPECT_TRUE(player().isMusicPlaying());
    player().setMusicVolume(1.5f);  // clamped
    EXPECT_FLOAT_EQ(player().musicVolume(), 1.0f);
    player().stopMusic();
    EXPECT_FALSE(player().isMusicPlaying());
    player().playMusic("broken.mp3", true);
    // The device was asked and answered false, so the player must not claim to be playing.
    EXPECT_FALSE(player().isMusicPlaying());
    player().playMusic("nothing.mp3", true);
    EXPECT_FALSE(player().isMusicPlaying());
    // nothing.mp3 is absent from the list because a file that cannot be found is not passed to the
    // device.
    EXPECT_EQ(calls_, (std::vector<std::string>{"volume 0", "music click.mp3 loop", "volume 10",
                                                "stop music", "music broken.mp3 loop"}));
    EXPECT_EQ(events_[0], "music op=volume file= volume=0");
    // The trace gives the name as the caller wrote it, folder included, and the stop event still
    // names the track being stopped.
    EXPECT_EQ(events_[1], "music op=play file=sounds/click.mp3 volume=0");
    EXPECT_EQ(events_[2], "music op=volume file=sounds/click.mp3 volume=10");
    EXPECT_EQ(events_[3], "music op=stop file=sounds/click.mp3 volume=10");
}

TEST_F(AudioTest, SilentBackendAndNoBackendPlayNothingButCount) {
    player().setBackend(engine::makeSilentAudio());
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 1u);
    player().setBackend(nullptr);
    // The count belongs to the player and not to the device, so changing or removing the device
    // does not restart it.
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 2u);
    player().playMusic("click.mp3", false);
    // With no device to refuse the track, music counts as playing once its file is found. Game
    // code that asks sees the same state as with sound.
    EXPECT_TRUE(player().isMusicPlaying());
}

}  // namespace

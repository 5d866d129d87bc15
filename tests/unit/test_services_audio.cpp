// The audio player and its mixer: what the journal says, and what is heard.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/runtime.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "tests/temp_folder.h"

namespace {

// Checks the audio player and the mixer beneath it by asking the mixer for samples directly and
// comparing them. The player tests use a fresh runtime over a temporary folder and turn each trace
// event into a line of text, so the journal can be compared in order. The mixer tests use short
// made-up sounds whose sums can be worked out by hand. Play and stop calls are queued and take
// effect at the next render, so a test has to pull samples to hear their result. Buffers start out
// filled with 1, which makes a sample the mixer failed to write show up as sound.
std::vector<int16_t> pull(engine::Mixer& mixer, int frames) {
    std::vector<int16_t> out(size_t(frames), 1);
    mixer.render(out.data(), frames);
    return out;
}

bool silent(const std::vector<int16_t>& s) {
    for (int16_t v : s)
        if (v != 0) return false;
    return true;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testfolder::make("mp_audio");
        std::filesystem::create_directories(dir_ + "/sounds");
        // A real effect of the content, and a file that is no sound.
        std::filesystem::copy_file(MP_CONTENT_DIR "/sounds/selection.mp3",
                                   dir_ + "/sounds/click.mp3");
        // The file exists but cannot be decoded, which takes a different path from a name that is
        // not found.
        std::ofstream(dir_ + "/sounds/broken.mp3") << "no sound in here";
        // The echo setting is not part of the runtime, so TearDown has to switch it back on.
        engine::setLogEcho(false);
        engine::createRuntime();
        engine::runtime().files.setResourceRoot(dir_);
        // Lets a bare name such as click.mp3 be found in the sounds folder.
        engine::runtime().files.addSearchFolder("sounds");
        // The callback holds a pointer to this fixture, so it must be unsubscribed before the
        // fixture goes away.
        engine::trace::subscribe([this](const engine::trace::Event& e) {
            std::string line = e.ev;
            for (const auto& f : e.fields) {
                line += " " + f.key + "=";
                // A double is written as ten times its value, cut to a whole number: volume 1.0
                // reads volume=10. This keeps the expected lines free of decimal formatting.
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
    }
    void TearDown() override {
        // Unsubscribing comes first, so nothing the runtime traces while it is destroyed reaches
        // events_.
        engine::trace::unsubscribe();
        engine::destroyRuntime();
        engine::setLogEcho(true);
    }
    engine::AudioPlayer& player() { return engine::runtime().audio; }

    std::string dir_;
    std::vector<std::string> events_;
};

TEST_F(AudioTest, EffectIdsCountFromOneAndOnlyADecodedFileSounds) {
    // An id is used up even when the file is missing or cannot be decoded, so the first effect
    // that sounds gets 3.
    EXPECT_EQ(player().playEffect("missing.mp3", true, 1, 0, 1), 1u);
    EXPECT_EQ(player().playEffect("broken.mp3", false, 1, 0, 1), 2u);
    EXPECT_TRUE(silent(pull(player().mixer(), 2205)));
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 3u);
    EXPECT_FALSE(silent(pull(player().mixer(), 2205)));
    player().stopEffect(3);
    EXPECT_TRUE(silent(pull(player().mixer(), 2205)));
    player().stopAllEffects();
    // The whole journal, in order. The effect line comes before the trouble with its file, and a
    // missing file gives two further lines where a broken one gives a single log line. Rendering
    // adds nothing.
    EXPECT_EQ(events_, (std::vector<std::string>{
                           "effect file=missing.mp3 loop=true id=1",
                           "missing kind=file name=missing.mp3 in=audio",
                           "log text=missing file missing.mp3 in audio",
                           "effect file=broken.mp3 loop=false id=2",
                           "log text=audio file could not be decoded: broken.mp3",
                           "effect file=click.mp3 loop=false id=3",
                           "effect_stopped id=3",
                           "effects_stopped",
                       }));
    // Decoded once: the file and the failing one are kept.
    EXPECT_EQ(player().sounds().count(), 2u);
    // A new run starts counting again, with nothing left sounding.
    player().playEffect("click.mp3", true, 1, 0, 1);
    // Closing while a looping effect is queued must silence it, drop the stored sounds and reset
    // the ids.
    player().close();
    EXPECT_EQ(player().sounds().count(), 0u);
    EXPECT_TRUE(silent(pull(player().mixer(), 2205)));
    // Without the reset this would be 5, since four effects were started before the close.
    EXPECT_EQ(player().playEffect("click.mp3", false, 1, 0, 1), 1u);
}

TEST_F(AudioTest, MusicPlaysStopsAndKeepsItsVolume) {
    // The volume is set before any track exists and still applies to the one started next.
    player().setMusicVolume(0);
    player().playMusic("sounds/click.mp3", true);
    EXPECT_TRUE(player().isMusicPlaying());
    EXPECT_TRUE(silent(pull(player().mixer(), 2205)));  // running, at volume 0
    player().setMusicVolume(1.5f);                      // clamped
    EXPECT_FLOAT_EQ(player().musicVolume(), 1.0f);
    EXPECT_FALSE(silent(pull(player().mixer(), 2205)));
    player().stopMusic();
    EXPECT_FALSE(player().isMusicPlaying());
    EXPECT_TRUE(silent(pull(player().mixer(), 2205)));
    player().playMusic("broken.mp3", true);
    // A track that cannot be decoded or found leaves no music playing.
    EXPECT_FALSE(player().isMusicPlaying());
    player().playMusic("nothing.mp3", true);
    EXPECT_FALSE(player().isMusicPlaying());
    // The file is empty because no track had been started yet.
    EXPECT_EQ(events_[0], "music op=volume file= volume=0");
    EXPECT_EQ(events_[1], "music op=play file=sounds/click.mp3 volume=0");
    // The journal shows the clamped volume: 1.5 became 1.0 and is written as 10, not 15.
    EXPECT_EQ(events_[2], "music op=volume file=sounds/click.mp3 volume=10");
    EXPECT_EQ(events_[3], "music op=stop file=sounds/click.mp3 volume=10");
}

// --- the mixer alone, on made-up sounds ---------------------------------------

// A sound of `length` samples, all `value`.
void flat(engine::Sound& s, size_t length, int16_t value) {
    s.samples.assign(length, value);
}

TEST(Mixer, MixesMusicAndEffectsWithTheirVolumesLoopsAndLimits) {
    engine::Sound ramp;
    // Three different values, so the output shows which position of the sound was played.
    ramp.samples = {100, 200, 300};
    engine::Sound loud, small;
    // Two of these add up to 60000, beyond the 32767 a 16-bit sample can hold.
    flat(loud, 4, 30000);
    flat(small, 2, 10);
    // One row of the table: before gives commands to a new mixer, then frames samples are rendered
    // and compared with heard, and saturated is the expected count of clipped samples.
    struct Case {
        const char* what;
        std::function<void(engine::Mixer&)> before;
        int frames;
        std::vector<int16_t> heard;
        uint64_t saturated;
    };
    const Case cases[] = {
        {"a looping track starts again at its end",
         [&](engine::Mixer& m) { m.playMusic(ramp, true); },
         7,
         {100, 200, 300, 100, 200, 300, 100},
         0},
        {"a track that does not loop ends in silence",
         [&](engine::Mixer& m) { m.playMusic(ramp, false); },
         5,
         {100, 200, 300, 0, 0},
         0},
        {"half the volume is half the sample",
         [&](engine::Mixer& m) {
             m.setMusicVolume(0.5f);
             m.playMusic(ramp, false);
         },
         3,
         {50, 100, 150},
         0},
        {"volume 0 runs the track on unheard",
         [&](engine::Mixer& m) {
             m.playMusic(ramp, true);
             // The two skipped samples move the track on although they are silent, so the next are
             // the third, 300, and then the first again, 100.
             m.setMusicVolume(0);
             int16_t skip[2];
             m.render(skip, 2);
             m.setMusicVolume(1);
         },
         2,
         {300, 100},
         0},
        {"effects add to the music, each at its gain",
         [&](engine::Mixer& m) {
             // First sample 100 + 10 + 5 = 115. By the third the one-shot effect is over, leaving
             // 300 + 5, and by the fourth only the looping effect at half gain is left.
             m.playMusic(ramp, false);
             m.playEffect(1, small, false, 1);
             m.playEffect(2, small, true, 0.5f);
         },
         4,
         {115, 215, 305, 5},
         0},
        {"the sum saturates and is counted, never wraps",
         [&](engine::Mixer& m) {
             // The first sum is 30000 + 30000 + 100 = 60100, held at 32767. The fourth sample
             // clips without the music too, and the fifth is silent and not counted.
             m.playEffect(1, loud, false, 1);
             m.playEffect(2, loud, false, 1);
             m.playMusic(ramp, false);
         },
         5,
         {32767, 32767, 32767, 32767, 0},
         4},
        {"stopping one effect leaves the others",
         [&](engine::Mixer& m) {
             m.playEffect(1, small, true, 1);
             m.playEffect(2, ramp, false, 1);
             // Stopped before anything was rendered, so effect 1 is never heard.
             m.stopEffect(1);
         },
         3,
         {100, 200, 300},
         0},
        {"stopping all effects leaves the music",
         [&](engine::Mixer& m) {
             m.playMusic(small, true);
             m.playEffect(1, ramp, true, 1);
             m.playEffect(2, ramp, true, 1);
             m.stopAllEffects();
         },
         2,
         {10, 10},
         0},
        {"a new track replaces the old from its start",
         [&](engine::Mixer& m) {
             m.playMusic(small, true);
             // Both commands wait for the same render, and the later track wins without mixing in
             // the earlier one.
             m.playMusic(ramp, false);
         },
         2,
         {100, 200},
         0},
        {"a 17th effect stops the one started longest ago",
         [&](engine::Mixer& m) {
             m.playEffect(1, ramp, true, 1);
             // Effects 2 to 17 are the 16 that may sound together: 16 x 10 = 160. Had the first
             // one stayed, its 100 would be in the first sample.
             for (unsigned id = 2; id <= 17; ++id) m.playEffect(id, small, true, 1);
         },
         2,
         {160, 160},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The mixer lives in its own block so that it is destroyed before the holds are
            // checked. The sounds are shared by all cases, so a hold left behind shows up in the
            // case that caused it.
            engine::Mixer mixer;
            c.before(mixer);
            EXPECT_EQ(pull(mixer, c.frames), c.heard);
            EXPECT_EQ(mixer.saturatedSamples(), c.saturated);
        }
        // Whatever was queued or sounding, nothing holds a sound once the mixer is gone.
        for (const engine::Sound* s : {&ramp, &loud, &small}) EXPECT_EQ(s->holds.load(), 0);
    }
}

TEST(Mixer, HoldsASoundFromTheCommandToTheEndOfItsVoice) {
    // Declared before the mixer and so destroyed after it; the mixer refers to the sound and does
    // not copy it.
    engine::Sound s;
    flat(s, 3, 5);
    engine::Mixer mixer;
    mixer.playEffect(1, s, false, 1);
    // The hold is taken by the play command itself, not by the first render, so a queued sound is
    // already protected.
    EXPECT_EQ(s.holds.load(), 1);  // queued: nothing has rendered yet
    pull(mixer, 2);
    EXPECT_EQ(s.holds.load(), 1);  // sounding
    pull(mixer, 1);
    EXPECT_EQ(s.holds.load(), 0);  // its last sample was rendered
    // Start and stop are both queued before a render; the hold must be given back even though the
    // track never sounded.
    mixer.playMusic(s, true);
    mixer.stopMusic();
    pull(mixer, 1);
    EXPECT_EQ(s.holds.load(), 0);
}

}  // namespace

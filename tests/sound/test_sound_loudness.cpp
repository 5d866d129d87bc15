// The loudness meter against signals of known loudness, and every generated
// sound, decoded as the game plays it, against its kind's target and ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "sound_files.h"
#include "tools/loudness.h"
#include "tools/sound.h"

namespace {

using namespace contentgen;
using soundfiles::kRate;

// Faded in and out over 10 ms, so its ends ring no wider than the tone.
std::vector<float> sine(double hz, double amplitude, double seconds, double phase = 0,
                        double fadeSeconds = 0.01) {
    std::vector<float> s(size_t(seconds * kRate));
    const double fade = std::max(1.0, fadeSeconds * kRate);
    for (size_t i = 0; i < s.size(); ++i) {
        double edge = std::min(1.0, std::min(double(i), double(s.size() - 1 - i)) / fade);
        s[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / kRate + phase) * edge);
    }
    return s;
}

TEST(LoudnessMeter, MeasuresSinesGatesSilenceAndFindsPeaksBetweenSamples) {
    // A 1 kHz sine at full scale is -3.01 LUFS; the K-weighting lifts 4 kHz.
    EXPECT_NEAR(integratedLoudness(sine(1000, 1.0, 2), kRate), -3.01, 0.1);
    EXPECT_NEAR(integratedLoudness(sine(1000, 0.1, 2), kRate), -23.01, 0.1);
    EXPECT_GT(integratedLoudness(sine(4000, 0.1, 2), kRate), -23.01 + 2.5);
    // Silence in the middle of a clip is gated out instead of lowering its loudness.
    // (Ungated, these 12 s would measure -26 LUFS.)
    std::vector<float> gap = sine(1000, 0.1, 3);
    gap.resize(gap.size() * 3, 0.0f);
    std::vector<float> tail = sine(1000, 0.1, 3);
    gap.insert(gap.end(), tail.begin(), tail.end());
    EXPECT_NEAR(integratedLoudness(gap, kRate), -23.01, 0.5);
    EXPECT_TRUE(std::isinf(integratedLoudness(std::vector<float>(kRate, 0.0f), kRate)));
    // Short clips: RMS over the frames above -50 dBFS.
    std::vector<float> blip = sine(1000, 0.5, 2200.0 / kRate, 0, 0);  // whole 10 ms frames
    blip.resize(size_t(0.3 * kRate), 0.0f);
    EXPECT_NEAR(activeRms(blip, kRate), toDb(0.5) - 3.01, 0.1);
    EXPECT_NEAR(clipLoudness(blip, kRate), activeRms(blip, kRate), 1e-9);
    // A quarter-rate sine sampled 45 degrees off its crest: samples at 0.707, peak 1.
    std::vector<float> offCrest = sine(kRate / 4.0, 1.0, 0.1, M_PI / 4);
    EXPECT_NEAR(*std::max_element(offCrest.begin(), offCrest.end()), 0.7071, 0.001);
    EXPECT_NEAR(truePeak(offCrest), 1.0, 0.02);
}

TEST(Levelling, BringsAClipToItsTargetUnderItsCeiling) {
    // A spiky clip: quiet tone with loud clicks that the limiter must hold down.
    std::vector<float> s = sine(500, 0.05, 1.5);
    for (size_t i = 0; i < s.size(); i += kRate / 4) s[i] = 0.9f;
    level(s, SoundKind::Voice);
    const Loudness& voice = loudnessOf(SoundKind::Voice);
    EXPECT_NEAR(integratedLoudness(s, kRate), voice.target, 0.5);
    EXPECT_LE(truePeak(s), fromDb(voice.ceiling));
}

// The pitch period in the clip's middle: the first lag between 2 and 20 ms at
// which the clip repeats nearly as well as at its best (its multiples repeat as
// well as it does).
int repeatLag(const std::vector<float>& s) {
    const size_t from = s.size() / 3, length = size_t(0.05 * kRate);
    std::vector<double> r(size_t(kRate / 50) + 1, 0.0);
    for (int lag = kRate / 500; lag <= kRate / 50; ++lag)
        for (size_t i = from; i < from + length; ++i)
            r[size_t(lag)] += double(s[i]) * s[i + size_t(lag)];
    double top = *std::max_element(r.begin(), r.end());
    for (int lag = kRate / 500; lag <= kRate / 50; ++lag)
        if (r[size_t(lag)] >= 0.9 * top) return lag;
    return 0;
}

TEST(Levelling, RaisingAVoicesPitchKeepsItsLengthAndItsResonance) {
    // A buzz at 150 Hz through a resonance at 900 Hz: a vowel, roughly.
    std::vector<float> vowel(size_t(kRate), 0.0f);
    double y1 = 0, y2 = 0;
    const double r = 0.97, c = 2 * r * std::cos(2 * M_PI * 900 / kRate);
    for (size_t i = 0; i < vowel.size(); ++i) {
        double pulse = i % size_t(kRate / 150.0) == 0 ? 1.0 : 0.0;
        double y = pulse + c * y1 - r * r * y2;
        y2 = y1, y1 = y;
        vowel[i] = float(0.05 * y);
    }
    std::vector<float> raised = vowel;
    raisePitch(raised, 12);
    EXPECT_EQ(raised.size(), vowel.size());
    EXPECT_NEAR(repeatLag(vowel), kRate / 150.0, 1.5);
    EXPECT_NEAR(repeatLag(raised), kRate / 300.0, 1.5);
    // The resonance stays at 900 Hz: the raised clip still rings at it.
    auto energyAt = [](const std::vector<float>& s, double hz) {
        double re = 0, im = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            re += s[i] * std::cos(2 * M_PI * hz * double(i) / kRate);
            im += s[i] * std::sin(2 * M_PI * hz * double(i) / kRate);
        }
        return re * re + im * im;
    };
    EXPECT_GT(energyAt(raised, 900), 5 * energyAt(raised, 2400));
}

TEST(GeneratedSounds, EachKindMeetsItsLoudnessAndNoFileOrMixReachesFullScale) {
    soundfiles::Decoder decoder;
    const auto recipes = soundfiles::recipes();
    const std::map<std::string, SoundKind> kinds = {
        {"voice", SoundKind::Voice}, {"effect", SoundKind::Effect}, {"music", SoundKind::Music}};
    std::map<SoundKind, std::vector<double>> peaks;  // per kind, largest first
    size_t checked = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::string(MP_CONTENT_DIR))) {
        std::string ext = entry.path().extension().string();
        if (ext != ".mp3" && ext != ".wav") continue;
        std::string path = std::filesystem::relative(entry.path(), MP_CONTENT_DIR).generic_string();
        std::vector<float> s = decoder.decode(entry.path().string());
        ASSERT_FALSE(s.empty()) << path;
        double peak = truePeak(s);
        EXPECT_LE(toDb(peak), -1.0) << path << ": true peak";
        auto recipe = recipes.find(path);
        if (recipe == recipes.end()) continue;  // a plain tone
        const Loudness& target = loudnessOf(kinds.at(recipe->second.kind));
        EXPECT_NEAR(clipLoudness(s, kRate), target.target, 1.5)
            << path << " (" << target.name << ", "
            << (double(s.size()) >= kIntegratedMinSeconds * kRate ? "LUFS" : "dB RMS") << ")";
        EXPECT_LE(toDb(peak), target.ceiling + 0.05)
            << path << ": true peak over the " << target.name << "s' ceiling";
        peaks[target.kind].push_back(peak);
        ++checked;
    }
    EXPECT_GT(checked, 150u);
    for (auto& [kind, list] : peaks) std::sort(list.rbegin(), list.rend());
    ASSERT_EQ(peaks[SoundKind::Music].size(), 1u);
    ASSERT_GE(peaks[SoundKind::Effect].size(), 2u);
    ASSERT_FALSE(peaks[SoundKind::Voice].empty());
    // Speech first: the voices at least 12 dB over the music.
    EXPECT_GE(loudnessOf(SoundKind::Voice).target - loudnessOf(SoundKind::Music).target, 12);
    EXPECT_LT(loudnessOf(SoundKind::Effect).target, loudnessOf(SoundKind::Voice).target);
    // The loudest the engine can be asked to mix: the music, the loudest voice
    // and the two loudest effects, each at its peak in the same instant.
    double worst = peaks[SoundKind::Music][0] + peaks[SoundKind::Voice][0] +
                   peaks[SoundKind::Effect][0] + peaks[SoundKind::Effect][1];
    std::printf("loudest peaks: voice %.2f, effect %.2f, music %.2f dBFS\n",
                toDb(peaks[SoundKind::Voice][0]), toDb(peaks[SoundKind::Effect][0]),
                toDb(peaks[SoundKind::Music][0]));
    EXPECT_LT(worst, 1.0) << "music + voice + two effects peak at " << toDb(worst) << " dBFS";
}

TEST(GeneratedSounds, EveryRubHasASoundOfItsOwnAndNoRecipeIsIgnored) {
    // The rubs of the kitchen and the spa once shared one file.
    const char* const rubs[] = {"sounds/dust-clean.mp3",
                                "sounds/ears-clean-dust.mp3",
                                "sounds/fridagerub.mp3",
                                "sounds/mask-rub.mp3",
                                "sounds/spongerub.mp3",
                                "sounds/towelrub.mp3",
                                "sounds/while-cleaning-frisge.mp3",
                                "sounds/water-cleanrub.mp3"};
    std::set<std::string> distinct;
    for (const char* rub : rubs) {
        std::ifstream in(soundfiles::contentPath(rub), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_GT(bytes.str().size(), 1000u) << rub;
        EXPECT_TRUE(distinct.insert(bytes.str()).second) << rub << " sounds like another rub";
    }
    // Two files are the same only when their recipes are.
    std::map<std::string, std::string> byBytes;  // file bytes -> the first path
    const auto recipes = soundfiles::recipes();
    for (const auto& [path, recipe] : recipes) {
        std::ifstream in(soundfiles::contentPath(path), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        auto [it, added] = byBytes.emplace(bytes.str(), path);
        if (added) continue;
        EXPECT_EQ(recipes.at(it->second).text, recipe.text)
            << path << " is the same file as " << it->second;
    }
}

}  // namespace

// Generated sounds as 16-bit PCM WAV, and MP3 clips encoded from them with the
// `lame` program: voices spoken by `espeak-ng`, effects and the music made by a
// small synthesiser of our own, and plain tones for sounds without a recipe.
#pragma once

#include <string>
#include <vector>

namespace contentgen {

inline constexpr int kSampleRate = 22050;

struct SoundDescription {
    double seconds = 0.3;
    double pitch = 440;  // Hz
};

// A pitch in 220 .. 880 Hz on the semitone scale, derived from the name.
double pitchFromName(const std::string& name);
// Mono 16-bit WAV bytes of the tone (clips longer than a second play a little arpeggio).
std::string makeWav(const SoundDescription& description);

// Mono 16-bit WAV bytes of samples in -1 .. 1.
std::string wavFromSamples(const std::vector<float>& samples);
// Samples of a mono 16-bit WAV; false when it is not one.
bool samplesFromWav(const std::string& wav, std::vector<float>* samples, int* rate);

// An effect by name ("pop", "pour", "engine" ...; see tools/README.md) lasting
// `seconds`, around `pitch` Hz where the effect has a pitch. False on an unknown name.
bool synthEffect(const std::string& name, double seconds, double pitch, std::vector<float>* out);
// The looping background tune: melody, bass and a soft beat, `bars` bars long,
// with every note's tail wrapped to the start so the loop has no seam.
std::vector<float> synthMusic(int bars, double bpm);

// Speaks each text with espeak-ng (several at a time, never through a shell)
// into `wavs`. False when any failed; the message names the first failure.
bool speak(const std::vector<std::string>& texts, std::vector<std::string>* wavs,
           std::string* error);

struct Mp3Job {
    std::string wav;  // input
    std::string mp3;  // output, filled by encodeMp3
    bool ok = false;
};
// Encodes every job with `lame` (several at a time, never through a shell).
// False when any encode failed; the message names the first failure.
bool encodeMp3(std::vector<Mp3Job>& jobs, std::string* error);

}  // namespace contentgen

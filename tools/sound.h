// Generated sounds: short tones as 16-bit PCM WAV, and MP3 clips encoded from
// them with the `lame` program.
#pragma once

#include <string>
#include <vector>

namespace contentgen {

inline constexpr int kSampleRate = 22050;

struct SoundSpec {
    double seconds = 0.3;
    double pitch = 440;  // Hz
};

// A pitch in 220 .. 880 Hz on the semitone scale, derived from the name.
double pitchFromName(const std::string& name);
// Mono 16-bit WAV bytes of the tone (clips longer than a second play a little arpeggio).
std::string makeWav(const SoundSpec& spec);

struct Mp3Job {
    std::string wav;  // input
    std::string mp3;  // output, filled by encodeMp3
    bool ok = false;
};
// Encodes every job with `lame` (several at a time, never through a shell).
// False when any encode failed; the message names the first failure.
bool encodeMp3(std::vector<Mp3Job>& jobs, std::string* error);

}  // namespace contentgen

// Generated sounds as 16-bit PCM WAV, and MP3 clips encoded from them with the
// `lame` program: voices spoken by Festival's `text2wave`, effects and the music
// made by a small synthesiser of our own, and plain tones for sounds without a
// recipe. Every voice, effect and the music is levelled to its kind's loudness.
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

// What each kind of sound is levelled to. Voices are the loudest, effects a few
// dB under them and the music well under both; the peak ceilings leave room for
// the music, a voice and two effects sounding at once without reaching full
// scale.
enum class SoundKind { Voice, Effect, Music };
struct Loudness {
    SoundKind kind;
    const char* name;
    double target;   // LUFS (dB RMS for clips under 0.4 s)
    double ceiling;  // highest true peak of the file as decoded, dBFS
};
const Loudness& loudnessOf(SoundKind kind);
const std::vector<Loudness>& loudnessTable();

// How far under its ceiling a clip's true peak is held at first: the MP3
// encoder's rounding lifts some peaks of the decoded file (encodeMp3 levels a
// clip again with more room when it needs it).
inline constexpr double kEncoderMargin = 1.0;  // dB

// Brings the clip to its kind's target and holds its true peak `margin` dB
// under the ceiling with a smooth look-ahead limiter; a looping clip (the
// music) is limited as a circle, so its seam stays as it was.
void level(std::vector<float>& samples, SoundKind kind, bool loops = false,
           double margin = kEncoderMargin);

// Raises the pitch of a voice by `semitones`, keeping its length and formants.
void raisePitch(std::vector<float>& samples, double semitones);

// One spoken line and its pace (1 = the voice's own speed, less is slower).
struct VoiceLine {
    std::string text;
    double pace = 1;
};
// The pace of a line whose recipe sets none: calm, a little slower than the
// voice's own.
inline constexpr double kVoicePace = 0.9;

// Speaks each line with the generator's voice (several at a time, never through
// a shell) into `wavs`, mono 16-bit at the generator's rate. False when any
// failed; the message names the first failure, or the missing program.
bool speak(const std::vector<VoiceLine>& lines, std::vector<std::string>* wavs, std::string* error);

struct Mp3Job {
    std::string wav;  // input
    std::string mp3;  // output, filled by encodeMp3
    bool ok = false;
    // A clip levelled to its kind: its decoded true peak is checked against the
    // kind's ceiling, and `wav` levelled again and re-encoded when it passes it.
    bool levelled = false;
    SoundKind kind = SoundKind::Effect;
    bool loops = false;
    double margin = kEncoderMargin;
};
// Encodes every job with `lame` (several at a time, never through a shell).
// False when any encode failed; the message names the first failure.
bool encodeMp3(std::vector<Mp3Job>& jobs, std::string* error);

}  // namespace contentgen

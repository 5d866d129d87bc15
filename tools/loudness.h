// Loudness and peak measures of mono clips, used by the generator to level
// every sound and by the tests to check the decoded files.
#pragma once

#include <vector>

namespace contentgen {

// Clips at least this long are measured as integrated loudness, shorter ones
// as the RMS of their frames that are not near silence.
inline constexpr double kIntegratedMinSeconds = 0.4;

// Integrated loudness in LUFS (K-weighted, 400 ms blocks with 75 % overlap,
// gated at -70 LUFS and 10 LU under the ungated mean); -inf when all is gated.
double integratedLoudness(const std::vector<float>& samples, int rate);
// The RMS in dBFS of the 10 ms frames whose own level is above -50 dBFS.
double activeRms(const std::vector<float>& samples, int rate);
// The clip's loudness by the rule above: LUFS, or dB RMS for short clips.
double clipLoudness(const std::vector<float>& samples, int rate);
// The largest absolute sample value after 4x oversampling (linear, 1 = full scale).
double truePeak(const std::vector<float>& samples);
// For each sample, the largest absolute value of the oversampled signal from
// that sample to the next (`loops`: the clip's end runs on into its start).
std::vector<float> peakEnvelope(const std::vector<float>& samples, bool loops);

double toDb(double linear);
double fromDb(double db);

}  // namespace contentgen

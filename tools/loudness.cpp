#include "loudness.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace contentgen {
namespace {

struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double step(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages (a high shelf for the head's effect, then a
// high-pass), designed for the clip's own rate from their analogue prototypes.
std::vector<double> kWeighted(const std::vector<float>& samples, int rate) {
    double k = std::tan(M_PI * 1681.974450955533 / rate);
    double q = 0.7071752369554196;
    double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1 + k / q + k * k;
    Biquad shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0,
                 (vh - vb * k / q + k * k) / a0, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    k = std::tan(M_PI * 38.13547087602444 / rate);
    q = 0.5003270373238773;
    a0 = 1 + k / q + k * k;
    Biquad highPass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
    std::vector<double> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = highPass.step(shelf.step(samples[i]));
    return out;
}

}  // namespace

double toDb(double linear) {
    return linear > 0 ? 20 * std::log10(linear) : -std::numeric_limits<double>::infinity();
}
double fromDb(double db) {
    return std::pow(10.0, db / 20);
}

double integratedLoudness(const std::vector<float>& samples, int rate) {
    std::vector<double> w = kWeighted(samples, rate);
    size_t block = size_t(0.4 * rate), hop = block / 4;
    std::vector<double> powers;
    for (size_t start = 0; start + block <= w.size(); start += hop) {
        double sum = 0;
        for (size_t i = start; i < start + block; ++i) sum += w[i] * w[i];
        powers.push_back(sum / double(block));
    }
    auto lufs = [](double power) { return -0.691 + 10 * std::log10(power); };
    auto gatedMean = [&](double gate) {
        double sum = 0;
        size_t n = 0;
        for (double p : powers)
            if (p > 0 && lufs(p) > gate) sum += p, ++n;
        return n ? sum / double(n) : 0.0;
    };
    double absolute = gatedMean(-70);
    if (absolute <= 0) return -std::numeric_limits<double>::infinity();
    double relative = gatedMean(lufs(absolute) - 10);
    return relative > 0 ? lufs(relative) : -std::numeric_limits<double>::infinity();
}

double activeRms(const std::vector<float>& samples, int rate) {
    size_t frame = std::max<size_t>(1, size_t(rate / 100));
    double sum = 0;
    size_t n = 0;
    const double floor = std::pow(10.0, -50.0 / 10);  // -50 dBFS as a mean square
    for (size_t start = 0; start < samples.size(); start += frame) {
        size_t end = std::min(samples.size(), start + frame);
        double frameSum = 0;
        for (size_t i = start; i < end; ++i) frameSum += double(samples[i]) * samples[i];
        if (frameSum / double(end - start) > floor) sum += frameSum, n += end - start;
    }
    return n ? 10 * std::log10(sum / double(n)) : -std::numeric_limits<double>::infinity();
}

double clipLoudness(const std::vector<float>& samples, int rate) {
    return double(samples.size()) >= kIntegratedMinSeconds * rate
               ? integratedLoudness(samples, rate)
               : activeRms(samples, rate);
}

std::vector<float> peakEnvelope(const std::vector<float>& samples, bool loops) {
    // Hann-windowed sinc interpolation at the three points between samples.
    constexpr int kHalf = 12, kPhases = 4;
    double taps[kPhases][2 * kHalf];
    for (int p = 1; p < kPhases; ++p)
        for (int j = 0; j < 2 * kHalf; ++j) {
            double x = double(j - kHalf + 1) - double(p) / kPhases;  // sample offset
            double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalf);
            taps[p][j] = std::sin(M_PI * x) / (M_PI * x) * window;
        }
    long n = long(samples.size());
    std::vector<float> out(samples.size());
    for (long i = 0; i < n; ++i) {
        double top = std::fabs(samples[size_t(i)]);
        for (int p = 1; p < kPhases; ++p) {
            double v = 0;
            for (int j = 0; j < 2 * kHalf; ++j) {
                long k = i + j - kHalf + 1;
                if (loops) k = (k % n + n) % n;
                if (k >= 0 && k < n) v += samples[size_t(k)] * taps[p][j];
            }
            top = std::max(top, std::fabs(v));
        }
        out[size_t(i)] = float(top);
    }
    return out;
}

double truePeak(const std::vector<float>& samples) {
    std::vector<float> envelope = peakEnvelope(samples, false);
    return envelope.empty() ? 0 : *std::max_element(envelope.begin(), envelope.end());
}

}  // namespace contentgen

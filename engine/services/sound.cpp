/*
 * Turns the bytes of an MP3 into mono samples at the mix rate. All input is handed to mpg123
 * before the first read, then decoded chunk by chunk, with two channels averaged into one as each
 * chunk arrives. Resampling comes last, in one pass over the whole sound.
 */
#include "engine/services/sound.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace engine {

namespace {

void startDecoderOnce() {
    // Needed by the library's older versions, harmless in the newer ones.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// Runs on every way out of decodeSound once the handle exists, so early returns need no cleanup.
struct HandleCloser {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};

// Mono at `rate` to mono at the mix rate, by linear interpolation.
std::vector<int16_t> resample(const std::vector<int16_t>& in, long rate) {
    if (rate == kMixRate || in.empty()) return in;
    // Rounds up so that a last partial sample is kept: 3 samples at 44100 make 2, not 1.
    const size_t count =
        size_t((uint64_t(in.size()) * kMixRate + uint64_t(rate) - 1) / uint64_t(rate));
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        // Fixed point (16 fraction bits) keeps every processor's result the same.
        const uint64_t pos = (uint64_t(i) * uint64_t(rate) << 16) / kMixRate;
        // For rate 11025 and i = 3, pos is 1.5 in fixed point: k is 1 and frac 32768, halfway
        // between in[1] and in[2].
        const size_t k = size_t(pos >> 16);
        // Signed and 64-bit, as b - a may be negative and its product with frac can exceed 32
        // bits.
        const int64_t frac = int64_t(pos & 0xffff);
        const int64_t a = in[std::min(k, in.size() - 1)];
        // Near the end k + 1 can pass the last sample, which is then repeated.
        const int64_t b = in[std::min(k + 1, in.size() - 1)];
        out[i] = int16_t(a + (((b - a) * frac) >> 16));
    }
    return out;
}

}  // namespace

std::unique_ptr<Sound> decodeSound(std::string_view bytes) {
    startDecoderOnce();
    int error = MPG123_OK;
    std::unique_ptr<mpg123_handle, HandleCloser> h(mpg123_new(nullptr, &error));
    if (!h) return nullptr;
    mpg123_param(h.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // 16-bit output at the file's own rate and channels; the rest is done here.
    mpg123_format_none(h.get());
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(h.get(), rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (mpg123_open_feed(h.get()) != MPG123_OK) return nullptr;
    if (mpg123_feed(h.get(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) !=
        MPG123_OK)
        return nullptr;

    std::vector<int16_t> mono;
    long rate = 0;
    int channels = 0, encoding = 0;
    unsigned char buffer[16384];
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(h.get(), buffer, sizeof buffer, &done);
        if (result == MPG123_NEW_FORMAT) {
            mpg123_getformat(h.get(), &rate, &channels, &encoding);
            if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2) return nullptr;
        }
        // Still 0 until the first format report, so this also guards the division.
        if (channels > 0) {
            const size_t frames = done / (sizeof(int16_t) * size_t(channels));
            for (size_t f = 0; f < frames; ++f) {
                int16_t s[2] = {0, 0};
                std::memcpy(s, buffer + f * sizeof(int16_t) * size_t(channels),
                            sizeof(int16_t) * size_t(channels));
                // Summed as int: 30000 + 20000 would not fit in 16 bits, but the average, 25000,
                // does.
                mono.push_back(channels == 1 ? s[0] : int16_t((int(s[0]) + int(s[1])) / 2));
            }
        }
        if (result == MPG123_NEED_MORE || result == MPG123_DONE) break;  // all fed is decoded
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) return nullptr;
    }
    if (rate <= 0 || mono.empty()) return nullptr;
    auto sound = std::make_unique<Sound>();
    sound->samples = resample(mono, rate);
    return sound;
}

}  // namespace engine

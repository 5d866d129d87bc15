// A decoded sound as the mixer plays it: 16-bit mono samples at the mix rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

// Every platform pulls the mix at this rate, the content's own.
constexpr int kMixRate = 22050;

struct Sound {
    std::vector<int16_t> samples;
    // Voices that read `samples`, queued or sounding. Raised by the game's
    // thread when it hands the sound to the mixer, lowered by the thread that
    // renders when the voice ends; the sound may be freed only at 0.
    mutable std::atomic<int> holds{0};

    size_t bytes() const { return samples.size() * sizeof(int16_t); }
};

// Decodes an MP3 file's bytes to the mix format (channels averaged, other
// rates resampled). Null when the bytes hold no decodable audio.
std::unique_ptr<Sound> decodeSound(std::string_view bytes);

}  // namespace engine

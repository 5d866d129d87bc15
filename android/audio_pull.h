// The game's mix as the app's audio thread pulls it (MellowpineLib.renderAudio),
// the one path into the game from a thread other than the GL thread. Silence
// until the game's first step, while paused, after the game has ended and after
// stop. Lives as long as the process, so a pull during stop finds it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace engine {
class Mixer;
}

class AudioPull {
public:
    // The GL thread. attach(nullptr) returns once no pull reads the old mixer.
    void attach(engine::Mixer* mixer);
    void setAudible(bool audible) { audible_.store(audible, std::memory_order_release); }

    // Any one thread at a time (the app's audio thread): the next `frames`
    // samples, at engine::kMixRate. Allocates nothing.
    void render(int16_t* out, int frames);

private:
    // Taken by every pull for its length and by the GL thread only to attach
    // or detach the mixer, at the start and end of a game: never in a frame.
    std::mutex mutex_;
    engine::Mixer* mixer_ = nullptr;
    std::atomic<bool> audible_{false};
};

AudioPull& audioPull();

// The mix of one music track and up to 16 effects into 16-bit mono PCM at
// kMixRate, pulled by the platform (an audio callback, the app's audio thread,
// or the headless host frame by frame).
//
// Two threads: the game's thread sends commands (play, stop, volume), one
// other thread at a time renders. Commands are handed over under one short
// lock, never held while decoding or mixing; they take effect at the start of
// the next render. Rendering allocates nothing and frees nothing: a sound a
// voice plays is held (Sound::holds) until the voice ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/services/sound.h"

namespace engine {

class Mixer {
public:
    static constexpr int kMaxEffects = 16;

    Mixer();
    ~Mixer();  // as clear()
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // The game's thread. A new track replaces the old one from its start.
    void playMusic(const Sound& sound, bool loop);
    void stopMusic();
    void setMusicVolume(float volume);  // 0..1, also while stopped
    // A 17th effect stops the one started longest ago. `gain` 0..1.
    void playEffect(unsigned id, const Sound& sound, bool loop, float gain);
    void stopEffect(unsigned id);
    void stopAllEffects();
    // Drops every voice and queued command at once and sets the volume back
    // to 1. Only while no thread renders.
    void clear();

    // The rendering thread: the next `frames` samples of the mix.
    void render(int16_t* out, int frames);

    // Samples of the sum that were clipped to the 16-bit range, since clear().
    uint64_t saturatedSamples() const { return saturated_.load(std::memory_order_relaxed); }

private:
    enum class Op : uint8_t { PlayMusic, StopMusic, MusicVolume, PlayEffect, StopEffect, StopAll };
    struct Command {
        Op op;
        bool loop = false;
        unsigned id = 0;
        int32_t gain = 0;  // 1/65536 units
        const Sound* sound = nullptr;
    };
    struct Voice {
        const Sound* sound = nullptr;
        size_t position = 0;
        int32_t gain = 0;
        bool loop = false;
        unsigned id = 0;
        uint64_t order = 0;  // when it started, for the 17th effect
    };

    void send(const Command& command);
    void apply(const Command& command);
    static const Sound* hold(const Sound* sound);
    static void release(Voice& voice);
    static void mixVoice(Voice& voice, int32_t gain, int32_t* sum, int frames);

    std::mutex handOver_;
    std::vector<Command> inbox_;  // under handOver_
    // The rendering thread's own.
    std::vector<Command> working_;
    Voice music_;
    int32_t musicGain_ = 65536;
    Voice effects_[kMaxEffects];
    uint64_t started_ = 0;
    std::atomic<uint64_t> saturated_{0};
};

}  // namespace engine

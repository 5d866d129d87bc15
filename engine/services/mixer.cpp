/*
 * Mixes music and effects into 16-bit samples, driven by commands queued from another thread. The
 * public play, stop and volume calls go through send() into inbox_; render() swaps that queue with
 * working_, applies the commands in order, then sums the voices chunk by chunk and clamps the
 * result. A queued command and a playing voice each keep their own count in Sound::holds. The lock
 * guards the hand-over, while render() touches the voices without it, which is why clear() must
 * not overlap with it.
 */
#include "engine/services/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr int32_t kUnity = 65536;
// Commands a burst may queue before the hand-over grows (on the game's thread).
constexpr size_t kQueued = 256;
// The sum is built this many samples at a time, on the stack.
constexpr int kChunk = 256;

int32_t toGain(float volume) {
    if (!(volume > 0)) return 0;  // NaN too
    if (volume >= 1) return kUnity;
    return int32_t(std::lround(double(volume) * kUnity));
}

}  // namespace

Mixer::Mixer() {
    inbox_.reserve(kQueued);
    working_.reserve(kQueued);
}

Mixer::~Mixer() {
    clear();
}

void Mixer::send(const Command& command) {
    // Counted before the command is queued, so the sound is already held when render() drops the
    // command's hold.
    if (command.sound) command.sound->holds.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(handOver_);
    inbox_.push_back(command);
}

void Mixer::playMusic(const Sound& sound, bool loop) {
    send({Op::PlayMusic, loop, 0, 0, &sound});
}

void Mixer::stopMusic() {
    send({Op::StopMusic});
}

void Mixer::setMusicVolume(float volume) {
    send({Op::MusicVolume, false, 0, toGain(volume)});
}

void Mixer::playEffect(unsigned id, const Sound& sound, bool loop, float gain) {
    send({Op::PlayEffect, loop, id, toGain(gain), &sound});
}

void Mixer::stopEffect(unsigned id) {
    send({Op::StopEffect, false, id});
}

void Mixer::stopAllEffects() {
    send({Op::StopAll});
}

void Mixer::clear() {
    std::lock_guard<std::mutex> lock(handOver_);
    for (std::vector<Command>* queue : {&inbox_, &working_}) {
        for (const Command& c : *queue)
            if (c.sound) c.sound->holds.fetch_sub(1, std::memory_order_release);
        queue->clear();
    }
    release(music_);
    for (Voice& v : effects_) release(v);
    musicGain_ = kUnity;
    started_ = 0;
    saturated_.store(0, std::memory_order_relaxed);
}

const Sound* Mixer::hold(const Sound* sound) {
    sound->holds.fetch_add(1, std::memory_order_relaxed);
    return sound;
}

void Mixer::release(Voice& voice) {
    if (voice.sound) voice.sound->holds.fetch_sub(1, std::memory_order_release);
    voice = Voice{};
}

void Mixer::apply(const Command& c) {
    switch (c.op) {
        case Op::PlayMusic:
            // If the same track is restarted, the command's own hold still covers the sound
            // between this release and the new hold.
            release(music_);
            music_ = Voice{hold(c.sound), 0, kUnity, c.loop, 0, 0};
            break;
        case Op::StopMusic:
            release(music_);
            break;
        case Op::MusicVolume:
            musicGain_ = c.gain;
            break;
        case Op::PlayEffect: {
            Voice* slot = nullptr;
            for (Voice& v : effects_)
                if (!v.sound) {
                    slot = &v;
                    break;
                }
            if (!slot) {
                // With no slot free, the lowest order marks the oldest voice: with 1 to 16
                // playing, 1 gives way and the new voice gets 17.
                slot = &effects_[0];
                for (Voice& v : effects_)
                    if (v.order < slot->order) slot = &v;
                release(*slot);
            }
            *slot = Voice{hold(c.sound), 0, c.gain, c.loop, c.id, ++started_};
            break;
        }
        case Op::StopEffect:
            for (Voice& v : effects_)
                if (v.sound && v.id == c.id) release(v);
            break;
        case Op::StopAll:
            for (Voice& v : effects_) release(v);
            break;
    }
}

// Adds the voice's next `frames` samples at `gain` to `sum`, and ends the
// voice when its sound is over (a looping one starts again).
void Mixer::mixVoice(Voice& voice, int32_t gain, int32_t* sum, int frames) {
    const std::vector<int16_t>& s = voice.sound->samples;
    int done = 0;
    while (done < frames) {
        if (voice.position >= s.size()) {
            // The empty check stops a looping sound without samples from spinning here forever.
            if (!voice.loop || s.empty()) {
                release(voice);
                return;
            }
            voice.position = 0;
        }
        // Runs to the end of the chunk or of the sound: a 100-sample loop fills 256 as 100, 100
        // and 56.
        const int n = int(std::min<size_t>(size_t(frames - done), s.size() - voice.position));
        const int16_t* from = s.data() + voice.position;
        int32_t* to = sum + done;
        if (gain == kUnity) {
            for (int i = 0; i < n; ++i) to[i] += from[i];
        } else if (gain > 0) {
            for (int i = 0; i < n; ++i) to[i] += (int32_t(from[i]) * gain) >> 16;
        }
        // Advances at zero gain too, so muted music keeps its place in time.
        voice.position += size_t(n);
        done += n;
    }
    // A sound that ends exactly with the chunk frees its slot now instead of at the next mix.
    if (voice.position >= s.size() && !voice.loop) release(voice);
}

void Mixer::render(int16_t* out, int frames) {
    {
        std::lock_guard<std::mutex> lock(handOver_);
        working_.swap(inbox_);
    }
    for (const Command& c : working_) {
        apply(c);
        // The voice took a hold of its own; the command's ends here.
        if (c.sound) c.sound->holds.fetch_sub(1, std::memory_order_release);
    }
    working_.clear();
    uint64_t clipped = 0;
    while (frames > 0) {
        const int n = std::min(frames, kChunk);
        int32_t sum[kChunk] = {};
        if (music_.sound) mixVoice(music_, musicGain_, sum, n);
        for (Voice& v : effects_)
            if (v.sound) mixVoice(v, v.gain, sum, n);
        for (int i = 0; i < n; ++i) {
            const int32_t v = std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX);
            // Adds 1 when clamping changed the sample: a sum of 40000 goes out as 32767 and counts
            // once.
            clipped += v != sum[i];
            out[i] = int16_t(v);
        }
        out += n;
        frames -= n;
    }
    if (clipped) saturated_.fetch_add(clipped, std::memory_order_relaxed);
}

}  // namespace engine

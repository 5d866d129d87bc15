/*
 * Fills a pull from the attached mixer, or with zeros; the mutex held through render makes attach
 * wait for a pull under way.
 */
#include "android/audio_pull.h"

#include <algorithm>

#include "engine/services/mixer.h"

void AudioPull::attach(engine::Mixer* mixer) {
    std::lock_guard<std::mutex> lock(mutex_);
    mixer_ = mixer;
    // A mixer attached later stays silent until setAudible(true).
    if (!mixer) audible_.store(false, std::memory_order_release);
}

void AudioPull::render(int16_t* out, int frames) {
    if (frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Paused, the mix stands still: the music goes on where it was.
    if (!mixer_ || !audible_.load(std::memory_order_acquire)) {
        std::fill(out, out + frames, int16_t(0));
        return;
    }
    mixer_->render(out, frames);
}

AudioPull& audioPull() {
    static AudioPull pull;
    return pull;
}

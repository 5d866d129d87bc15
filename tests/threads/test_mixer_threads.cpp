// The mixer between two threads, as a platform drives it: a second thread
// renders without pause while the game's thread plays, stops and changes the
// volume, and its sound cache frees what no voice holds. Built with
// ThreadSanitizer (tests/threads/CMakeLists.txt): a data race, or a freed sound
// still read by the rendering thread, fails it.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "engine/services/mixer.h"
#include "engine/services/sound_cache.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        ++failures;
    }
}

// A small fixed generator: every run makes the same calls.
uint32_t next(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
}

}  // namespace

int main() {
    engine::Mixer mixer;
    // Room for about three of the eight sounds: most new ones free an older one.
    engine::SoundCache cache(3 * 4000 * sizeof(int16_t));
    std::atomic<bool> done{false};
    std::atomic<long> rendered{0};

    std::thread audio([&] {
        int16_t pcm[441];
        while (!done.load(std::memory_order_acquire)) {
            mixer.render(pcm, 441);
            rendered.fetch_add(1, std::memory_order_relaxed);
        }
    });

    uint32_t state = 1;
    unsigned id = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string key = "sound" + std::to_string(next(state) % 8);
        const engine::Sound* sound = nullptr;
        if (!cache.find(key, sound)) {
            auto made = std::make_unique<engine::Sound>();
            made->samples.assign(2000 + next(state) % 4000, int16_t(next(state) % 20000));
            sound = cache.add(key, std::move(made));
        }
        switch (next(state) % 8) {
            case 0:
                mixer.playMusic(*sound, next(state) % 2 == 0);
                break;
            case 1:
                mixer.setMusicVolume(float(next(state) % 3) / 2);
                break;
            case 2:
                mixer.stopEffect(id - next(state) % 4);
                break;
            case 3:
                if (next(state) % 16 == 0) mixer.stopAllEffects();
                if (next(state) % 64 == 0) mixer.stopMusic();
                break;
            default:
                mixer.playEffect(++id, *sound, next(state) % 8 == 0, 1);
                break;
        }
        // Now and then let the other thread catch up, as frames would.
        if (i % 64 == 0) std::this_thread::yield();
    }
    const long before = rendered.load();
    while (rendered.load() < before + 4) std::this_thread::yield();
    done.store(true, std::memory_order_release);
    audio.join();
    check(rendered.load() > 4, "the second thread rendered");

    mixer.clear();
    for (int k = 0; k < 8; ++k) {
        const engine::Sound* sound = nullptr;
        if (cache.find("sound" + std::to_string(k), sound) && sound)
            check(sound->holds.load() == 0, "a sound is still held after clear");
    }
    std::printf("%ld renders beside 20000 commands, %s\n", rendered.load(),
                failures ? "FAILED" : "clean");
    return failures ? 1 : 0;
}

/*
 * Plays music and effects by file name. A play call reports itself to the trace, gets the decoded
 * sound through load(), which decodes only on a cache miss, and hands it to the mixer. The mixer
 * plays sounds that the cache owns, so it has to be emptied before the cache.
 */
#include "engine/services/audio.h"

#include <algorithm>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/services/files.h"

namespace engine {

namespace {

constexpr const char* kLogUndecodable = "audio file could not be decoded: %s";
constexpr const char* kMissingIn = "audio";

void reportMusic(const char* op, const std::string& file, float volume) {
    if (!trace::enabled()) return;
    trace::report("music", {{"op", op}, {"file", file}, {"volume", double(volume)}});
}

}  // namespace

// The cache limit is in bytes: seconds kept, times samples per second, times two bytes per 16-bit
// sample.
AudioPlayer::AudioPlayer(const Files& files)
    : files_(files), sounds_(size_t(kKeptSoundSeconds * kMixRate) * sizeof(int16_t)) {}

AudioPlayer::~AudioPlayer() {
    mixer_.clear();
}

// The decoded sound of `file`, decoded on first use; null (reported as missing
// or logged as undecodable) when there is none.
const Sound* AudioPlayer::load(const std::string& file) {
    FoundFile found = files_.open(file);
    if (!found) {
        trace::missing("file", file, kMissingIn);
        return nullptr;
    }
    const Sound* sound = nullptr;
    if (!sounds_.find(found.path(), sound)) {
        std::optional<std::string> bytes = found.read();
        sound = sounds_.add(found.path(), bytes ? decodeSound(*bytes) : nullptr);
    }
    // Tested after both branches, so a null sound is logged whether it came from the cache or from
    // a failed read or decode just now.
    if (!sound) logLine(kLogUndecodable, file.c_str());
    return sound;
}

void AudioPlayer::close() {
    mixer_.clear();
    sounds_.clear();
    volume_ = 1;
    musicPlaying_ = false;
    musicFile_.clear();
    nextId_ = 1;
}

void AudioPlayer::playMusic(const std::string& file, bool loop) {
    reportMusic("play", file, volume_);
    // Set even if loading fails, so later stop and volume reports name the track last asked for.
    musicFile_ = file;
    musicPlaying_ = false;
    const Sound* sound = load(file);
    if (!sound) {
        // A failed load also silences the previous track.
        mixer_.stopMusic();
        return;
    }
    mixer_.playMusic(*sound, loop);
    musicPlaying_ = true;
}

void AudioPlayer::stopMusic() {
    reportMusic("stop", musicFile_, volume_);
    mixer_.stopMusic();
    musicPlaying_ = false;
}

void AudioPlayer::setMusicVolume(float volume) {
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    reportMusic("volume", musicFile_, volume_);
    mixer_.setMusicVolume(volume_);
}

unsigned AudioPlayer::playEffect(const std::string& file, bool loop, float /*pitch*/, float /*pan*/,
                                 float gain) {
    // Taken before loading, so ids follow call order: if the first file is missing it still uses
    // 1, and the next effect gets 2.
    unsigned id = nextId_++;
    if (trace::enabled())
        trace::report("effect", {{"file", file}, {"loop", loop}, {"id", int64_t(id)}});
    if (const Sound* sound = load(file)) mixer_.playEffect(id, *sound, loop, gain);
    return id;
}

void AudioPlayer::stopEffect(unsigned id) {
    if (trace::enabled()) trace::report("effect_stopped", {{"id", int64_t(id)}});
    mixer_.stopEffect(id);
}

void AudioPlayer::stopAllEffects() {
    if (trace::enabled()) trace::report("effects_stopped", {});
    mixer_.stopAllEffects();
}

}  // namespace engine

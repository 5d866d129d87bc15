/*
 * Turns game sound names into full paths and passes them to a replaceable backend. The player
 * itself keeps the volume, the name of the current track and the effect counter, so these stay
 * consistent when the backend is swapped or absent. Each request is traced before the file lookup,
 * so the journal shows the same call whether or not a sound comes out.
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

class SilentAudio : public AudioBackend {
public:
    bool playMusic(const std::string&, bool) override { return true; }
    void stopMusic() override {}
    void setMusicVolume(float) override {}
    bool playEffect(unsigned, const std::string&, bool, float, float, float) override {
        return true;
    }
    void stopEffect(unsigned) override {}
    void stopAllEffects() override {}
};

void reportMusic(const char* op, const std::string& file, float volume) {
    if (!trace::enabled()) return;
    trace::report("music", {{"op", op}, {"file", file}, {"volume", double(volume)}});
}

}  // namespace

std::unique_ptr<AudioBackend> makeSilentAudio() {
    return std::make_unique<SilentAudio>();
}

AudioPlayer::AudioPlayer(const Files& files) : files_(files) {}

// The full path of a sound, or empty (reported as missing, with a log line).
std::string AudioPlayer::locate(const std::string& file) const {
    std::string path = files_.fullPath(file);
    if (path.empty()) trace::missing("file", file, kMissingIn);
    return path;
}
AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old device is silenced before it is replaced, since effect ids and the track it was
    // playing mean nothing to the new one.
    if (backend_) {
        backend_->stopAllEffects();
        backend_->stopMusic();
    }
    backend_ = std::move(backend);
    // The volume lives in the player, so a new backend has to be told it here.
    if (backend_) backend_->setMusicVolume(volume_);
}

void AudioPlayer::close() {
    if (backend_) {
        backend_->stopAllEffects();
        backend_->stopMusic();
    }
    backend_.reset();
    volume_ = 1;
    musicPlaying_ = false;
    musicFile_.clear();
    // After close() the numbering starts over, so the next effect gets id 1 again.
    nextId_ = 1;
}

void AudioPlayer::playMusic(const std::string& file, bool loop) {
    reportMusic("play", file, volume_);
    musicFile_ = file;
    // Cleared before the lookup, so that both early returns leave isMusicPlaying() false.
    musicPlaying_ = false;
    std::string path = locate(file);
    if (path.empty()) return;
    // With no backend the track still counts as playing, provided the file exists.
    if (backend_ && !backend_->playMusic(path, loop)) {
        logLine(kLogUndecodable, file.c_str());
        return;
    }
    musicPlaying_ = true;
}

void AudioPlayer::stopMusic() {
    reportMusic("stop", musicFile_, volume_);
    if (backend_) backend_->stopMusic();
    musicPlaying_ = false;
}

void AudioPlayer::setMusicVolume(float volume) {
    // A volume of 1.5 is stored as 1 and -0.2 as 0; the trace and the backend see the clamped
    // value.
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    reportMusic("volume", musicFile_, volume_);
    if (backend_) backend_->setMusicVolume(volume_);
}

unsigned AudioPlayer::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                 float gain) {
    // The id is taken before the lookup, so a missing file uses one up: three calls give 1, 2 and
    // 3 even if the second file does not exist.
    unsigned id = nextId_++;
    if (trace::enabled())
        trace::report("effect", {{"file", file}, {"loop", loop}, {"id", int64_t(id)}});
    std::string path = locate(file);
    if (!path.empty() && backend_ && !backend_->playEffect(id, path, loop, pitch, pan, gain))
        logLine(kLogUndecodable, file.c_str());
    return id;
}

void AudioPlayer::stopEffect(unsigned id) {
    if (trace::enabled()) trace::report("effect_stopped", {{"id", int64_t(id)}});
    if (backend_) backend_->stopEffect(id);
}

void AudioPlayer::stopAllEffects() {
    if (trace::enabled()) trace::report("effects_stopped", {});
    if (backend_) backend_->stopAllEffects();
}

}  // namespace engine

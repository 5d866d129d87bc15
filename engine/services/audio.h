// The audio player: one looping music track and short effects.
//
// Effect ids count from 1 (never a mixer channel, so journals do not depend on
// the audio thread). A file that cannot be found or decoded is logged and still
// gets an id, without sound. Every call is a trace event (`effect`, `music` ...).
#pragma once

#include <memory>
#include <string>

namespace engine {

// The sound device, implemented by the host (SDL2_mixer on the desktop) or silent.
class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    // Full paths. Answer false when the file cannot be decoded.
    virtual bool playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void setMusicVolume(float volume) = 0;
    virtual bool playEffect(unsigned id, const std::string& path, bool loop, float pitch,
                            float pan, float gain) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
};

// A backend that plays nothing (engine tests; headless runs without a device).
std::unique_ptr<AudioBackend> makeSilentAudio();

class Files;

class AudioPlayer {
public:
    // Sounds are looked up through `files`, which must outlive the player.
    explicit AudioPlayer(const Files& files);
    ~AudioPlayer();
    void setBackend(std::unique_ptr<AudioBackend> backend);
    void close();

    // `file` is a game name ("sounds/bg.mp3"), looked up through the search folders.
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void setMusicVolume(float volume);  // 0..1
    float musicVolume() const { return volume_; }
    bool isMusicPlaying() const { return musicPlaying_; }

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned id);
    void stopAllEffects();

private:
    std::string locate(const std::string& file) const;
    const Files& files_;
    std::unique_ptr<AudioBackend> backend_;
    float volume_ = 1;
    bool musicPlaying_ = false;
    std::string musicFile_;  // the game name of the current track
    unsigned nextId_ = 1;
};

}  // namespace engine

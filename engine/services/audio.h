// The audio player: one looping music track and short effects, decoded once
// and mixed by the engine itself (Mixer); every platform pulls the mix.
//
// Effect ids count from 1 (never a mixer voice, so journals do not depend on
// the audio thread). A file that cannot be found or decoded is logged and still
// gets an id, without sound. Every call is a trace event (`effect`, `music` ...).
#pragma once

#include <string>

#include "engine/services/mixer.h"
#include "engine/services/sound_cache.h"

namespace engine {

class Files;

class AudioPlayer {
public:
    // Decoded sounds are kept up to this much sound: a level's effects stay
    // decoded, and those of the levels played before make room.
    static constexpr double kKeptSoundSeconds = 60;

    // Sounds are looked up through `files`, which must outlive the player.
    explicit AudioPlayer(const Files& files);
    ~AudioPlayer();
    // Stops every sound and frees them all; only while no platform pulls the mix.
    void close();

    // `file` is a game name ("sounds/bg.mp3"), looked up through the search folders.
    void playMusic(const std::string& file, bool loop);
    void stopMusic();
    void setMusicVolume(float volume);  // 0..1
    float musicVolume() const { return volume_; }
    bool isMusicPlaying() const { return musicPlaying_; }

    // `pitch` and `pan` are taken and not heard: the mix is mono, at one speed.
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned id);
    void stopAllEffects();

    // What the platform pulls (Mixer::render), from its own thread.
    Mixer& mixer() { return mixer_; }
    const SoundCache& sounds() const { return sounds_; }

private:
    const Sound* load(const std::string& file);
    const Files& files_;
    SoundCache sounds_;
    Mixer mixer_;  // after sounds_: gone first, letting go of what it holds
    float volume_ = 1;
    bool musicPlaying_ = false;
    std::string musicFile_;  // the game name of the current track
    unsigned nextId_ = 1;
};

}  // namespace engine

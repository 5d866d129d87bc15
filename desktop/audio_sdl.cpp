#include "desktop/audio_sdl.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "desktop/quiet_stderr.h"
#include "desktop/sound_cache.h"
#include "engine/base/log.h"
#include "engine/services/files.h"

namespace {

constexpr int kChannels = 32;
// Decoded effects are kept up to this much sound at the device's format (about
// 10 MB at 44.1 kHz stereo, 2.6 MB headless): a level's effects stay decoded,
// and those of the levels played before make room.
constexpr double kKeptSoundSeconds = 60;
constexpr const char* kLogNoDevice = "audio device unavailable: %s";

class SdlAudio : public engine::AudioBackend {
public:
    SdlAudio(bool audible, const engine::Files* files)
        : audible_(audible),
          files_(files),
          chunks_(0, [](Mix_Chunk* chunk) { Mix_FreeChunk(chunk); }) {}

    bool open() {
        // Decode-only runs take the dummy driver whatever SDL_AUDIODRIVER says,
        // so the fallback after a failed device can't fail the same way again.
        if (audible_)
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        else
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (!openDevice()) {
            engine::logLine(kLogNoDevice, SDL_GetError());
            return false;
        }
        Mix_AllocateChannels(kChannels);
        owners_.assign(kChannels, 0);
        int frequency = 0, channels = 0;
        Uint16 format = 0;
        if (Mix_QuerySpec(&frequency, &format, &channels) != 0) {
            const double perSecond = double(frequency) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
            chunks_.setBudget(size_t(perSecond * kKeptSoundSeconds));
        }
        return true;
    }

    ~SdlAudio() override {
        if (mixerOpen_) {
            Mix_HaltChannel(-1);
            Mix_HaltMusic();
            chunks_.clear();
            for (auto& [path, music] : music_) Mix_FreeMusic(music.music);
            Mix_CloseAudio();
        }
        Mix_Quit();
        if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool playMusic(const std::string& path, bool loop) override {
        Mix_Music* music = loadMusic(path);
        if (!music) return false;
        if (audible_) Mix_PlayMusic(music, loop ? -1 : 1);
        return true;
    }
    void stopMusic() override {
        if (audible_) Mix_HaltMusic();
    }
    void setMusicVolume(float volume) override {
        Mix_VolumeMusic(int(std::lround(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    }

    bool playEffect(unsigned id, const std::string& path, bool loop, float /*pitch*/, float pan,
                    float gain) override {
        Mix_Chunk* chunk = loadChunk(path);
        if (!chunk) return false;
        if (!audible_) return true;
        int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (channel < 0 || channel >= kChannels) return true;  // all channels busy: not heard
        owners_[size_t(channel)] = id;
        Mix_Volume(channel, int(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
        float p = std::clamp(pan, -1.0f, 1.0f);
        Mix_SetPanning(channel, Uint8(std::lround(255 * std::min(1.0f, 1 - p))),
                       Uint8(std::lround(255 * std::min(1.0f, 1 + p))));
        return true;
    }
    void stopEffect(unsigned id) override {
        for (size_t c = 0; c < owners_.size(); ++c)
            if (owners_[c] == id) {
                if (audible_) Mix_HaltChannel(int(c));
                owners_[c] = 0;
            }
    }
    void stopAllEffects() override {
        if (audible_) Mix_HaltChannel(-1);
        std::fill(owners_.begin(), owners_.end(), 0u);
    }

private:
    // Without a sound card the libraries under SDL print a page of their own;
    // the one line logged by open() says it all.
    bool openDevice() {
        QuietStderr quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        sdlStarted_ = true;
        Mix_Init(MIX_INIT_MP3);
        // Headless, a small buffer keeps the silent device quick to close, and
        // the content's own format (22.05 kHz mono) spares every decoded sound
        // a conversion nobody hears.
        const bool opened = audible_ ? Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) == 0
                                     : Mix_OpenAudio(22050, MIX_DEFAULT_FORMAT, 1, 256) == 0;
        if (!opened) return false;
        mixerOpen_ = true;
        return true;
    }
    // Decoded once per file while it is kept; a file that fails is remembered
    // as failing.
    Mix_Chunk* loadChunk(const std::string& path) {
        Mix_Chunk* chunk = nullptr;
        if (chunks_.find(path, chunk)) return chunk;
        if (!files_) {
            chunk = Mix_LoadWAV(path.c_str());
        } else if (std::optional<std::string> bytes = files_->read(path)) {
            chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes->data(), int(bytes->size())), 1);
        }
        chunks_.add(path, chunk, [this](const Mix_Chunk* c) { return playing(c); });
        return chunk;
    }
    bool playing(const Mix_Chunk* chunk) const {
        if (!audible_) return false;
        for (int c = 0; c < kChannels; ++c)
            if (Mix_Playing(c) && Mix_GetChunk(c) == chunk) return true;
        return false;
    }
    Mix_Music* loadMusic(const std::string& path) {
        auto it = music_.find(path);
        if (it != music_.end()) return it->second.music;
        Music& music = music_[path];
        if (!files_) {
            music.music = Mix_LoadMUS(path.c_str());
        } else if (std::optional<std::string> bytes = files_->read(path)) {
            // The track is decoded from these bytes while it plays.
            music.bytes = std::move(*bytes);
            music.music = Mix_LoadMUS_RW(
                SDL_RWFromConstMem(music.bytes.data(), int(music.bytes.size())), 1);
            if (!music.music) music.bytes = std::string();
        }
        return music.music;
    }

    struct Music {
        Mix_Music* music = nullptr;
        std::string bytes;  // the file, when read through files_
    };

    bool audible_;
    const engine::Files* files_;
    bool sdlStarted_ = false;
    bool mixerOpen_ = false;
    SoundCache chunks_;
    std::map<std::string, Music> music_;
    std::vector<unsigned> owners_;  // effect id playing on each channel
};

}  // namespace

std::unique_ptr<engine::AudioBackend> makeSdlAudio(bool audible, const engine::Files* files) {
    auto audio = std::make_unique<SdlAudio>(audible, files);
    if (!audio->open()) return nullptr;
    return audio;
}

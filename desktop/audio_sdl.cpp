#include "desktop/audio_sdl.h"

#include <SDL.h>

#include <cstdint>

#include "desktop/quiet_stderr.h"
#include "engine/base/log.h"
#include "engine/services/mixer.h"

namespace {

constexpr const char* kLogNoDevice = "audio device unavailable: %s";
// About 23 ms at the mix rate: short enough that a tap's sound follows the tap.
constexpr Uint16 kDeviceFrames = 512;

void pull(void* mixer, Uint8* stream, int bytes) {
    // SDL's buffer is aligned for any sample format.
    static_cast<engine::Mixer*>(mixer)->render(static_cast<int16_t*>(static_cast<void*>(stream)),
                                               bytes / int(sizeof(int16_t)));
}

}  // namespace

std::unique_ptr<SdlAudioOut> SdlAudioOut::open(engine::Mixer& mixer) {
    std::unique_ptr<SdlAudioOut> out(new SdlAudioOut);
    {
        // Without a sound card the libraries under SDL print a page of their
        // own; the one line logged below says it all.
        QuietStderr quiet;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        out->started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (out->started_) {
            SDL_AudioSpec want{};
            want.freq = engine::kMixRate;
            want.format = AUDIO_S16SYS;
            want.channels = 1;
            want.samples = kDeviceFrames;
            want.callback = pull;
            want.userdata = &mixer;
            // No changes allowed: SDL converts the mix to the device's own format.
            out->device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
        }
    }
    if (out->device_ == 0) {
        engine::logLine(kLogNoDevice, SDL_GetError());
        return nullptr;
    }
    SDL_PauseAudioDevice(out->device_, 0);
    return out;
}

SdlAudioOut::~SdlAudioOut() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

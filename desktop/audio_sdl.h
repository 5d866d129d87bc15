// The window's sound: an SDL2 audio device whose callback pulls the engine's
// mix (SDL converts it to what the device plays).
#pragma once

#include <memory>

namespace engine {
class Mixer;
}

class SdlAudioOut {
public:
    // Null when there is no audio device (logged; the caller then pulls the
    // mix itself). `mixer` must outlive the device.
    static std::unique_ptr<SdlAudioOut> open(engine::Mixer& mixer);
    ~SdlAudioOut();  // the callback has ended when this returns
    SdlAudioOut(const SdlAudioOut&) = delete;
    SdlAudioOut& operator=(const SdlAudioOut&) = delete;

private:
    SdlAudioOut() = default;
    unsigned device_ = 0;
    bool started_ = false;
};

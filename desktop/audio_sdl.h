// The sound device on SDL2_mixer. Audible in the window; headless it runs on
// SDL's "dummy" driver and only decodes, so a file that can't be decoded is
// still found out while nothing is played aloud.
#pragma once

#include <memory>

#include "engine/services/audio.h"

namespace engine {
class Files;
}

// Null when the audio device can't be opened (the caller falls back to silence).
// Sounds are read whole through `files` when given (the content may be a pack,
// whose files have no path on disk), else opened by their path.
std::unique_ptr<engine::AudioBackend> makeSdlAudio(bool audible,
                                                   const engine::Files* files = nullptr);

// The sound device on SDL2_mixer. Audible in the window; headless it runs on
// SDL's "dummy" driver and only decodes, so a file that can't be decoded is
// still found out while nothing is played aloud.
#pragma once

#include <memory>

#include "engine/services/audio.h"

// Null when the audio device can't be opened (the caller falls back to silence).
std::unique_ptr<engine::AudioBackend> makeSdlAudio(bool audible);

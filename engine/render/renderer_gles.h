// The GLES 2 implementation of engine::Renderer. Create it with the host's GL
// context current; it makes no GL call until the first frame or pass is drawn.
#pragma once

#include <memory>

#include "engine/render/renderer.h"

namespace engine {

std::unique_ptr<Renderer> createGlesRenderer();

}  // namespace engine

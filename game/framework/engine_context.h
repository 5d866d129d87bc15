// The context of the running engine: what the game's nodes, sprites, menus,
// emitters and scene files are made with.
#pragma once

#include "engine/runtime.h"

inline engine::Context& engineContext() {
    return engine::runtime().context();
}

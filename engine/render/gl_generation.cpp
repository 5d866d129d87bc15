/*
 * Keeps one counter of GL contexts; a holder's stored number is compared with it to spot stale
 * names.
 */
#include "engine/render/gl_generation.h"

namespace engine {

namespace {
unsigned gGeneration = 0;
}

unsigned glGeneration() {
    return gGeneration;
}

void glContextReplaced() {
    ++gGeneration;
}

bool forgetStaleGlName(unsigned& name, unsigned& generation) {
    if (generation == gGeneration) return false;
    generation = gGeneration;
    name = 0;
    return true;
}

}  // namespace engine

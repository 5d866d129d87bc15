// Fuzzes the particle-file parser and checks that what it accepts is sane.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/base/log.h"
#include "engine/content/particle_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::setLogEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<engine::ParticleConfig> config = engine::parseParticleConfig(text, &error);
    if (!config) return 0;
    // Whatever the file says, an emitter must stay bounded and its numbers finite.
    if (config->maxParticles < 0 || config->maxParticles > engine::kMaxParticlesPerEmitter) abort();
    for (float v : {config->emissionRate, config->duration, config->life, config->speed,
                    config->startSize, config->endSize, config->angle, config->gravity.x})
        if (!std::isfinite(v)) abort();
    return 0;
}

// Particle files (".plist"): our own JSON format, described in resources/README.md.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>

#include "engine/base/geometry.h"

namespace engine {

// Emitters never hold more particles than this, whatever a file asks for.
inline constexpr int kMaxParticlesPerEmitter = 2000;

struct ParticleColor {
    float r = 255, g = 255, b = 255, a = 255;
};

struct ParticleConfig {
    std::string texture;  // picture name; empty: plain coloured squares
    int maxParticles = 100;
    float emissionRate = 100;  // particles per second
    float duration = -1;       // seconds; -1: endless
    float life = 1, lifeVar = 0;
    float speed = 100, speedVar = 0;
    float angle = 90, angleVar = 0;  // degrees, 0 = right, 90 = up
    Vec2 gravity{0, 0};
    Vec2 positionVar{0, 0};
    float startSize = 16, startSizeVar = 0;
    float endSize = 16, endSizeVar = 0;
    ParticleColor startColor{}, startColorVar{0, 0, 0, 0};
    ParticleColor endColor{255, 255, 255, 0}, endColorVar{0, 0, 0, 0};
    bool additive = false;
};

// Particle files parsed before, by full path, with the text each was parsed
// from: emitters made again from one file read it again but parse it only
// when its text changed.
struct ParticleFileCache {
    struct Entry {
        std::string text;
        ParticleConfig config;
    };
    std::unordered_map<std::string, Entry> files;
};

// Parses a particle file's text. Malformed JSON, a non-object or members of
// the wrong type give nothing (with the reason in `error`); numbers out of
// range are clamped to sane limits.
std::optional<ParticleConfig> parseParticleConfig(const std::string& text,
                                                  std::string* error = nullptr);

}  // namespace engine

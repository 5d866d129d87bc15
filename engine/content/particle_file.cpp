/*
 * Turns the JSON text of a particle effect into a ParticleConfig, starting from the struct's
 * defaults and replacing what the text supplies. jansson builds a tree, and a Reader copies
 * clamped numbers, pairs and colours out of it. The Reader does not stop at an error: it records
 * the message, later reads go on, and one check after the last read rejects the whole config. Some
 * defaults are computed from members read earlier, so the order of the reads matters.
 */
#include "engine/content/particle_file.h"

#include <jansson.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Limits that keep a bad file from costing more than a screenful of sparks.
constexpr float kMaxRate = 100000;
constexpr float kMaxSeconds = 3600;
constexpr float kMaxSpeed = 100000;
constexpr float kMaxSize = 4096;
constexpr float kMaxDistance = 100000;

// Borrows the tree: json_object_get and json_array_get return references the tree owns, so nothing
// is released here and root must outlive the Reader's calls.
struct Reader {
    json_t* root;
    std::string error;

    bool ok() const { return error.empty(); }

    // A number member, clamped to [lo, hi]; absent keeps `value`.
    void number(const char* key, float& value, float lo, float hi) {
        json_t* v = json_object_get(root, key);
        if (!v) return;
        if (!json_is_number(v)) {
            error = std::string("\"") + key + "\" is not a number";
            return;
        }
        double d = json_number_value(v);
        if (!std::isfinite(d)) return;
        value = float(std::clamp(d, double(lo), double(hi)));
    }
    void pair(const char* key, Vec2& value, float limit) {
        json_t* v = json_object_get(root, key);
        if (!v) return;
        if (!json_is_array(v) || json_array_size(v) != 2 || !json_is_number(json_array_get(v, 0)) ||
            !json_is_number(json_array_get(v, 1))) {
            error = std::string("\"") + key + "\" is not a pair of numbers";
            return;
        }
        double x = json_number_value(json_array_get(v, 0));
        double y = json_number_value(json_array_get(v, 1));
        if (std::isfinite(x)) value.x = float(std::clamp(x, double(-limit), double(limit)));
        if (std::isfinite(y)) value.y = float(std::clamp(y, double(-limit), double(limit)));
    }
    void color(const char* key, ParticleColor& value) {
        json_t* v = json_object_get(root, key);
        if (!v) return;
        size_t n = json_is_array(v) ? json_array_size(v) : 0;
        if (n != 3 && n != 4) {
            error = std::string("\"") + key + "\" is not a colour";
            return;
        }
        // Three elements leave alpha at its default: [255, 128, 0] sets r, g and b only. A bad
        // channel can follow ones already written, but its error then discards the whole config.
        float* channels[4] = {&value.r, &value.g, &value.b, &value.a};
        for (size_t i = 0; i < n; ++i) {
            json_t* c = json_array_get(v, i);
            if (!json_is_number(c)) {
                error = std::string("\"") + key + "\" is not a colour";
                return;
            }
            double d = json_number_value(c);
            if (std::isfinite(d)) *channels[i] = float(std::clamp(d, 0.0, 255.0));
        }
    }
};

}  // namespace

std::optional<ParticleConfig> parseParticleConfig(const std::string& text, std::string* error) {
    json_error_t jerr;
    // With this flag a repeated key is a parse error instead of the last one winning.
    json_t* root = json_loadb(text.data(), text.size(), JSON_REJECT_DUPLICATES, &jerr);
    auto failed = [&](std::string why) -> std::optional<ParticleConfig> {
        if (error) *error = std::move(why);
        if (root) json_decref(root);
        return std::nullopt;
    };
    if (!root) return failed("line " + std::to_string(jerr.line) + ": " + jerr.text);
    if (!json_is_object(root)) return failed("not an object");

    ParticleConfig c;
    Reader r{root, {}};
    json_t* texture = json_object_get(root, "texture");
    if (texture && !json_is_string(texture)) return failed("\"texture\" is not a string");
    if (texture) c.texture = json_string_value(texture);
    json_t* blend = json_object_get(root, "blend");
    if (blend && !json_is_string(blend)) return failed("\"blend\" is not a string");
    if (blend) c.additive = std::string(json_string_value(blend)) == "additive";

    // number() works on floats, so the count takes a detour through one; the cast back cuts
    // fractions, 12.7 giving 12.
    float maxParticles = float(c.maxParticles);
    r.number("maxParticles", maxParticles, 0, float(kMaxParticlesPerEmitter));
    c.maxParticles = int(maxParticles);
    // Must be read, like maxParticles, before the default rate is worked out: 200 particles with a
    // life of 4 seconds give 50 per second.
    r.number("life", c.life, 0, kMaxSeconds);
    r.number("lifeVar", c.lifeVar, 0, kMaxSeconds);
    // Without a rate, emit enough to keep the emitter full.
    c.emissionRate = c.life > 0 ? float(c.maxParticles) / c.life : float(c.maxParticles);
    r.number("emissionRate", c.emissionRate, 0, kMaxRate);
    r.number("duration", c.duration, -1, kMaxSeconds);
    // Any negative duration means endless, so -0.5, which the clamp lets through, becomes -1 too.
    if (c.duration < 0) c.duration = -1;
    r.number("speed", c.speed, -kMaxSpeed, kMaxSpeed);
    r.number("speedVar", c.speedVar, 0, kMaxSpeed);
    r.number("angle", c.angle, -36000, 36000);
    r.number("angleVar", c.angleVar, 0, 36000);
    r.pair("gravity", c.gravity, kMaxSpeed);
    r.pair("positionVar", c.positionVar, kMaxDistance);
    // pair() clamps to both sides of zero, while a spread is a distance: -30 is stored as 30.
    if (r.ok()) {
        c.positionVar.x = std::fabs(c.positionVar.x);
        c.positionVar.y = std::fabs(c.positionVar.y);
    }
    r.number("startSize", c.startSize, 0, kMaxSize);
    r.number("startSizeVar", c.startSizeVar, 0, kMaxSize);
    // An absent endSize follows the startSize just read, so a file giving only startSize 32 keeps
    // 32 throughout, not the struct's 16.
    c.endSize = c.startSize;
    r.number("endSize", c.endSize, 0, kMaxSize);
    r.number("endSizeVar", c.endSizeVar, 0, kMaxSize);
    r.color("startColor", c.startColor);
    r.color("startColorVar", c.startColorVar);
    r.color("endColor", c.endColor);
    r.color("endColorVar", c.endColorVar);
    if (!r.ok()) return failed(r.error);
    json_decref(root);
    return c;
}

}  // namespace engine

/*
 * Simulates and draws particles from a parsed settings file. create() reads and parses the file,
 * or reuses an earlier parse, and fills the state the other methods share. Entering a scene
 * registers the emitter with its context; from then on advance() ages, moves and spawns particles
 * once per frame, and draw() turns the live ones into quads. In that state, `loaded` says the
 * settings are usable, while `active` only says whether new particles are spawned, so a stopped
 * emitter still runs its live ones out.
 */
#include "engine/scene/particle_emitter.h"

#include <cmath>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/base/trace.h"
#include "engine/content/particle_file.h"
#include "engine/context.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/services/files.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

struct Particle {
    Vec2 pos, vel;
    float life, total;
    float size, endSize;
    ParticleColor color, endColor;
};

// Base 10 with variance 2 gives 8 to 12. A zero variance draws no number, so the settings decide
// how far the shared random stream moves.
float vary(Random& random, float base, float var) {
    return var == 0 ? base : base + var * random.between(-1, 1);
}

// Clamped per channel, so 250 varied up to 270 becomes 255; draw() relies on this range when it
// narrows the blended channels to bytes.
ParticleColor varyColor(Random& random, const ParticleColor& base, const ParticleColor& var) {
    auto ch = [&random](float v, float d) {
        float x = vary(random, v, d);
        return x < 0 ? 0.0f : (x > 255 ? 255.0f : x);
    };
    return {ch(base.r, var.r), ch(base.g, var.g), ch(base.b, var.b), ch(base.a, var.a)};
}

}  // namespace

struct ParticleEmitter::State {
    ParticleConfig config;
    bool loaded = false;
    Ref<Texture> texture;
    std::vector<Particle> particles;
    double elapsed = 0;
    // Particles owed but not yet spawned; the fraction carries over between frames.
    double emitCounter = 0;
    bool active = true;
    // Starts at -1 so that frame 0 counts as new.
    int64_t lastFrame = -1;
};

ParticleEmitter::ParticleEmitter() : state_(std::make_unique<State>()) {}
ParticleEmitter::~ParticleEmitter() = default;

Ref<ParticleEmitter> ParticleEmitter::create(Context& ctx, const std::string& file) {
    Ref<ParticleEmitter> e = make<ParticleEmitter>();
    e->setContext(ctx);
    e->file_ = file;
    State& s = *e->state_;
    FoundFile found = ctx.files.open(file);
    // Text over 1 MiB fails to read and is handled like an absent file.
    auto text = found ? found.read(1u << 20) : std::nullopt;
    if (!text) {
        logLine("particle file missing: %s", file.c_str());
        trace::missing("file", file, "");
        s.active = false;
        return e;
    }
    auto& parsed = ctx.particleFiles().files;
    auto hit = parsed.find(found.path());
    // Comparing the whole text means a file edited under the same path is parsed again and
    // replaces its entry.
    if (hit != parsed.end() && hit->second.text == *text) {
        s.config = hit->second.config;
    } else {
        std::string error;
        auto config = parseParticleConfig(*text, &error);
        if (!config) {
            logLine("particle file malformed: %s (%s)", file.c_str(), error.c_str());
            s.active = false;
            return e;
        }
        s.config = *config;
        parsed[found.path()] = {std::move(*text), std::move(*config)};
    }
    s.loaded = true;
    if (!s.config.texture.empty()) s.texture = ctx.textures.get(s.config.texture);
    s.particles.reserve(size_t(s.config.maxParticles));
    return e;
}

void ParticleEmitter::stop() { state_->active = false; }

void ParticleEmitter::restart() {
    State& s = *state_;
    s.particles.clear();
    s.elapsed = 0;
    s.emitCounter = 0;
    // Stays inactive when the settings never loaded. `lastFrame` is kept, so a restart after this
    // frame's step begins moving in the next frame.
    s.active = s.loaded;
}

bool ParticleEmitter::active() const { return state_->active; }
int ParticleEmitter::particleCount() const { return int(state_->particles.size()); }

void ParticleEmitter::onEnter() {
    if (Context* ctx = context()) ctx->addEmitter(this);
}
void ParticleEmitter::onExit() {}

void ParticleEmitter::advance(double dt) {
    State& s = *state_;
    if (!s.loaded) return;
    // Registered once per entry into a scene: never step twice in one frame.
    Context* ctx = context();
    if (!ctx) return;
    Random& random = ctx->particleRandom;
    int64_t frame = ctx->frameNumber();
    if (frame == s.lastFrame) return;
    s.lastFrame = frame;
    const ParticleConfig& c = s.config;
    float step = float(dt);

    // Age and move the live ones (unordered removal keeps this linear).
    for (size_t i = 0; i < s.particles.size();) {
        Particle& p = s.particles[i];
        p.life -= step;
        if (p.life <= 0) {
            // The last particle takes the dead one's place and `i` stays put, so the moved one is
            // aged in this same pass.
            p = s.particles.back();
            s.particles.pop_back();
            continue;
        }
        // Velocity changes first, so the position already moves by this step's gravity.
        p.vel += c.gravity * step;
        p.pos += p.vel * step;
        ++i;
    }

    if (s.active) {
        // At 50 particles a second, a step of 0.05 adds 2.5: two are spawned and 0.5 waits.
        s.emitCounter += dt * c.emissionRate;
        // Taken once per step; particles keep their own positions afterwards and do not follow the
        // emitter when it moves.
        Vec2 origin = toWorldSpace({0, 0});
        while (s.emitCounter >= 1 && int(s.particles.size()) < c.maxParticles) {
            s.emitCounter -= 1;
            Particle p;
            p.total = p.life = std::max(0.0f, vary(random, c.life, c.lifeVar));
            // A particle born dead still used up its share of the counter, which is what lets this
            // loop end.
            if (p.life <= 0) continue;
            p.pos =
                origin + Vec2(vary(random, 0, c.positionVar.x), vary(random, 0, c.positionVar.y));
            float angle = vary(random, c.angle, c.angleVar) * kPi / 180;
            float speed = vary(random, c.speed, c.speedVar);
            p.vel = Vec2(std::cos(angle), std::sin(angle)) * speed;
            p.size = std::max(0.0f, vary(random, c.startSize, c.startSizeVar));
            p.endSize = std::max(0.0f, vary(random, c.endSize, c.endSizeVar));
            p.color = varyColor(random, c.startColor, c.startColorVar);
            p.endColor = varyColor(random, c.endColor, c.endColorVar);
            s.particles.push_back(p);
        }
        // A full emitter does not save up a burst for later.
        if (s.emitCounter > 1) s.emitCounter = 1;
        s.elapsed += dt;
        // A negative duration emits without end. The tolerance absorbs rounding in the summed
        // steps, and the check follows spawning, so the last step still emits.
        if (c.duration >= 0 && s.elapsed >= c.duration - kTimeTolerance) s.active = false;
    }
}

void ParticleEmitter::draw(DrawContext& ctx) {
    State& s = *state_;
    if (s.particles.empty()) return;
    // A null texture does not return here: an emitter that names no picture still issues its
    // quads.
    if (s.texture && s.texture->width() == 0) return;  // missing picture
    BlendMode blend = s.config.additive ? BlendMode::Additive : BlendMode::PremultipliedAlpha;
    // Particles live in design space.
    ctx.world = Affine::identity();
    const Rect uv(0, 0, 1, 1);
    for (const Particle& p : s.particles) {
        // Runs from 0 at birth towards 1 at death: with 0.5 of 2 seconds left it is 0.75, so a
        // size going from 10 to 2 is now 4.
        float t = p.total > 0 ? 1 - p.life / p.total : 1;
        float size = p.size + (p.endSize - p.size) * t;
        if (size <= 0) continue;
        auto mix = [t](float a, float b) { return uint8_t(std::lround(a + (b - a) * t)); };
        Color4 color{mix(p.color.r, p.endColor.r), mix(p.color.g, p.endColor.g),
                     mix(p.color.b, p.endColor.b), mix(p.color.a, p.endColor.a)};
        float half = size / 2;
        ctx.quad(s.texture, Rect(p.pos.x - half, p.pos.y - half, size, size), uv, color, blend,
                 nullptr);
    }
}

std::string ParticleEmitter::textureFile() const { return state_->config.texture; }

}  // namespace engine

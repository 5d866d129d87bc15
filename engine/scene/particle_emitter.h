// A particle emitter loaded from a ".plist" particle file (our own JSON format).
// Particles live in design space; the emitter updates once per frame while running.
#pragma once

#include <memory>
#include <string>

#include "engine/scene/sprite.h"

namespace engine {

struct ParticleConfig;  // engine/content/particle_file.h
class Texture;

class ParticleEmitter : public Node {
public:
    // Loads `file` through `ctx`, whose frame loop then runs the emitter and whose
    // particle random stream varies its particles. A file that is missing or
    // malformed is reported and gives an emitter that emits nothing.
    static Ref<ParticleEmitter> create(Context& ctx, const std::string& file);
    ParticleEmitter();
    ~ParticleEmitter() override;

    // Stops emitting; live particles fade out over their remaining life.
    void stop();
    // Clears all particles and starts emitting from the beginning.
    void restart();
    bool active() const;
    int particleCount() const;
    const std::string& file() const { return file_; }

    void onEnter() override;
    void onExit() override;
    // Called by the engine once per frame (particles phase).
    void advance(double dt);
    void draw(DrawContext& ctx) override;
    const char* typeName() const override { return "particles"; }
    std::string textureFile() const override;

    struct State;  // simulation state, defined by the implementation

private:
    std::string file_;
    std::unique_ptr<State> state_;
};

}  // namespace engine

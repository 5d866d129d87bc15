// Shader programs: GLSL ES 1.00 sources (from files or text) with attribute
// locations bound by the caller, and integer / float uniforms.
//
// Everything but use() is free of GL: sources are read when the program is made,
// compiled and linked the first time a draw needs it; uniforms are kept here and
// sent each time the renderer binds the program.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/base/object.h"

namespace engine {

// The vertex layout every program is fed: position (clip space, vec2 given),
// colour (premultiplied, normalised bytes) and texture coordinate.
inline constexpr int kAttribPosition = 0;
inline constexpr int kAttribColor = 1;
inline constexpr int kAttribTexCoord = 2;

class Files;

class ShaderProgram : public Object {
public:
    using Attributes = std::vector<std::pair<std::string, int>>;

    // Sources looked up through `files`' search folders. A missing file is reported
    // (`missing`, kind "file") and the program falls back to the default one.
    static Ref<ShaderProgram> createFromFiles(const Files& files, const std::string& vertexFile,
                                              const std::string& fragmentFile,
                                              Attributes attributes);
    static Ref<ShaderProgram> createFromSource(std::string name, std::string vertexSource,
                                               std::string fragmentSource, Attributes attributes);
    // The engine's own position-texture-colour program (positions already in clip space).
    static Ref<ShaderProgram> createPositionTextureColor();
    ~ShaderProgram() override;

    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    // Last value set (0 when never set).
    int uniformInt(const std::string& name) const;

    const std::string& name() const { return name_; }
    // False once sources are missing or compiling / linking failed.
    bool usable() const { return !failed_; }

    // Renderer side: compiles and links on first use, binds the program and
    // sends its uniforms. False when the program cannot be used.
    bool use();

private:
    struct Uniform {
        std::string name;
        bool isInt = true;
        int i = 0;
        float f = 0;
        int location = -2;  // -2: not looked up yet
    };
    ShaderProgram() = default;
    bool build();
    Uniform& slot(const std::string& name);

    std::string name_;
    std::string vertexSource_, fragmentSource_;
    Attributes attributes_;
    std::vector<Uniform> uniforms_;
    unsigned program_ = 0;
    unsigned glGeneration_ = 0;  // context generation program_ was made in
    int textureLocation_ = -1;
    bool built_ = false;
    bool failed_ = false;
};

}  // namespace engine

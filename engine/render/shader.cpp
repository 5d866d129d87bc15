/*
 * Holds GLSL sources, attribute locations and uniform values on the CPU side until a draw needs
 * them. The create functions fill in a program without touching GL, and the setters only record
 * values in a list. A call to use() drops a program from an earlier context, builds if that has
 * not been tried, binds the result and sends the recorded uniforms. A failure sets failed_, which
 * nothing here clears, so a broken program is not compiled again on later draws.
 */
#include "engine/render/shader.h"

#include <GLES2/gl2.h>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/render/gl_generation.h"
#include "engine/services/files.h"

namespace engine {

namespace {

constexpr const char* kDefaultVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
varying vec4 v_color;
varying vec2 v_texCoord;
void main() {
    gl_Position = a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
)";

// GLSL ES gives fragment shaders no default float precision, so the precision line is required.
// The sampler must be called u_texture, the name build() looks up.
constexpr const char* kDefaultFragment = R"(
precision mediump float;
varying vec4 v_color;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
    gl_FragColor = v_color * texture2D(u_texture, v_texCoord);
}
)";

GLuint compile(GLenum type, const std::string& source, const std::string& name) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    // Starts at 0 so that a failed glCreateShader, whose status query writes nothing, also counts
    // as a compile failure.
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetShaderInfoLog(shader, sizeof info - 1, nullptr, info);
        logLine("shader %s: %s compile failed: %s", name.c_str(),
                type == GL_VERTEX_SHADER ? "vertex" : "fragment", info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

Ref<ShaderProgram> ShaderProgram::createFromFiles(const Files& files, const std::string& vertexFile,
                                                  const std::string& fragmentFile,
                                                  Attributes attributes) {
    Ref<ShaderProgram> p(new ShaderProgram());
    p->name_ = vertexFile + "+" + fragmentFile;
    p->attributes_ = std::move(attributes);
    // Goes on after a missing file, so that when both are absent both get reported.
    for (const std::string* file : {&vertexFile, &fragmentFile}) {
        auto text = files.readText(*file);
        if (!text) {
            logLine("shader file missing: %s", file->c_str());
            trace::missing("file", *file, "");
            p->failed_ = true;
            continue;
        }
        (file == &vertexFile ? p->vertexSource_ : p->fragmentSource_) = std::move(*text);
    }
    return p;
}

Ref<ShaderProgram> ShaderProgram::createFromSource(std::string name, std::string vertexSource,
                                                   std::string fragmentSource,
                                                   Attributes attributes) {
    Ref<ShaderProgram> p(new ShaderProgram());
    p->name_ = std::move(name);
    p->vertexSource_ = std::move(vertexSource);
    p->fragmentSource_ = std::move(fragmentSource);
    p->attributes_ = std::move(attributes);
    return p;
}

Ref<ShaderProgram> ShaderProgram::createPositionTextureColor() {
    return createFromSource("position-texture-colour", kDefaultVertex, kDefaultFragment,
                            {{"a_position", kAttribPosition},
                             {"a_color", kAttribColor},
                             {"a_texCoord", kAttribTexCoord}});
}

ShaderProgram::~ShaderProgram() {
    // After a context change the same number may belong to another object in the new context, so
    // only a program of the current generation is deleted.
    if (program_ && glGeneration_ == glGeneration()) {
        glDeleteProgram(program_);
        glNameDeleted(GlObject::Program, program_);
    }
}

// Finds the uniform by name or appends one whose location is still -2, to be looked up at the next
// use(). The reference holds only until the next append, as the vector may move.
ShaderProgram::Uniform& ShaderProgram::slot(const std::string& name) {
    for (Uniform& u : uniforms_)
        if (u.name == name) return u;
    uniforms_.push_back(Uniform{name});
    return uniforms_.back();
}

void ShaderProgram::setUniformInt(const std::string& name, int value) {
    Uniform& u = slot(name);
    u.isInt = true;
    u.i = value;
}

void ShaderProgram::setUniformFloat(const std::string& name, float value) {
    Uniform& u = slot(name);
    u.isInt = false;
    u.f = value;
}

int ShaderProgram::uniformInt(const std::string& name) const {
    // A value last set as a float is truncated toward zero: 2.7 reads back as 2.
    for (const Uniform& u : uniforms_)
        if (u.name == name) return u.isInt ? u.i : int(u.f);
    return 0;
}

bool ShaderProgram::build() {
    built_ = true;
    GLuint vs = compile(GL_VERTEX_SHADER, vertexSource_, name_);
    GLuint fs = vs ? compile(GL_FRAGMENT_SHADER, fragmentSource_, name_) : 0;
    if (!vs || !fs) {
        if (vs) glDeleteShader(vs);
        failed_ = true;
        return false;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Attribute locations take effect at link time, so they must be bound before glLinkProgram.
    for (const auto& [attribute, location] : attributes_)
        glBindAttribLocation(program, GLuint(location), attribute.c_str());
    glLinkProgram(program);
    // Attached shaders are only marked for deletion here; GL frees them together with the program,
    // including on the link failure path below.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[1024] = {0};
        glGetProgramInfoLog(program, sizeof info - 1, nullptr, info);
        logLine("shader %s: link failed: %s", name_.c_str(), info);
        glDeleteProgram(program);
        failed_ = true;
        return false;
    }
    program_ = program;
    glNameMade(GlObject::Program, program);
    textureLocation_ = glGetUniformLocation(program, "u_texture");
    return true;
}

bool ShaderProgram::use() {
    // On a new context the program is compiled and linked again from its sources.
    if (forgetStaleGlName(program_, glGeneration_)) {
        built_ = false;
        // Locations belong to one linked program, so each must be looked up again after a rebuild.
        for (Uniform& u : uniforms_) u.location = -2;
    }
    if (failed_) return false;
    if (!built_ && !build()) return false;
    glUseProgram(program_);
    // Points the sampler at texture unit 0, so the picture to draw has to be bound there.
    if (textureLocation_ >= 0) glUniform1i(textureLocation_, 0);
    for (Uniform& u : uniforms_) {
        if (u.location == -2) u.location = glGetUniformLocation(program_, u.name.c_str());
        // A name the program does not use gives -1, which is kept: the uniform is skipped from
        // then on without another lookup until a new context.
        if (u.location < 0) continue;
        if (u.isInt)
            glUniform1i(u.location, u.i);
        else
            glUniform1f(u.location, u.f);
    }
    return true;
}

}  // namespace engine

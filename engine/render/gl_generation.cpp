/*
 * Tells valid GL names from stale ones with a counter that goes up when the context is replaced or
 * all names are deleted. Holders keep the counter's value beside their name and compare it at the
 * next use, so nobody has to notify them. The set of live names and the mark texture are separate
 * state.
 */
#include "engine/render/gl_generation.h"

#include <GLES2/gl2.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <utility>

namespace engine {

namespace {
unsigned gGeneration = 0;
// The kind is part of the key because GL numbers each kind separately: texture 3 and buffer 3 can
// both exist.
std::set<std::pair<GlObject, unsigned>> gNames;  // made on the current context, not deleted
// Not recorded in gNames, so glDeleteAllNames() leaves the mark alone.
GLuint gMark = 0;
// The mark's two pixels: unlike anything a cleared or fresh texture holds.
constexpr uint8_t kMarkPixels[8] = {17, 34, 51, 68, 85, 102, 119, 136};
}  // namespace

unsigned glGeneration() {
    return gGeneration;
}

void glContextReplaced() {
    gNames.clear();
    gMark = 0;
    ++gGeneration;
}

// The result is true on any change of generation, even when `name` was already 0, so a holder can
// also reset what it remembers of a failed attempt.
bool forgetStaleGlName(unsigned& name, unsigned& generation) {
    if (generation == gGeneration) return false;
    generation = gGeneration;
    name = 0;
    return true;
}

void glNameMade(GlObject kind, unsigned name) {
    if (name) gNames.emplace(kind, name);
}

void glNameDeleted(GlObject kind, unsigned name) {
    gNames.erase({kind, name});
}

void glDeleteAllNames() {
    for (const auto& [kind, name] : gNames) {
        GLuint n = name;
        switch (kind) {
            case GlObject::Texture:
                glDeleteTextures(1, &n);
                break;
            case GlObject::Buffer:
                glDeleteBuffers(1, &n);
                break;
            case GlObject::Program:
                glDeleteProgram(n);
                break;
            case GlObject::Framebuffer:
                glDeleteFramebuffers(1, &n);
                break;
        }
    }
    gNames.clear();
    ++gGeneration;  // the holders forget their names without deleting them again
}

bool glContextMarked() {
    // A texture with this number may exist on another context too, so the pixels decide. GLES 2
    // can't read a texture directly, hence the temporary frame buffer.
    if (!gMark || !glIsTexture(gMark)) return false;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gMark, 0);
    uint8_t pixels[8] = {0};
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, 2, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glDeleteFramebuffers(1, &fbo);
    return complete && std::memcmp(pixels, kMarkPixels, sizeof pixels) == 0;
}

void glMarkContext() {
    if (glContextMarked()) return;
    // The old number is dropped without a delete: on this context it may be someone else's
    // texture.
    gMark = 0;
    glGenTextures(1, &gMark);
    glBindTexture(GL_TEXTURE_2D, gMark);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, kMarkPixels);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void glDropMark(bool deleteIt) {
    if (deleteIt && gMark) glDeleteTextures(1, &gMark);
    gMark = 0;
}

}  // namespace engine

/*
 * Wraps a frame buffer and its colour texture as a target for the renderer's off-screen passes.
 * begin() opens a pass, draw() and addCommand() fill it, and end() queues it; GL objects are made
 * only when framebuffer() is first called, normally as the pass runs. The context is held weakly,
 * so each call looks the renderer up again.
 */
#include "engine/render/render_texture.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "engine/base/log.h"
#include "engine/context.h"
#include "engine/render/gl_generation.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"

namespace engine {

Ref<RenderTexture> RenderTexture::create(Context& ctx, int width, int height) {
    return Ref<RenderTexture>(new RenderTexture(ctx, width, height));
}

// Sizes are clamped, so width() may differ from what was asked: 0 becomes 1, which also keeps the
// renderer's 2 / width scale finite.
RenderTexture::RenderTexture(Context& ctx, int width, int height)
    : context_(&ctx),
      width_(std::clamp(width, 1, kMaxTextureSide)),
      height_(std::clamp(height, 1, kMaxTextureSide)),
      texture_(make<Texture>(std::string(), width_, height_)) {}

RenderTexture::~RenderTexture() {
    if (drawing_) end();
    // A name from an older generation is not deleted, as the number may now belong to another
    // object. The colour texture was handed to texture_, so only the frame buffer goes here.
    if (fbo_ && glGeneration_ == glGeneration()) {
        GLuint fbo = fbo_;
        glDeleteFramebuffers(1, &fbo);
        glNameDeleted(GlObject::Framebuffer, fbo);
    }
}

unsigned RenderTexture::framebuffer() {
    // A new generation also clears tried_, so a size refused on the old context gets another
    // attempt.
    if (forgetStaleGlName(fbo_, glGeneration_)) tried_ = false;
    if (fbo_ || tried_) return fbo_;
    // Set before the attempt, so a refusal is logged once and not at every pass.
    tried_ = true;
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint color = createGlTexture(width_, height_, nullptr), fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logLine("render texture %dx%d: frame buffer incomplete (0x%x)", width_, height_,
                unsigned(status));
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &color);
        // The colour texture is deleted by hand here, so its record goes too; the frame buffer is
        // recorded only on success.
        glNameDeleted(GlObject::Texture, color);
        return 0;
    }
    glNameMade(GlObject::Framebuffer, fbo);
    texture_->adoptGlHandle(color, width_, height_);
    fbo_ = fbo;
    return fbo_;
}

Renderer* RenderTexture::renderer() const {
    Context* ctx = context_.get();
    return ctx ? ctx->renderer() : nullptr;
}

void RenderTexture::begin(Color4 clear) {
    Renderer* r = renderer();
    if (!r || drawing_) return;
    drawing_ = true;
    r->beginTarget(this, clear);
}

void RenderTexture::draw(Node* node) {
    draw(node, Affine::identity());
}

void RenderTexture::draw(Node* node, const Affine& parentWorld) {
    Context* ctx = context_.get();
    if (ctx && drawing_ && node) ctx->drawSubtree(node, parentWorld);
}

void RenderTexture::addCommand(float globalZ, std::function<void()> fn) {
    Renderer* r = renderer();
    // The command joins the renderer's innermost open pass, which is another target's if one was
    // begun inside this one.
    if (r && drawing_) r->queueCommand(globalZ, std::move(fn));
}

void RenderTexture::end() {
    if (!drawing_) return;
    drawing_ = false;
    Context* ctx = context_.get();
    if (!ctx) return;
    // endTarget() takes no target and closes the innermost off-screen pass, so nested targets must
    // end in reverse order.
    if (Renderer* r = ctx->renderer()) r->endTarget();
    // The pass runs at the next flush; if nobody flushes, the next frame is drawn.
    ctx->requestDraw();
}

void RenderTexture::setWriteMask(bool r, bool g, bool b, bool a) {
    // Stored even when not drawing, because the next begin copies it into its pass.
    mask_[0] = r;
    mask_[1] = g;
    mask_[2] = b;
    mask_[3] = a;
    Renderer* renderer = this->renderer();
    if (renderer && drawing_) renderer->setWriteMask(r, g, b, a);
}

}  // namespace engine

// The window's GLES 2 context through SDL2.
#include <SDL.h>

#include "desktop/gl_context.h"
#include "engine/base/log.h"

namespace {

// Owns the context but not the window, so it has to be destroyed before the window is.
class WindowGl : public GlContext {
public:
    WindowGl(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~WindowGl() override { SDL_GL_DeleteContext(context_); }
    bool makeCurrent() override { return SDL_GL_MakeCurrent(window_, context_) == 0; }
    void present() override { SDL_GL_SwapWindow(window_); }
    engine::Size pixelSize() const override {
        int w = 0, h = 0;
        // Asks for pixels, which can outnumber the window's own units on a high-density display.
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return {float(w), float(h)};
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

}  // namespace

void requestWindowGlAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

std::unique_ptr<GlContext> createWindowGl(void* sdlWindow) {
    auto* window = static_cast<SDL_Window*>(sdlWindow);
    if (!window) return nullptr;
    // SDL reads the attributes again when it creates the context, so they are set once more in
    // case they changed since the window was made.
    requestWindowGlAttributes();
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        engine::logLine("window GL: %s", SDL_GetError());
        return nullptr;
    }
    auto gl = std::make_unique<WindowGl>(window, context);
    // The WindowGl already owns the context here, so returning null also deletes it.
    if (!gl->makeCurrent()) {
        engine::logLine("window GL: %s", SDL_GetError());
        return nullptr;
    }
    // Asks for swaps that wait for the display's refresh. The setting belongs to the current
    // context, so it follows makeCurrent; a refusal is not treated as an error.
    SDL_GL_SetSwapInterval(1);
    return gl;
}

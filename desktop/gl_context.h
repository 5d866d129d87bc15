// A GLES 2 drawing context for the desktop host: an SDL2 window's context, or a
// headless EGL context on Mesa whose default frame buffer is an off-screen
// surface of the screen size. Both ask for RGBA8, depth 24 and stencil 8.
#pragma once

#include <memory>

#include "engine/base/geometry.h"

class GlContext {
public:
    virtual ~GlContext();
    // Makes this context current on the calling thread; false when that fails.
    virtual bool makeCurrent() = 0;
    // Shows the drawn frame (swaps the window; no-op headless).
    virtual void present() = 0;
    // Size of the default frame buffer in pixels.
    virtual engine::Size pixelSize() const = 0;
};

// Headless EGL context (Mesa surfaceless platform, pbuffer) of w x h pixels,
// already current. Null when no EGL/GLES 2 is available.
std::unique_ptr<GlContext> createHeadlessGl(int w, int h);

// Sets the SDL GL attributes (GLES 2, RGBA8, depth 24, stencil 8). Call after
// SDL_Init and before SDL_CreateWindow, so the window gets a matching pixel format.
void requestWindowGlAttributes();

// GLES 2 context for an SDL_Window* created with SDL_WINDOW_OPENGL, already
// current. Null when the context can't be created.
std::unique_ptr<GlContext> createWindowGl(void* sdlWindow);

#include "engine/render/capture.h"

#include <GLES2/gl2.h>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/scene/view.h"
#include "engine/services/files.h"

namespace engine {

namespace {

// Only a plain name is accepted, so a capture can't write outside the writable folder.
bool plainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

void captureScreen(Context& ctx, const std::string& fileName,
                   std::function<void(bool ok, const std::string& fullPath)> done) {
    std::string path = ctx.files.writableFolder() + fileName;
    ctx.requestDraw();
    // The context runs this itself, after its next draw.
    ctx.afterDraw([&ctx, path, fileName, done = std::move(done)] {
        bool ok = false;
        if (!plainFileName(fileName)) {
            logLine("capture refused: bad file name \"%s\"", fileName.c_str());
        } else if (!ctx.renderer()) {
            logLine("capture failed: no renderer");
        } else {
            Size screen = ctx.view.screenSize();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            ok = writeFramebufferPng(path, int(screen.width), int(screen.height));
            if (!ok) logLine("capture failed: %s", path.c_str());
        }
        trace::report("capture", {{"path", path}, {"ok", ok}});
        if (done) done(ok, path);
    });
}

bool writeScreenshotPng(const std::string& path, int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return writeFramebufferPng(path, width, height);
}

}  // namespace engine

/*
 * Reads pixels back from GL, whole screens into PNG files and rectangles into the caller's memory.
 * A capture is only queued at the call: its callback checks the name, reads and writes after the
 * next draw, then reports and calls `done`. The other two functions read at once, so GL must be
 * current when they are called.
 */
#include "engine/render/capture.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/base/log.h"
#include "engine/base/trace.h"
#include "engine/context.h"
#include "engine/render/png_image.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"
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
    // The name is checked only in the callback, so a refused one still reports its event and calls
    // `done`, after a draw like any other result.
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
            // writeFramebufferPng() reads whatever is bound, so the screen is bound first.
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

void readTargetPixels(int x, int y, int width, int height, uint8_t* out) {
    if (width <= 0 || height <= 0) return;
    // Pixels outside the frame buffer read as transparent, not as what an
    // earlier read left in the buffer.
    std::memset(out, 0, size_t(width) * size_t(height) * 4);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Clips to the viewport: with x = -2, width = 5 and a viewport 100 wide, x0 is 0 and x1 is 3,
    // so three columns are read and land from column 2 of each row.
    int x0 = std::max(x, 0), y0 = std::max(y, 0);
    int x1 = std::min(x + width, int(viewport[2])), y1 = std::min(y + height, int(viewport[3]));
    if (x0 >= x1 || y0 >= y1) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (x0 == x && x1 == x + width) {
        glReadPixels(x0, y0, width, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE,
                     out + size_t(y0 - y) * size_t(width) * 4);
        return;
    }
    // GLES 2 has no pack row length, so rows narrower than the stride of `out` are read tightly
    // packed and copied one by one.
    std::vector<uint8_t> part(size_t(x1 - x0) * size_t(y1 - y0) * 4);
    glReadPixels(x0, y0, x1 - x0, y1 - y0, GL_RGBA, GL_UNSIGNED_BYTE, part.data());
    for (int row = 0; row < y1 - y0; ++row) {
        std::memcpy(out + (size_t(y0 - y + row) * size_t(width) + size_t(x0 - x)) * 4,
                    part.data() + size_t(row) * size_t(x1 - x0) * 4, size_t(x1 - x0) * 4);
    }
}

}  // namespace engine

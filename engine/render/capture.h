// Screen capture to a PNG file in the writable folder, the host's screenshot,
// and pixel read-back from the frame buffer being drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Context;

// Captures the screen into `fileName` (a plain file name) in the writable folder
// once the current frame has been drawn. `done` runs on the main thread after
// the file is written (or the write failed) with the result and the full path;
// a `capture` event {path, ok} is reported first. A failed write leaves no file.
void captureScreen(Context& ctx, const std::string& fileName,
                   std::function<void(bool ok, const std::string& fullPath)> done);

// Writes the default frame buffer (w x h pixels) as a PNG at `path`; reports nothing.
bool writeScreenshotPng(const std::string& path, int width, int height);

// Reads the rectangle (x, y, width, height) of the frame buffer being drawn
// (a render texture's while it is begun) into `out`: 4 bytes (R, G, B, A) per
// pixel, bottom row first, rows of `width` pixels. `out` must hold width *
// height * 4 bytes; it is zeroed first, so pixels outside the current viewport
// read as transparent. Call it while drawing (a draw command), with GL current.
void readTargetPixels(int x, int y, int width, int height, uint8_t* out);

}  // namespace engine

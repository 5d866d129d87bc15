// Screen capture to a PNG file in the writable folder, and the host's screenshot.
#pragma once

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

}  // namespace engine

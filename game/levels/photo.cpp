#include "game/levels/photo.h"

#include <utility>

#include "engine/base/object.h"
#include "engine/render/capture.h"
#include "game/levels/level_scene.h"

namespace {
constexpr const char* kCameraSound = "sounds/camera.mp3";
}  // namespace

void takePhoto(LevelScene* level, std::function<void(bool success, const std::string& path)> done) {
    if (!level) return;
    level->playEffect(kCameraSound);
    // The capture completes after a frame has been drawn; the level may be gone by then.
    engine::Weak<LevelScene> handle(level);
    engine::captureScreen(level->ctx(), kPhotoFile,
                          [handle, done = std::move(done)](bool ok, const std::string& path) {
                              if (!handle.alive() || !done) return;
                              done(ok, path);
                          });
}

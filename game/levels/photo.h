// Taking a photo of the screen in the levels that have a camera (4, 5, 10).
#pragma once

#include <functional>
#include <string>

class LevelScene;

// The picture file in the writable folder; every capture overwrites it.
inline constexpr const char* kPhotoFile = "GalleryImageName.png";

// Plays "sounds/camera.mp3" and captures the screen into the photo file once the
// current frame has been drawn (hide buttons and show the photo frame before
// calling). `done` runs on the main thread with the success flag and the full
// path, and never after `level` is gone.
void takePhoto(LevelScene* level, std::function<void(bool success, const std::string& path)> done);

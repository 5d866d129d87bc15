// The full-screen picture shown while an interstitial ad loads: background,
// text panel with badge and bobbing title, strip, progress bar and sparkle.
// loadAd opens and closes it; this class only builds its nodes.
#pragma once

#include "engine/base/geometry.h"
#include "engine/scene/sprite.h"

namespace engine {
class ProgressBar;
class ParticleEmitter;
}  // namespace engine

class AdLoadingScreen {
public:
    // Builds the screen root ("Adloading/bg.png" at (0, 0), anchor (0, 0))
    // with its children laid out for a visible area of `visible` points.
    static AdLoadingScreen create(engine::Size visible);

    engine::Ref<engine::Sprite> root;
    // Children of the root's tree (owned by it).
    engine::Sprite* textPanel = nullptr;
    engine::Sprite* title = nullptr;
    engine::ProgressBar* progressBar = nullptr;
    engine::ParticleEmitter* sparkle = nullptr;
};

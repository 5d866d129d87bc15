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
    // The screen root alone: "Adloading/bg.png" at (0, 0), anchor (0, 0).
    static AdLoadingScreen createRoot(engine::Context& ctx);
    // Adds the pieces to the root, laid out for a visible area of `visible`
    // points, and starts the title's motion and the sparkle. loadAd builds them
    // only after it has hidden the banner.
    void build(engine::Size visible);

    engine::Ref<engine::Sprite> root;
    // Children of the root's tree (owned by it).
    engine::Sprite* textPanel = nullptr;
    engine::Sprite* title = nullptr;
    engine::ProgressBar* progressBar = nullptr;
    engine::ParticleEmitter* sparkle = nullptr;
};

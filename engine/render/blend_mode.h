// How a quad's colour is combined with what is under it (colours are
// premultiplied by alpha).
#pragma once

namespace engine {

enum class BlendMode { PremultipliedAlpha, Additive, Opaque };

}  // namespace engine

// Screen class name -> createScene, for the host's --start option and tests.
#pragma once

#include <string>

#include "engine/scene/scene.h"

namespace screens {

using SceneFactory = engine::Ref<engine::Scene> (*)(engine::Context&);
void registerScreen(const std::string& className, SceneFactory factory);
// Null when no screen of that name exists.
engine::Ref<engine::Scene> createScene(engine::Context& ctx, const std::string& className);
bool exists(const std::string& className);

}  // namespace screens

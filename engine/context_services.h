// The Context with the full declarations of every service it names, for code
// that uses them (the game's screens) rather than only passing the context on.
#pragma once

#include "engine/actions/scheduler.h"
#include "engine/base/random.h"
#include "engine/context.h"
#include "engine/input/dispatcher.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "engine/render/view.h"
#include "engine/scene/stage.h"
#include "engine/services/audio.h"
#include "engine/services/files.h"
#include "engine/services/http.h"
#include "engine/services/settings.h"

// The thread of the application's runtime, askable from any thread without
// reaching the runtime itself (the JNI entry points check it before they call in).
#pragma once

#include <thread>

namespace engine {

// The thread that made the runtime, the game's thread (a default id while
// there is none). Safe to ask from any thread.
std::thread::id runtimeThread();

}  // namespace engine

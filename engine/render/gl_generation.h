// GL object names belong to the context that made them. When the platform has
// lost its context and made a new one current, every holder of a name forgets
// it (on the new context the number means nothing, or another object, so it is
// never deleted there) and makes its object again from its source the next
// time it is used: pictures from their files, programs from their sources,
// buffers from the renderer's own data. Render textures come back empty; their
// owners draw into them again.
#pragma once

namespace engine {

// The current context's generation; a name made in another one is stale.
unsigned glGeneration();
// The old context is gone and a new one is current: every name is stale from now on.
void glContextReplaced();

// Forgets `name` (sets it to 0 without deleting it) when it was made in an
// older generation, and records the current one. True when it was forgotten.
bool forgetStaleGlName(unsigned& name, unsigned& generation);

}  // namespace engine

// GL object names belong to the context that made them. When the platform has
// lost its context and made a new one current, every holder of a name forgets
// it (on the new context the number means nothing, or another object, so it is
// never deleted there) and makes its object again from its source the next
// time it is used: pictures from their files, programs from their sources,
// buffers from the renderer's own data. Render textures come back empty; their
// owners draw into them again.
//
// Every name made is also recorded, so that while the context that made them
// is still current they can all be deleted at once (a platform that asks for
// the objects again on the context it already had, or ends the game on it).
#pragma once

namespace engine {

// The current context's generation; a name made in another one is stale.
unsigned glGeneration();
// The old context is gone and a new one is current: every name is stale from now on.
void glContextReplaced();

// Forgets `name` (sets it to 0 without deleting it) when it was made in an
// older generation, and records the current one. True when it was forgotten.
bool forgetStaleGlName(unsigned& name, unsigned& generation);

enum class GlObject { Texture, Buffer, Program, Framebuffer };
// Records a name made on the current context, and its deletion by its holder.
void glNameMade(GlObject kind, unsigned name);
void glNameDeleted(GlObject kind, unsigned name);
// The context that made the recorded names is current: each is deleted, and
// every holder makes its object again at its next use (a new generation).
void glDeleteAllNames();

// A small texture of our own whose pixels mark the context current now.
// glContextMarked() reads it back: true only on the context that made it, even
// when another context has since been given the same address or names.
void glMarkContext();
bool glContextMarked();
// Deletes the mark (its context is current) or, with false, forgets it.
void glDropMark(bool deleteIt);

}  // namespace engine

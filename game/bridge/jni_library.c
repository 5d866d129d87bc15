/* The shared library libmellowpine.so is the game and engine archives linked
   whole; the JNI entry points live in game/bridge/. This file only gives the
   library target a source of its own. */
int mellowpine_library_marker = 1;

# The browser build (emcmake cmake ... -DMP_WEB_DEPS=PREFIX): the libraries the
# engine links, built with emscripten into PREFIX by scripts/web, stand in for
# the system's under the targets' usual names, so the engine's and the game's
# lists stay the same. GL ES 2 is emscripten's own (WebGL); no curl, SDL, EGL
# or JNI in a browser.
set(MP_WEB_DEPS "" CACHE PATH "Libraries built with emscripten (scripts/web)")
if(NOT MP_WEB_DEPS)
  message(FATAL_ERROR "the browser build needs -DMP_WEB_DEPS (scripts/web builds them)")
endif()
function(mp_web_library name)  # mp_web_library NAME LIBRARY...
  add_library(PkgConfig::${name} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(lib ${ARGN})
    list(APPEND files ${MP_WEB_DEPS}/lib/lib${lib}.a)
  endforeach()
  set_target_properties(PkgConfig::${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES ${MP_WEB_DEPS}/include
    INTERFACE_LINK_LIBRARIES "${files}")
endfunction()
mp_web_library(JANSSON jansson)
mp_web_library(SPNG spng z)
mp_web_library(MPG123 mpg123)
mp_web_library(LIBZIP zip z)
target_compile_definitions(PkgConfig::SPNG INTERFACE SPNG_STATIC)
add_library(PkgConfig::GLES INTERFACE IMPORTED GLOBAL)
add_library(PkgConfig::CURL INTERFACE IMPORTED GLOBAL)  # its one user stays out (below)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)  # one thread: the page's

# The engine's web requests go through the browser's fetch (web/).
set(MP_WEB ON)
set(MP_JVM_TESTS OFF)
set(MP_BENCH OFF)
set(MP_FUZZ OFF)
set(MP_FUZZ_REPLAY OFF)

# What the browser build leaves out of the shared lists: the JNI entry points
# and the libcurl client.
function(mp_web_drop target pattern)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "${pattern}")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources})
endfunction()

# GoogleTest, built with emscripten beside the libraries (engine_tests under node).
add_library(GTest::gtest INTERFACE IMPORTED GLOBAL)
set_target_properties(GTest::gtest PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${MP_WEB_DEPS}/include
  INTERFACE_LINK_LIBRARIES ${MP_WEB_DEPS}/lib/libgtest.a)
add_library(GTest::gtest_main INTERFACE IMPORTED GLOBAL)
set_target_properties(GTest::gtest_main PROPERTIES
  INTERFACE_LINK_LIBRARIES ${MP_WEB_DEPS}/lib/libgtest_main.a)

# The desktop's checks in clang's terms: its alignment check by the plain
# name, its -Wconversion without the sign changes (off on the desktop too);
# clang alone reports members and constants kept for a later use.
set(MP_CHECKS -Wconversion -Wno-sign-conversion -Wcast-align -Wformat=2)
add_compile_options(-Wno-unused-private-field -Wno-unused-const-variable)

# Fails when a file under the game's folder includes a GL, EGL or curl header,
# or when a file other than the application delegate includes the engine's
# runtime. The game reaches drawing and downloads through the engine only, and
# every service through the context its screens are made with; the link cannot
# catch a stray include, as these headers sit on the default include path.
#
#   cmake -DGAME_DIR=<folder> -P game_includes.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT GAME_DIR OR NOT IS_DIRECTORY "${GAME_DIR}")
  message(FATAL_ERROR "GAME_DIR is not a folder: \"${GAME_DIR}\"")
endif()

set(forbidden "^[ \t]*#[ \t]*include[ \t]*[<\"](GLES2|GLES3|EGL|GL|KHR|curl)/")
file(GLOB_RECURSE files LIST_DIRECTORIES false "${GAME_DIR}/*")
set(runtime_include "^[ \t]*#[ \t]*include[ \t]*[<\"]engine/runtime\\.h[>\"]")
set(runtime_owners "app/app_delegate.cpp" "app/app_delegate.h")
set(found "")
set(runtime_found "")
foreach(file ${files})
  file(RELATIVE_PATH name "${GAME_DIR}" "${file}")
  file(STRINGS "${file}" lines REGEX "${forbidden}")
  foreach(line ${lines})
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
  if(NOT name IN_LIST runtime_owners)
    file(STRINGS "${file}" lines REGEX "${runtime_include}")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      string(APPEND runtime_found "\n  ${name}: ${line}")
    endforeach()
  endif()
endforeach()
list(LENGTH files count)
if(found)
  message(FATAL_ERROR "GL, EGL or curl headers included under ${GAME_DIR}:${found}")
endif()
if(runtime_found)
  message(FATAL_ERROR "the engine's runtime included under ${GAME_DIR} outside the "
                      "application delegate (a screen takes its context):${runtime_found}")
endif()
message(STATUS "${count} files under ${GAME_DIR}, none includes GL, EGL or curl headers, "
               "only the application delegate includes the engine's runtime")

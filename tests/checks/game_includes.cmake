# Fails when a file under the game's folder includes a GL, EGL or curl header.
# The game reaches drawing and downloads through the engine only; the link
# cannot catch a stray include, as these headers sit on the default include path.
#
#   cmake -DGAME_DIR=<folder> -P game_includes.cmake
if(NOT GAME_DIR OR NOT IS_DIRECTORY "${GAME_DIR}")
  message(FATAL_ERROR "GAME_DIR is not a folder: \"${GAME_DIR}\"")
endif()

set(forbidden "^[ \t]*#[ \t]*include[ \t]*[<\"](GLES2|GLES3|EGL|GL|KHR|curl)/")
file(GLOB_RECURSE files LIST_DIRECTORIES false "${GAME_DIR}/*")
set(found "")
foreach(file ${files})
  file(STRINGS "${file}" lines REGEX "${forbidden}")
  foreach(line ${lines})
    file(RELATIVE_PATH name "${GAME_DIR}" "${file}")
    string(STRIP "${line}" line)
    string(APPEND found "\n  ${name}: ${line}")
  endforeach()
endforeach()
list(LENGTH files count)
if(found)
  message(FATAL_ERROR "GL, EGL or curl headers included under ${GAME_DIR}:${found}")
endif()
message(STATUS "${count} files under ${GAME_DIR}, none includes GL, EGL or curl headers")

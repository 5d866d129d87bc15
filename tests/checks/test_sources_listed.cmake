# Fails when a C or C++ source under the tests' folder is named in none of the
# CMake lists there: the build does not glob, so such a file is never compiled
# and its tests never run. A file counts as named when its name, or its name
# without the extension (a list may build names like fuzz/${name}.cpp), stands
# as a whole word in a CMakeLists.txt under the folder, outside comments.
#
#   cmake -DTESTS_DIR=<folder> -P test_sources_listed.cmake
cmake_minimum_required(VERSION 3.22)
if(NOT TESTS_DIR OR NOT IS_DIRECTORY "${TESTS_DIR}")
  message(FATAL_ERROR "TESTS_DIR is not a folder: \"${TESTS_DIR}\"")
endif()

file(GLOB_RECURSE lists LIST_DIRECTORIES false "${TESTS_DIR}/CMakeLists.txt")
set(words "")
foreach(list_file ${lists})
  file(STRINGS "${list_file}" lines)
  foreach(line ${lines})
    string(REGEX REPLACE "#.*$" "" line "${line}")
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+" found "${line}")
    list(APPEND words ${found})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES words)

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${TESTS_DIR}/*.cpp" "${TESTS_DIR}/*.c")
set(missing "")
foreach(source ${sources})
  get_filename_component(name "${source}" NAME)
  get_filename_component(stem "${source}" NAME_WE)
  if(NOT name IN_LIST words AND NOT stem IN_LIST words)
    file(RELATIVE_PATH relative "${TESTS_DIR}" "${source}")
    string(APPEND missing "\n  ${relative}")
  endif()
endforeach()
list(LENGTH sources count)
if(missing)
  message(FATAL_ERROR "test sources in no CMake list under ${TESTS_DIR}:${missing}")
endif()
message(STATUS "${count} test sources under ${TESTS_DIR}, each in a CMake list")

# 32-bit ARM (armeabi-v7a phones): arm-linux-gnueabihf, ARMv7 with hard float.
set(MP_CROSS_TRIPLE arm-linux-gnueabihf)
set(MP_CROSS_PROCESSOR armv7l)
set(MP_CROSS_QEMU qemu-arm-static)
# GCC notes on every std::vector iterator that its argument passing changed in
# GCC 7.1; nothing here links against code built before that.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

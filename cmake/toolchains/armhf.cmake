# 32-bit ARM (armeabi-v7a phones): arm-linux-gnueabihf, ARMv7 with hard float.
set(MP_CROSS_TRIPLE arm-linux-gnueabihf)
set(MP_CROSS_PROCESSOR armv7l)
set(MP_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

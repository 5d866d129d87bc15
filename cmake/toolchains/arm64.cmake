# 64-bit ARM (arm64-v8a phones): aarch64-linux-gnu.
set(MP_CROSS_TRIPLE aarch64-linux-gnu)
set(MP_CROSS_PROCESSOR aarch64)
set(MP_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

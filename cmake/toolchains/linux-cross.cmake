# Shared part of the ARM cross builds: Debian's cross compilers, the target's
# multi-arch libraries under /usr/lib/<triple>, and user-mode QEMU to run the
# test programs (CTest prefixes every test command with the emulator).
# Expects MP_CROSS_TRIPLE, MP_CROSS_PROCESSOR and MP_CROSS_QEMU to be set.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${MP_CROSS_PROCESSOR})
set(CMAKE_LIBRARY_ARCHITECTURE ${MP_CROSS_TRIPLE})

set(CMAKE_C_COMPILER ${MP_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MP_CROSS_TRIPLE}-g++)
# The cross pkg-config reads only the target's .pc files.
set(PKG_CONFIG_EXECUTABLE ${MP_CROSS_TRIPLE}-pkg-config CACHE FILEPATH "")

# Programs come from the build machine; libraries, headers and CMake packages
# from the target's multi-arch folders, never from the build machine's own.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
  /usr/lib/x86_64-linux-gnu/cmake)

# The target's loader and C library are the multi-arch libc6:<arch> at their
# usual places (/lib/ld-linux-*.so.*, /usr/lib/<triple>), one build with the
# rest of the target's libraries; QEMU finds them without a prefix. Mesa's
# llvmpipe compiles its shaders with LLVM, which under QEMU takes minutes per
# shader: softpipe draws the same pictures without a compiler.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env;GALLIUM_DRIVER=softpipe;/usr/bin/${MP_CROSS_QEMU})

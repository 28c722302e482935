# dravel for 64-bit ARM Linux: Debian's clang cross-compiling for aarch64
# against the arm64 cross C and C++ libraries (the *-arm64-cross packages,
# under /usr/aarch64-linux-gnu and /usr/lib/gcc-cross), linked by the
# aarch64 binutils. clang rather than Debian's aarch64 g++, which cannot be
# installed beside g++-multilib, which dravel32 needs.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET aarch64-linux-gnu)
set(CMAKE_CXX_COMPILER_TARGET aarch64-linux-gnu)
# clang finds the cross GCC's libraries and start files by the target name;
# CMake's own lookups of tools take the aarch64 binutils.
set(CMAKE_AR /usr/bin/aarch64-linux-gnu-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/aarch64-linux-gnu-ranlib CACHE FILEPATH "")
set(CMAKE_READELF /usr/bin/aarch64-linux-gnu-readelf CACHE FILEPATH "")
set(CMAKE_OBJDUMP /usr/bin/aarch64-linux-gnu-objdump CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/aarch64-linux-gnu-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Test programs run under qemu's user-mode emulation, which loads the
# aarch64 C library from the cross packages. The host's environment reaches
# the guest; LD_PRELOAD there would name host libraries (faketime's, when
# the end-to-end test freezes the clock of qemu itself), which the guest's
# loader cannot load, so it is not passed on.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/qemu-aarch64 -U LD_PRELOAD -L /usr/aarch64-linux-gnu)

include(${CMAKE_CURRENT_LIST_DIR}/host_boost.cmake)

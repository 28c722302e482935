# dravelWin: Debian's mingw-w64 i686 toolchain, producing a PE32 console
# program linked against the Universal C Runtime.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

# The posix thread model: GoogleTest needs its std::mutex. The program
# starts no threads, and winpthread is linked in statically (below).
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Debian's toolchain links msvcrt.dll by default. Its own specs, with
# -lucrt where -lmsvcrt stands, select the UCRT instead; the headers must
# agree (__MSVCRT_VERSION__ 0x0E00 is the UCRT), which also makes time_t
# 64 bits wide, so time() is _time64.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpspecs
                OUTPUT_VARIABLE _dravel_specs RESULT_VARIABLE _dravel_rc)
if(NOT _dravel_rc EQUAL 0)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} -dumpspecs failed")
endif()
string(REPLACE "-lmsvcrt" "-lucrt" _dravel_specs "${_dravel_specs}")
set(_dravel_specs_file ${CMAKE_BINARY_DIR}/ucrt.specs)
file(WRITE ${_dravel_specs_file} "${_dravel_specs}")

# SSE2 arithmetic, as for dravel32: IEEE doubles, not x87 extended ones.
set(CMAKE_CXX_FLAGS_INIT
    "-D__MSVCRT_VERSION__=0x0E00 -msse2 -mfpmath=sse")
# GoogleTest's project also enables C.
set(CMAKE_C_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
# libgcc, libstdc++ and winpthread go into the image, so the only DLLs are
# Windows' own: -static takes every archive it can, and the UCRT's import
# library still makes DLL imports.
# The flags reach the shell as written: the quotes keep a build directory
# with a space in its path one argument.
set(CMAKE_EXE_LINKER_FLAGS_INIT "\"-specs=${_dravel_specs_file}\" -static")

# Test programs run under Wine, in a prefix of this build's own.
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh --prefix
    ${CMAKE_BINARY_DIR}/wine)

include(${CMAKE_CURRENT_LIST_DIR}/host_boost.cmake)

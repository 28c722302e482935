# dravel32: the host's GCC with Debian's multilib, producing i386 ELF.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

# Everything built here, GoogleTest included, gets the same flags, so the
# tests link against objects of one ABI:
#  - SSE2 arithmetic keeps every real an IEEE double; the x87's 80-bit
#    registers would round differently from the 64-bit builds.
#  - glibc's 64-bit time_t and file offsets on i386, so the clock seed
#    keeps changing after 2038 (command/seed.h checks it).
set(CMAKE_CXX_FLAGS_INIT
    "-m32 -msse2 -mfpmath=sse -D_TIME_BITS=64 -D_FILE_OFFSET_BITS=64")
# GoogleTest's project also enables C.
set(CMAKE_C_FLAGS_INIT "${CMAKE_CXX_FLAGS_INIT}")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")

# The tests run natively: the kernel runs i386 programs as they are.

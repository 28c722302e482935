# GoogleTest built from Debian's sources, so it matches whatever target the
# toolchain compiles for.
set(GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                 EXCLUDE_FROM_ALL)

# Boost.Math's distribution functions and quadrature are the tests' exact
# oracles; header-only, and nothing of it reaches the program.
find_package(Boost 1.74 REQUIRED)
# Boost 1.74 counts thread_local as broken on 32-bit mingw-w64, and for
# that one missing feature Boost.Math prints a page of "CAUTION" messages
# about pre-C++11 modes into every Windows test build. The build is C++17;
# Boost.Math does without thread_local there, as the messages say.
if(WIN32)
  set_property(TARGET Boost::headers APPEND PROPERTY
               INTERFACE_COMPILE_DEFINITIONS
               BOOST_MATH_DISABLE_DEPRECATED_03_WARNING)
endif()

# Every test program includes gtest.h, a header that takes longer to compile
# than most of the tests themselves: it is compiled once a build, and each
# test program takes that precompiled header. Not in the sanitizer builds,
# where, with their debug information, reading it costs more than it saves.
if(NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  add_library(dravel_gtest_header OBJECT
              ${PROJECT_SOURCE_DIR}/tests/support/gtest_header.cc)
  target_link_libraries(dravel_gtest_header PRIVATE gtest)
  target_precompile_headers(dravel_gtest_header PRIVATE <gtest/gtest.h>)
endif()

# dravel_add_test(NAME [SHARDS N] SOURCE...): one test program. CTest runs
# it as one test, or with SHARDS as N tests NAME_1ofN .. NAME_NofN that
# share its cases out between them (GoogleTest's sharding), so that a
# program whose cases take minutes under an emulator runs them side by
# side. Each shard checks that it ran its whole share; a count above the
# number of cases fails. A shard count belongs with the program, the same
# on every build: the emulated builds are the ones that need it, and the
# native ones lose nothing by it.
function(dravel_add_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SHARDS" "")
  add_executable(${name} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE dravel_command gtest_main)
  if(TARGET dravel_gtest_header)
    target_precompile_headers(${name} REUSE_FROM dravel_gtest_header)
  endif()
  if(NOT arg_SHARDS OR arg_SHARDS EQUAL 1)
    add_test(NAME ${name} COMMAND ${name})
    return()
  endif()
  math(EXPR last "${arg_SHARDS} - 1")
  foreach(index RANGE ${last})
    math(EXPR number "${index} + 1")
    add_test(NAME ${name}_${number}of${arg_SHARDS}
      COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/gtest_shard.sh
              ${index} ${arg_SHARDS}
              ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${name}>)
  endforeach()
endfunction()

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

# dravel_add_test(NAME SOURCE...): one test program, run by CTest as one test.
function(dravel_add_test name)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dravel_command gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()

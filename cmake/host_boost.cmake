# For a cross toolchain: the tests' Boost.Math is header-only and the same
# for every target, so the host's copy serves; but /usr/include as a whole,
# named early, would put the host's C library headers before the target's.
# A directory holding only boost/ is safe.
set(_dravel_boost ${CMAKE_BINARY_DIR}/host-boost)
if(EXISTS /usr/include/boost/version.hpp AND NOT EXISTS ${_dravel_boost}/boost)
  file(MAKE_DIRECTORY ${_dravel_boost})
  file(CREATE_LINK /usr/include/boost ${_dravel_boost}/boost SYMBOLIC)
endif()
set(Boost_INCLUDE_DIR ${_dravel_boost} CACHE PATH "Boost's headers")

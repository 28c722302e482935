# What `cmake --install` puts in place, and the package CPack makes of it:
# a .deb on Linux (amd64, i386 or arm64), a .zip on Windows.

if(WIN32)
  # A folder to unpack anywhere: the program beside its README and licence.
  install(TARGETS dravel RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
else()
  install(TARGETS dravel RUNTIME DESTINATION bin)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/dravel.1 DESTINATION share/man/man1)
  if(NOT DRAVEL_PROGRAM_NAME STREQUAL "dravel")
    # So that `man dravel32` finds the one page.
    set(alias ${CMAKE_BINARY_DIR}/${DRAVEL_PROGRAM_NAME}.1)
    file(WRITE ${alias} ".so man1/dravel.1\n")
    install(FILES ${alias} DESTINATION share/man/man1)
  endif()
  # Where Debian looks for a package's licence.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/dravel
          RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME dravel)
set(CPACK_PACKAGE_VENDOR "the dravel authors")
set(CPACK_PACKAGE_CONTACT "the dravel authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "allocation shares from the success counts of competing arms")
set(CPACK_PACKAGE_DESCRIPTION
    "dravel reads a table of arms (id, successes, trials, weight) and prints \
each arm's share of future traffic: the weighted fraction of 5000 simulated \
rounds in which the arm's posterior Beta draw is the highest.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dravel-${PROJECT_VERSION}-win32)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends comes from dpkg-shlibdeps, from what the program really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
endif()
include(CPack)

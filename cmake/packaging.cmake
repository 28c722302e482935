# What `cmake --install` puts in place, and the package CPack makes of it:
# a .deb on Linux (amd64, i386 or arm64), a .zip on Windows.

if(WIN32)
  # A folder to unpack anywhere: the program beside its README and licence.
  install(TARGETS dravel RUNTIME DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          DESTINATION .)
else()
  install(TARGETS dravel RUNTIME DESTINATION bin)

  # Debian ships manual pages and changelogs compressed by gzip -9n: the
  # smallest file, with no name or time in its header, so that every build
  # of one source gives the same bytes.
  find_program(GZIP gzip REQUIRED)
  set(gzipped)
  foreach(pair "docs/dravel.1;dravel.1.gz" "debian/changelog;changelog.gz")
    list(GET pair 0 source)
    list(GET pair 1 output)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${output}
      COMMAND ${GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source}
              > ${CMAKE_BINARY_DIR}/${output}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source} VERBATIM)
    list(APPEND gzipped ${CMAKE_BINARY_DIR}/${output})
  endforeach()
  add_custom_target(dravel_gzipped_docs ALL DEPENDS ${gzipped})

  install(FILES ${CMAKE_BINARY_DIR}/dravel.1.gz DESTINATION share/man/man1)
  if(NOT DRAVEL_PROGRAM_NAME STREQUAL "dravel")
    # So that `man dravel32` finds the one page.
    set(alias ${CMAKE_BINARY_DIR}/${DRAVEL_PROGRAM_NAME}.1.gz)
    file(CREATE_LINK dravel.1.gz ${alias} SYMBOLIC)
    install(FILES ${alias} DESTINATION share/man/man1)
  endif()
  # Where Debian looks for a package's licence and its history (a package
  # whose version has no Debian revision has one changelog, changelog.gz).
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION share/doc/dravel
          RENAME copyright)
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION share/doc/dravel)
endif()

set(CPACK_PACKAGE_NAME dravel)
set(CPACK_PACKAGE_VENDOR "the dravel authors")
# The project has no mailing list or published address of its own, and the
# addresses in its history are placeholders of one checkout, not mailboxes.
# A name with an address under .invalid, which can never be delivered,
# satisfies Debian's "Name <address>" without sending mail to a stranger.
# The same line closes each entry of debian/changelog.
set(CPACK_PACKAGE_CONTACT "dravel maintainers <dravel@users.noreply.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "allocation shares from the success counts of competing arms")
# Debian's extended description: lines of at most 80 columns, each kept
# as written.
set(CPACK_PACKAGE_DESCRIPTION [[
dravel reads a table of arms (id, successes, trials, weight) and prints
each arm's share of future traffic: the weighted fraction of 5000
simulated rounds in which the arm's draw from its Beta posterior, under a
Jeffreys prior, is the highest.

It is one short run with no options: the table file in, one line per arm
out, and a compiler-style message with exit status 1 for a table it
rejects.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dravel-${PROJECT_VERSION}-win32)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/zip_assemble.cmake)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Depends comes from dpkg-shlibdeps, from what the program really links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Modes and sections of the staged files as Debian's helpers leave them.
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_staging.cmake)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/deb_assemble.cmake)
  set(CPACK_DRAVEL_OBJCOPY ${CMAKE_OBJCOPY})
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE arm64)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  else()
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
  endif()
endif()
include(CPack)

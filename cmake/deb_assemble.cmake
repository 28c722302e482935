# Run by CPack on the .deb it has made, before the package is copied out:
# the same staged tree and control files packed again by dpkg-deb, so that
# one commit gives one .deb whoever builds it, wherever and whenever.
# CPack's own archive cannot promise that: its ar members take their modes
# from the builder's umask, and its Installed-Size adds up the sizes that
# the staging filesystem gives its directories (4 KiB each on ext4, less on
# tmpfs). dpkg-deb writes fixed ar modes, root as owner and group, names in
# sorted order, and takes its times from SOURCE_DATE_EPOCH when it is set.
include(${CMAKE_CURRENT_LIST_DIR}/staged_package.cmake)
dravel_check_staged_package(deb_assemble .deb)
find_program(DPKG_DEB dpkg-deb REQUIRED)
find_program(TOUCH touch REQUIRED)
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(control "${root}/DEBIAN")

# Beside the package's own directories CPack leaves its control files, its
# two tarballs and debian-binary at the top of the staged tree: the control
# files go to DEBIAN as CPack packed them, the rest is dropped.
file(REMOVE_RECURSE "${control}")
file(MAKE_DIRECTORY "${control}")
file(ARCHIVE_EXTRACT INPUT "${root}/control.tar.gz" DESTINATION "${control}")
file(GLOB leftovers LIST_DIRECTORIES false "${root}/*")
file(REMOVE ${leftovers})
# The top of the tree is the package's "./", made under the builder's umask.
file(CHMOD "${root}" "${control}" PERMISSIONS OWNER_READ OWNER_WRITE
     OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The package has no maintainer scripts: every control file is data.
file(GLOB control_files "${control}/*")
file(CHMOD ${control_files} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
     WORLD_READ)

# Installed-Size as dpkg-gencontrol counts it: each file (or symbolic link)
# in whole KiB rounded up, each directory as 1 KiB.
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
set(kib 1)
foreach(entry IN LISTS entries)
  file(RELATIVE_PATH path "${root}" "${entry}")
  if(path MATCHES "^DEBIAN(/|$)")
    continue()
  elseif(IS_SYMLINK "${entry}")
    math(EXPR kib "${kib} + 1")
  elseif(IS_DIRECTORY "${entry}")
    math(EXPR kib "${kib} + 1")
  else()
    file(SIZE "${entry}" bytes)
    math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
  endif()
endforeach()
file(READ "${control}/control" fields)
string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n"
       fields "${fields}")
file(WRITE "${control}/control" "${fields}")

# Every entry takes the time of the commit, older ones too: dpkg-deb would
# only bring those newer than SOURCE_DATE_EPOCH down to it.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND "${TOUCH}" -h -d "@$ENV{SOURCE_DATE_EPOCH}"
                          "${root}" ${entries} COMMAND_ERROR_IS_FATAL ANY)
endif()

# gzip, as CPack compressed it; dpkg-deb's gzip header holds no time.
execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zgzip -z9
                        --build "${root}" "${CPACK_PACKAGE_FILES}"
                OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)

# Run by CPack on the staged tree of a .deb, before it is packed: what
# Debian's own helpers (dh_fixperms, dh_strip) would do to it. Modes are set
# here rather than left to the umask of whoever builds: CMake creates the
# staged directories with mkdir, which the umask narrows.
if(NOT CPACK_TEMPORARY_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "deb_staging: no staged tree at '${CPACK_TEMPORARY_DIRECTORY}'")
endif()
set(root "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
foreach(entry IN LISTS entries)
  file(RELATIVE_PATH path "${root}" "${entry}")
  if(IS_SYMLINK "${entry}")
    continue()
  elseif(IS_DIRECTORY "${entry}")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(path MATCHES "^usr/bin/")
    # The compilers' version strings in .comment are no use at run time.
    execute_process(COMMAND "${CPACK_DRAVEL_OBJCOPY}" --remove-section=.comment
                            "${entry}" COMMAND_ERROR_IS_FATAL ANY)
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(path MATCHES "^usr/")
    file(CHMOD "${entry}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
         WORLD_READ)
  endif()
endforeach()

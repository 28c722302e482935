# Run by CPack on the .zip it has made, before the package is copied out:
# the staged folder zipped again by Info-ZIP's zip, so that one commit gives
# one .zip whoever builds it, wherever and whenever. CPack's own archive
# cannot promise that: it takes its members in the order the staging
# filesystem lists them (creation order on ext4, the reverse on tmpfs),
# gives each one the builder's user and group ids, and writes its DOS times
# in the builder's time zone.
include(${CMAKE_CURRENT_LIST_DIR}/staged_package.cmake)
dravel_check_staged_package(zip_assemble .zip)
find_program(ZIP zip REQUIRED)
find_program(TOUCH touch REQUIRED)
set(folder "${CPACK_TEMPORARY_DIRECTORY}")
get_filename_component(top "${folder}" DIRECTORY)

# GLOB_RECURSE lists the names sorted, byte by byte.
file(GLOB_RECURSE files LIST_DIRECTORIES false "${folder}/*")
set(members)
foreach(file IN LISTS files)
  if(file MATCHES "\\.exe$")
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ
         WORLD_READ)
  endif()
  file(RELATIVE_PATH member "${top}" "${file}")
  list(APPEND members "${member}")
endforeach()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND "${TOUCH}" -d "@$ENV{SOURCE_DATE_EPOCH}" ${files}
                  COMMAND_ERROR_IS_FATAL ANY)
endif()

# -X leaves out the ids and the extra time fields, -D the folder entries
# (CPack wrote none either); a DOS time is local time, so the zone is UTC.
file(REMOVE "${CPACK_PACKAGE_FILES}")
set(ENV{TZ} UTC0)
execute_process(COMMAND "${ZIP}" -X -D -q -9 "${CPACK_PACKAGE_FILES}" ${members}
                WORKING_DIRECTORY "${top}" COMMAND_ERROR_IS_FATAL ANY)

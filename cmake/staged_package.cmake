# What CPack hands a post-build script that packs its package again: the
# staged folder and one package file. SCRIPT names the script in messages,
# KIND the package.
function(dravel_check_staged_package script kind)
  if(NOT CPACK_TEMPORARY_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
    message(FATAL_ERROR "${script}: no staged folder at '${CPACK_TEMPORARY_DIRECTORY}'")
  endif()
  list(LENGTH CPACK_PACKAGE_FILES count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${script}: want one ${kind}, got '${CPACK_PACKAGE_FILES}'")
  endif()
endfunction()

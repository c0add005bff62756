# Run by cpack after the install into its staging tree and before packing
# (CPACK_PRE_BUILD_SCRIPTS). The install makes each folder with mkdir(2),
# which takes the umask away from the mode it asks for, so under umask 077
# the folders would be packed 0700. Every folder of the tree is set to 0755
# here, whatever the umask of the packing; the files have their modes from
# the install already.
if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "package_folders.cmake: no staging tree ${CPACK_TEMPORARY_DIRECTORY}")
endif()
file(GLOB_RECURSE tamor_staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
set(tamor_staged_folders "${CPACK_TEMPORARY_DIRECTORY}")
foreach(entry IN LISTS tamor_staged)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    list(APPEND tamor_staged_folders "${entry}")
  endif()
endforeach()
file(CHMOD ${tamor_staged_folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
     GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

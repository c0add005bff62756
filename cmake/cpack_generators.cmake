# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE).
#
# The .tar.gz holds its top folder as an entry of its own, so that tar
# makes the folder with the package's mode and time: the tree is installed
# under that folder itself rather than added below it as a prefix, which
# gives no entry for it.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/${CPACK_PACKAGE_FILE_NAME}")
endif()

# The lintian overrides go into the .deb alone; every other package holds
# the tree that `cmake --install` makes. The .deb packs both components
# (a component excluded from a plain install) in one package.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL tamor debian)
endif()

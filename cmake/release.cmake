# What a release is made of: the programs linked statically, the manual
# pages with the release in their header, the install tree, and the packages
# that CPack makes of that tree. Included by the top-level CMakeLists.txt
# once the programs are defined.

set(tamor_programs tamor)
if(TARGET tamor-messages)
  list(APPEND tamor_programs tamor-messages)
endif()

# --- Static programs ---------------------------------------------------------
# A Release build links the programs statically, so that one file runs on any
# x86-64 host of its system, whatever C++ runtime that host has: a static
# position-independent executable where the toolchain can make one, else a
# plain static one. The sanitizer and fuzz builds stay dynamic, as their
# runtimes need. (The MinGW-w64 toolchain file links every program of the
# Windows build statically.)
if(NOT TAMOR_SANITIZE AND NOT TAMOR_FUZZ)
  if(WIN32 AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(tamor_static_flag -static)
  elseif(NOT WIN32 AND NOT APPLE)
    include(CheckLinkerFlag)
    check_linker_flag(CXX -static-pie TAMOR_LINKS_STATIC_PIE)
    if(TAMOR_LINKS_STATIC_PIE)
      set(tamor_static_flag -static-pie)
    else()
      check_linker_flag(CXX -static TAMOR_LINKS_STATIC)
      if(TAMOR_LINKS_STATIC)
        set(tamor_static_flag -static)
      endif()
    endif()
  endif()
  if(tamor_static_flag)
    foreach(program IN LISTS tamor_programs)
      target_link_options(${program} PRIVATE "$<$<CONFIG:Release>:${tamor_static_flag}>")
    endforeach()
  else()
    message(STATUS "This toolchain links no static program: Release programs are dynamic")
  endif()
endif()

# --- Manual pages ------------------------------------------------------------
# docs/*.1 are readable as they are checked in: each names a release in its
# header ("TAMOR 2.1b") and in its --version line ("(TAMOR) 2.1b"); the
# pages made here carry TAMOR_RELEASE in both places whatever the checked-in
# text says (and in place of any @TAMOR_RELEASE@). On POSIX systems the
# pages are installed compressed as Debian has them (gzip -9n: no name, no
# time stamp); in a Windows build, where no man reader is at hand, as plain
# text with CR LF line ends. They are made when CMake configures, so that an
# install works after a build of any target.
set(tamor_man_pages tamor.1)
if(TARGET tamor-messages)
  list(APPEND tamor_man_pages tamor-messages.1)
endif()
if(NOT WIN32)
  # The turn recipe's page goes with the recipe (the Windows package has a
  # batch file of its own instead).
  list(APPEND tamor_man_pages tamor-turn.1)
endif()
# tamor_release_page(SOURCE DEST): the page SOURCE with the release set.
function(tamor_release_page source dest)
  file(READ ${source} text)
  string(REGEX REPLACE "^(\\.TH [^\n]*\")TAMOR [^\"\n]*\"" "\\1TAMOR ${TAMOR_RELEASE}\""
         text "${text}")
  string(REGEX REPLACE "\\(TAMOR\\) [0-9][^\" \n]*" "(TAMOR) ${TAMOR_RELEASE}" text "${text}")
  file(CONFIGURE OUTPUT ${dest} CONTENT "${text}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
set(TAMOR_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(tamor_installed_pages)
if(WIN32)
  find_program(TAMOR_GROFF groff)
  if(NOT TAMOR_GROFF)
    message(WARNING "No groff (Debian: groff-base): the manual pages are packed as man(7) sources, not as text")
  endif()
else()
  find_program(TAMOR_GZIP gzip)
endif()
foreach(page IN LISTS tamor_man_pages)
  tamor_release_page(${CMAKE_SOURCE_DIR}/docs/${page} ${TAMOR_MAN_DIR}/${page})
  if(WIN32 AND TAMOR_GROFF)
    string(REGEX REPLACE "\\.1$" ".txt" text ${page})
    execute_process(COMMAND ${TAMOR_GROFF} -man -Tascii -P-cbou ${TAMOR_MAN_DIR}/${page}
                    OUTPUT_VARIABLE rendered RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "groff could not render docs/${page}")
    endif()
    string(REPLACE "\n" "\r\n" rendered "${rendered}")
    file(WRITE ${TAMOR_MAN_DIR}/${text} "${rendered}")
    list(APPEND tamor_installed_pages ${TAMOR_MAN_DIR}/${text})
  elseif(TAMOR_GZIP)
    execute_process(COMMAND ${TAMOR_GZIP} -9nkf ${TAMOR_MAN_DIR}/${page} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${TAMOR_MAN_DIR}/${page}")
    endif()
    list(APPEND tamor_installed_pages ${TAMOR_MAN_DIR}/${page}.gz)
  else()
    list(APPEND tamor_installed_pages ${TAMOR_MAN_DIR}/${page})
  endif()
endforeach()

# --- The install tree --------------------------------------------------------
# POSIX: PREFIX/bin, PREFIX/share/man/man1, PREFIX/share/doc/tamor (a short
# README, the copyright file, the changelog and the operator's recipes in
# examples/), PREFIX/share/tamor (tamor-turn, the recipe that the systemd
# and cron recipes run) and PREFIX/share/bash-completion/completions. The
# .deb also gets its lintian overrides. Windows: everything in one folder.
#
# Every file the install makes is 0644 or 0755 and every folder it makes
# 0755 whatever the umask (mkdir(2) narrows the mode by the umask, so the
# folders are set once the files are in; cpack sets those of its staging
# tree: package_folders.cmake), so the packages carry the same modes
# wherever they are made.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME tamor)
include(GNUInstallDirs)
if(WIN32)
  set(tamor_bin_dir .)
  set(tamor_man_dir .)
  set(tamor_doc_dir .)
else()
  set(tamor_bin_dir ${CMAKE_INSTALL_BINDIR})
  set(tamor_man_dir ${CMAKE_INSTALL_MANDIR}/man1)
  set(tamor_doc_dir ${CMAKE_INSTALL_DOCDIR})
endif()
if(NOT WIN32)
  # The folders this install makes: noted before the first file goes in,
  # set to 0755 after the last (the end of this file), whatever the umask.
  # Folders that were there already keep their modes.
  set(tamor_install_folders ${tamor_bin_dir} ${tamor_man_dir} ${tamor_doc_dir}/examples
      ${CMAKE_INSTALL_DATADIR}/tamor ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
      ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
  set(tamor_folder_chain)
  foreach(folder IN LISTS tamor_install_folders)
    while(NOT folder STREQUAL "" AND NOT folder STREQUAL ".")
      list(APPEND tamor_folder_chain ${folder})
      get_filename_component(folder ${folder} DIRECTORY)
    endwhile()
  endforeach()
  list(REMOVE_DUPLICATES tamor_folder_chain)
  install(CODE "set(tamor_folder_chain [[${tamor_folder_chain}]])" ALL_COMPONENTS)
  install(CODE [[
    set(tamor_made_folders)
    foreach(folder IN LISTS tamor_folder_chain)
      set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
      if(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
        list(APPEND tamor_made_folders "${path}")
      endif()
    endforeach()]] ALL_COMPONENTS)
endif()
install(TARGETS ${tamor_programs} RUNTIME DESTINATION ${tamor_bin_dir})
if(NOT WIN32 AND CMAKE_OBJCOPY)
  # A stripped install (cmake --install --strip, and CPack's) also drops the
  # compiler's notes, which no reader of the programs needs.
  foreach(program IN LISTS tamor_programs)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
                                --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${tamor_bin_dir}/${program}\"
                        RESULT_VARIABLE rc)
        if(NOT rc EQUAL 0)
          message(FATAL_ERROR \"objcopy could not strip ${program}\")
        endif()
      endif()")
  endforeach()
endif()
install(FILES ${tamor_installed_pages} DESTINATION ${tamor_man_dir})
if(WIN32)
  # The README for Windows, a batch file, copyright.txt, the version resources.
  include(${CMAKE_CURRENT_LIST_DIR}/windows_package.cmake)
else()
  # The changelog as Debian has it: gzip -9n.
  set(tamor_changelog ${CMAKE_BINARY_DIR}/changelog)
  configure_file(docs/changelog ${tamor_changelog} COPYONLY)
  if(TAMOR_GZIP)
    execute_process(COMMAND ${TAMOR_GZIP} -9nkf ${tamor_changelog} RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${tamor_changelog}")
    endif()
    set(tamor_changelog ${tamor_changelog}.gz)
  endif()
  install(FILES docs/installed-readme.md DESTINATION ${tamor_doc_dir} RENAME README.md)
  install(FILES docs/copyright ${tamor_changelog} DESTINATION ${tamor_doc_dir})
  install(FILES examples/recipes/tamor@.service examples/recipes/tamor@.timer
                examples/recipes/tamor.cron examples/recipes/tamor.logrotate
          DESTINATION ${tamor_doc_dir}/examples)
  install(PROGRAMS examples/recipes/tamor-turn DESTINATION ${CMAKE_INSTALL_DATADIR}/tamor)
  install(FILES completions/tamor completions/tamor-messages
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  # The .deb's alone (cpack_generators.cmake).
  install(FILES docs/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
          RENAME tamor COMPONENT debian EXCLUDE_FROM_ALL)
endif()

if(NOT WIN32)
  install(CODE [[
    foreach(path IN LISTS tamor_made_folders)
      if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
        file(CHMOD "${path}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
             GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
      endif()
    endforeach()]] ALL_COMPONENTS)
endif()

# --- Packages ----------------------------------------------------------------
# `cpack` in the build directory (the package and windows-package workflows)
# packs the install tree into BUILD/packages: a .tar.gz and a .deb on Linux,
# a .zip for Windows, with its checksum. The programs are stripped in the
# packages.
set(CPACK_PACKAGE_NAME tamor)
set(CPACK_PACKAGE_VERSION ${TAMOR_RELEASE})
set(CPACK_PACKAGE_VENDOR "TAMOR")
# The .deb's Maintainer: a name and an address, as Debian policy asks. The
# address takes no mail; questions go to the project's issue tracker.
set(CPACK_PACKAGE_CONTACT "TAMOR developers <noreply@tamor.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION [[
Run by the host of a VGAP play-by-mail game between turns, tamor reads the
jump gate configuration, the jump gates among the host's UFO objects and the
ship positions of a game directory, decides for every gate and race whether a
ship of that race is within range, writes a run log with a table of the
sightings, and posts in-game messages to the races through the host's
external message files. tamor-messages lists and checks that message queue.]])
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/docs/installed-readme.md)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
# Windows: the programs are stripped as they are linked (windows_package.cmake).
if(NOT WIN32)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_VERBATIM_VARIABLES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-${CMAKE_SYSTEM_PROCESSOR})
  # Beside the .zip its SHA-256 (.zip.sha256, as sha256sum writes it), for a
  # download to be checked against (Get-FileHash, certutil -hashfile).
  set(CPACK_PACKAGE_CHECKSUM SHA256)
else()
  set(CPACK_GENERATOR TGZ DEB)
  string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" CPACK_SYSTEM_NAME)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Host tools, not a game: the programs stay in /usr/bin, on root's PATH.
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The programs are static: the package depends on nothing.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "")
  # Built-Using: the Debian source packages of the static runtime linked
  # into the programs (the C library, the C++ library, libgcc), each with
  # the version that dpkg has installed when the build is configured, as
  # Debian policy asks of a package linked statically. CPack has no
  # variable for the field, so it follows the Source field's value on a
  # line of its own. Outside Debian (no dpkg) the field is left out.
  find_program(TAMOR_DPKG_QUERY dpkg-query)
  set(tamor_built_using)
  if(TAMOR_DPKG_QUERY AND NOT TAMOR_SANITIZE AND NOT TAMOR_FUZZ)
    foreach(library libc.a libstdc++.a libgcc.a libgcc_eh.a)
      execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${library}
                      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0 OR NOT IS_ABSOLUTE "${path}")
        continue()
      endif()
      file(REAL_PATH "${path}" path)
      execute_process(COMMAND ${TAMOR_DPKG_QUERY} -S ${path} OUTPUT_VARIABLE owner
                      RESULT_VARIABLE rc ERROR_QUIET)
      string(REGEX REPLACE ":[ ].*" "" owner "${owner}")
      if(rc EQUAL 0 AND owner MATCHES "^[a-z0-9][a-z0-9+.:-]*$")
        execute_process(COMMAND ${TAMOR_DPKG_QUERY} -W "-f=\${source:Package} (= \${source:Version})"
                                ${owner}
                        OUTPUT_VARIABLE source RESULT_VARIABLE rc ERROR_QUIET)
        if(rc EQUAL 0 AND source MATCHES "^[a-z0-9][a-z0-9+.-]* \\(= [^)]+\\)$")
          list(APPEND tamor_built_using "${source}")
        endif()
      endif()
    endforeach()
    list(REMOVE_DUPLICATES tamor_built_using)
  endif()
  if(tamor_built_using)
    list(JOIN tamor_built_using ", " tamor_built_using)
    set(CPACK_DEBIAN_PACKAGE_SOURCE "tamor\nBuilt-Using: ${tamor_built_using}")
    message(STATUS "The .deb is built using ${tamor_built_using}")
  else()
    message(STATUS "No dpkg to name the static runtime's source packages: the .deb has no Built-Using")
  endif()
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_generators.cmake)
# Every folder of a package 0755 whatever the umask (package_folders.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/package_folders.cmake)
include(CPack)

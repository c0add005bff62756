# What the Windows .zip holds beside the programs and their text manuals
# (cmake/release.cmake): a README for Windows, a batch file for one turn and
# the copyright file, each in CR LF, in the one folder of the package; and
# in each program a version resource and an application manifest. Included
# by cmake/release.cmake in a Windows build.

enable_language(RC)
set(tamor_windows_dir ${CMAKE_SOURCE_DIR}/packaging/windows)
set(tamor_windows_out ${CMAKE_BINARY_DIR}/windows-package)

# tamor_crlf_file(SOURCE DEST): SOURCE with its @VARIABLES@ filled in and
# every line ended in CR LF, as Notepad and cmd.exe read text.
function(tamor_crlf_file source dest)
  configure_file(${source} ${dest}.lf @ONLY)
  file(READ ${dest}.lf text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${dest} "${text}")
endfunction()

tamor_crlf_file(${tamor_windows_dir}/README.txt.in ${tamor_windows_out}/README.txt)
tamor_crlf_file(${tamor_windows_dir}/tamor-turn.bat.in ${tamor_windows_out}/tamor-turn.bat)
tamor_crlf_file(${CMAKE_SOURCE_DIR}/docs/copyright ${tamor_windows_out}/copyright.txt)
install(FILES ${tamor_windows_out}/README.txt ${tamor_windows_out}/tamor-turn.bat
              ${tamor_windows_out}/copyright.txt
        DESTINATION .)

# The version resource (FileVersion, ProductVersion: the release) and the
# manifest (the Windows versions it is made for, run as invoked) of each
# program.
set(tamor_description_tamor "TAMOR: jump gate sightings for the races of a VGAP game")
set(tamor_description_tamor-messages "TAMOR: the message queue of a VGAP game, listed and checked")
foreach(TAMOR_PROGRAM IN LISTS tamor_programs)
  set(TAMOR_PROGRAM_DESCRIPTION ${tamor_description_${TAMOR_PROGRAM}})
  set(TAMOR_PROGRAM_MANIFEST ${tamor_windows_out}/${TAMOR_PROGRAM}.manifest)
  configure_file(${tamor_windows_dir}/program.manifest.in ${TAMOR_PROGRAM_MANIFEST} @ONLY)
  configure_file(${tamor_windows_dir}/program.rc.in ${tamor_windows_out}/${TAMOR_PROGRAM}.rc
                 @ONLY)
  target_sources(${TAMOR_PROGRAM} PRIVATE ${tamor_windows_out}/${TAMOR_PROGRAM}.rc)
endforeach()

# The programs' headers. The subsystem version is the oldest Windows that
# runs them: Windows 7 (6.1), for FindFirstFileExW's FindExInfoBasic; the
# newest functions they import (ReOpenFile, CreateMutexExW,
# GetFinalPathNameByHandleW, GetFileInformationByHandleEx) are Vista's. The
# time stamp is the source's date, not the build's clock, so that one
# source builds to the same bytes: SOURCE_DATE_EPOCH where the environment
# of the configure step sets it, else the date of the last commit, else
# none at all (0). The linker, and a strip, take it from the environment.
# Release programs are stripped as they are linked, so that the package
# holds the very files that the suite ran (cpack's strip would stamp them
# anew).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set(tamor_source_date "$ENV{SOURCE_DATE_EPOCH}")
  if(tamor_source_date STREQUAL "")
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                      WORKING_DIRECTORY ${CMAKE_SOURCE_DIR} OUTPUT_VARIABLE tamor_source_date
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        set(tamor_source_date "")
      endif()
    endif()
  endif()
  set(TAMOR_SOURCE_DATE_EPOCH "${tamor_source_date}" CACHE INTERNAL "the programs' time stamp")
  foreach(program IN LISTS tamor_programs)
    target_link_options(${program} PRIVATE -Wl,--major-subsystem-version,6
                        -Wl,--minor-subsystem-version,1 -Wl,--major-os-version,6
                        -Wl,--minor-os-version,1 "$<$<CONFIG:Release>:-s>")
    if(tamor_source_date MATCHES "^[0-9]+$")
      set_property(TARGET ${program} PROPERTY CXX_LINKER_LAUNCHER
                   ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${tamor_source_date})
    else()
      target_link_options(${program} PRIVATE -Wl,--no-insert-timestamp)
    endif()
  endforeach()
endif()

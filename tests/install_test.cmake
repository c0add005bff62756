# cmake --install into a scratch prefix: the tree holds both programs and the
# manual pages, and nothing else; the installed programs run.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -P install_test.cmake

foreach(var BUILD_DIR SOURCE_DIR PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_test.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()

# Exactly these files, under the conventional folders.
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected bin/tamor bin/tamor-messages share/man/man1/tamor-messages.1 share/man/man1/tamor.1)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed tree:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(page tamor.1 tamor-messages.1)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files
                          ${SOURCE_DIR}/docs/${page} ${PREFIX}/share/man/man1/${page}
                  RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "installed ${page} differs from docs/${page}")
  endif()
  # The page must be clean man(7): groff warns of every fault it meets.
  find_program(GROFF groff)
  if(GROFF)
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${PREFIX}/share/man/man1/${page}
                    RESULT_VARIABLE rc ERROR_VARIABLE warnings)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "groff on ${page}:\n${warnings}")
    endif()
  endif()
endforeach()

# The installed programs are the real ones: a run of the sample game, then
# tamor-messages on what it posted.
set(game ${PREFIX}/../install-test-game)
file(REMOVE_RECURSE ${game})
file(COPY ${SOURCE_DIR}/examples/sample_game/ DESTINATION ${game})
execute_process(COMMAND ${PREFIX}/bin/tamor ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE screen)
if(NOT rc EQUAL 0 OR NOT screen MATCHES "Processing messages in MESS/MESSPNT.EXT")
  message(FATAL_ERROR "installed tamor on the sample game: status ${rc}\n${screen}")
endif()
execute_process(COMMAND ${PREFIX}/bin/tamor-messages ${game}
                RESULT_VARIABLE rc OUTPUT_VARIABLE listing)
if(NOT rc EQUAL 0 OR NOT listing MATCHES "Count 26\n" OR NOT listing MATCHES "Check: consistent\n$")
  message(FATAL_ERROR "installed tamor-messages on the sample game: status ${rc}\n${listing}")
endif()
file(REMOVE_RECURSE ${game})

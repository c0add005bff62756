# cmake --install into a scratch prefix: the tree holds the programs (tamor,
# and tamor-messages when MESSAGES is true), their manual pages and the turn
# recipe's, the short README, the copyright file, the changelog, the recipes
# and the bash completion, and nothing else; the pages carry the release and
# are compressed as Debian has them; the installed programs run.
#   cmake -DBUILD_DIR=... -DSOURCE_DIR=... -DPREFIX=... -DRELEASE=... -DMESSAGES=ON|OFF
#         [-DGZIP=...] -P install_tree.cmake

foreach(var BUILD_DIR SOURCE_DIR PREFIX RELEASE MESSAGES)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_tree.cmake needs -D${var}=...")
  endif()
endforeach()
set(programs tamor)
if(MESSAGES)
  list(APPEND programs tamor-messages)
endif()

# Every program started here has a limit of its own, so that one that does
# not end fails this test in a minute, by name.
# The install runs under the strictest umask: the folders it makes are 0755
# all the same, and a folder that was there keeps its mode.
file(REMOVE_RECURSE ${PREFIX})
file(MAKE_DIRECTORY ${PREFIX}/share/man)
execute_process(COMMAND chmod 0750 ${PREFIX}/share/man)
execute_process(COMMAND sh -c "umask 077 && exec \"$0\" --install \"$1\" --prefix \"$2\""
                        ${CMAKE_COMMAND} ${BUILD_DIR} ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc}):\n${out}")
endif()
execute_process(COMMAND find ${PREFIX} -mindepth 1 -type d ( -path ${PREFIX}/share/man -perm 0750
                                                              -o -perm 0755 ) -o -type d -print
                RESULT_VARIABLE rc OUTPUT_VARIABLE wrong ERROR_VARIABLE wrong TIMEOUT 60)
if(NOT rc EQUAL 0 OR NOT wrong STREQUAL "")
  message(FATAL_ERROR "folders of the install under umask 077 not 0755 (share/man: 0750 as it was):\n${wrong}")
endif()

# Exactly these files, under the conventional folders.
set(suffix "")
if(GZIP)
  set(suffix .gz)
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
set(expected share/doc/tamor/README.md share/doc/tamor/copyright
    share/doc/tamor/changelog${suffix} share/doc/tamor/examples/tamor.cron
    share/doc/tamor/examples/tamor.logrotate share/doc/tamor/examples/tamor@.service
    share/doc/tamor/examples/tamor@.timer share/tamor/tamor-turn
    share/bash-completion/completions/tamor share/bash-completion/completions/tamor-messages)
foreach(program IN LISTS programs)
  list(APPEND expected bin/${program} share/man/man1/${program}.1${suffix})
endforeach()
list(APPEND expected share/man/man1/tamor-turn.1${suffix})
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed tree:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(doc docs/installed-readme.md:share/doc/tamor/README.md
           docs/copyright:share/doc/tamor/copyright
           completions/tamor:share/bash-completion/completions/tamor
           completions/tamor-messages:share/bash-completion/completions/tamor-messages
           examples/recipes/tamor-turn:share/tamor/tamor-turn)
  string(REPLACE ":" ";" pair ${doc})
  list(GET pair 0 source)
  list(GET pair 1 installed)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/${source}
                          ${PREFIX}/${installed} RESULT_VARIABLE differs TIMEOUT 60)
  if(differs)
    message(FATAL_ERROR "installed ${installed} differs from ${source}")
  endif()
endforeach()

set(pages ${PREFIX}/../install-test-pages)
file(REMOVE_RECURSE ${pages})
file(MAKE_DIRECTORY ${pages})
foreach(program IN LISTS programs ITEMS tamor-turn)
  set(page ${program}.1)
  set(installed_page ${PREFIX}/share/man/man1/${page}${suffix})
  if(GZIP)
    # gzip -9n: maximum compression, and neither the file's name nor a time
    # stamp in the header (flag byte without FNAME, MTIME 0), so that the
    # package's bytes do not depend on when it was built.
    file(READ ${installed_page} header LIMIT 10 HEX)
    string(SUBSTRING "${header}" 0 6 magic)
    string(SUBSTRING "${header}" 6 2 flags)
    string(SUBSTRING "${header}" 8 8 mtime)
    string(SUBSTRING "${header}" 16 2 extra_flags)
    if(NOT magic STREQUAL "1f8b08" OR NOT flags STREQUAL "00" OR NOT mtime STREQUAL "00000000"
       OR NOT extra_flags STREQUAL "02")
      message(FATAL_ERROR "${page}${suffix} is not compressed with gzip -9n: header ${header}")
    endif()
    execute_process(COMMAND ${GZIP} -dc ${installed_page} OUTPUT_FILE ${pages}/${page}
                    RESULT_VARIABLE rc TIMEOUT 60)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${page}${suffix} does not decompress")
    endif()
  else()
    file(COPY ${installed_page} DESTINATION ${pages})
  endif()

  # The source page, readable as checked in (a release, no placeholder),
  # with the release in its header and --version line and nothing else
  # changed.
  file(READ ${SOURCE_DIR}/docs/${page} source)
  if(source MATCHES "@TAMOR_RELEASE@" OR NOT source MATCHES "^\\.TH [A-Z-]+ 1 [0-9-]+ \"TAMOR [^\"]+\" ")
    message(FATAL_ERROR "docs/${page} as checked in: no release in its header, or @TAMOR_RELEASE@ left")
  endif()
  string(REGEX REPLACE "^(\\.TH [^\n]*\")TAMOR [^\"\n]*\"" "\\1TAMOR ${RELEASE}\"" source "${source}")
  string(REGEX REPLACE "\\(TAMOR\\) [0-9][^\" \n]*" "(TAMOR) ${RELEASE}" source "${source}")
  file(READ ${pages}/${page} text)
  if(NOT text STREQUAL source)
    message(FATAL_ERROR "installed ${page} is not docs/${page} with the release ${RELEASE}")
  endif()
  if(NOT text MATCHES "^\\.TH [A-Z-]+ 1 [0-9-]+ \"TAMOR ${RELEASE}\" ")
    message(FATAL_ERROR "installed ${page}: no release ${RELEASE} in its header")
  endif()

  # The page must be clean man(7): groff warns of every fault it meets.
  find_program(GROFF groff)
  if(GROFF)
    execute_process(COMMAND ${GROFF} -man -Tutf8 -ww -z ${pages}/${page}
                    RESULT_VARIABLE rc ERROR_VARIABLE warnings TIMEOUT 60)
    if(NOT rc EQUAL 0 OR NOT warnings STREQUAL "")
      message(FATAL_ERROR "groff on ${page}:\n${warnings}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${pages})

# The installed programs are the real ones: a run of the sample game, then
# tamor-messages, where it is built, on what it posted.
set(game ${PREFIX}/../install-test-game)
file(REMOVE_RECURSE ${game})
file(COPY ${SOURCE_DIR}/examples/sample_game/ DESTINATION ${game})
execute_process(COMMAND ${PREFIX}/bin/tamor ${game} RESULT_VARIABLE rc OUTPUT_VARIABLE screen
                TIMEOUT 10)
if(NOT rc EQUAL 0 OR NOT screen MATCHES "Processing messages in MESS/MESSPNT.EXT")
  message(FATAL_ERROR "installed tamor on the sample game: status ${rc}\n${screen}")
endif()
if(MESSAGES)
  execute_process(COMMAND ${PREFIX}/bin/tamor-messages ${game}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE listing TIMEOUT 10)
  if(NOT rc EQUAL 0 OR NOT listing MATCHES "Count 26\n" OR NOT listing MATCHES "Check: consistent\n$")
    message(FATAL_ERROR "installed tamor-messages on the sample game: status ${rc}\n${listing}")
  endif()
endif()
execute_process(COMMAND ${PREFIX}/bin/tamor --version RESULT_VARIABLE rc OUTPUT_VARIABLE version
                TIMEOUT 10)
if(NOT rc EQUAL 0 OR NOT version MATCHES "^tamor \\(TAMOR\\) ${RELEASE}\n")
  message(FATAL_ERROR "installed tamor --version: status ${rc}\n${version}")
endif()
file(REMOVE_RECURSE ${game})

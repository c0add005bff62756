# The libraries that tamor-messages and the tests build with. tamor itself
# needs none of them. Each is looked for in this order, without root and
# without changing the system:
#
#   1. an installed copy: find_package(), so nlohmann_json_DIR, GTest_ROOT,
#      CMAKE_PREFIX_PATH and the like point it elsewhere;
#   2. the upstream release, fetched by FetchContent into the build tree
#      and checked against its SHA-256;
#   3. on a machine whose package manager is apt, the distribution's package,
#      downloaded by `apt-get download` into the build tree (apt checks it
#      against the archive's signed index, and the SHA-256 apt lists for it
#      is checked here again), unpacked there and kept with its hash.
#
# Every step that uses the network is bounded: a source that does not answer
# within TAMOR_FETCH_TIMEOUT seconds is given up, and once a source has
# failed it is not tried again in the same configure. With
# FETCHCONTENT_FULLY_DISCONNECTED=ON no step uses the network; what an
# earlier configure fetched is still used. nlohmann-json that cannot be had
# ends the configure with one message naming its package; GoogleTest that
# cannot be had leaves the tests out (tests/CMakeLists.txt) and the programs
# build.

include(FetchContent)

set(TAMOR_FETCH_TIMEOUT 8 CACHE STRING
    "Seconds a source of the libraries may stay silent before configure gives it up and goes on")
set(TAMOR_DEPS_DIR ${CMAKE_BINARY_DIR}/_deps)

# The upstream releases (FetchContent), with their hashes.
set(tamor_nlohmann_json_url
    https://github.com/nlohmann/json/releases/download/v3.11.3/json.tar.xz)
set(tamor_nlohmann_json_sha256 d6c65aca6b1ed68e7a182f4757257b107ae403032760ed6ef121c9d55e81757d)
set(tamor_googletest_url https://github.com/google/googletest/archive/refs/tags/v1.14.0.tar.gz)
set(tamor_googletest_sha256 8ad598c73ad796e0d8280b082cebd82a630d73e73cd3c70057938a6501bba5d7)

# Sets `out` to whether the network may be used for `source` (a host name,
# or "apt"): not when disconnected, not once it failed in this configure.
function(tamor_may_fetch source out)
  get_property(failed GLOBAL PROPERTY tamor_failed_sources)
  if(FETCHCONTENT_FULLY_DISCONNECTED OR source IN_LIST failed)
    set(${out} OFF PARENT_SCOPE)
  else()
    set(${out} ON PARENT_SCOPE)
  endif()
endfunction()

function(tamor_source_failed source)
  set_property(GLOBAL APPEND PROPERTY tamor_failed_sources ${source})
endfunction()

# Makes the upstream release of `name` available with FetchContent, when
# the release's host answers a bounded probe first (FetchContent's own
# download ends the configure when it fails, and waits on a network that
# stalls). Sets `out_populated` to whether its sources are in the build tree
# and added to the build. What an earlier configure fetched is used without
# the network.
function(tamor_fetch_release name url sha256 out_populated)
  set(${out_populated} OFF PARENT_SCOPE)
  string(TOLOWER ${name} lower)
  FetchContent_Declare(${name} URL ${url} URL_HASH SHA256=${sha256}
                       TIMEOUT 600 INACTIVITY_TIMEOUT ${TAMOR_FETCH_TIMEOUT}
                       DOWNLOAD_EXTRACT_TIMESTAMP ON
                       FIND_PACKAGE_ARGS ${ARGN})
  set(source ${FETCHCONTENT_BASE_DIR}/${lower}-src)
  string(TOUPPER ${name} upper)
  if(NOT EXISTS ${source}/CMakeLists.txt AND NOT FETCHCONTENT_SOURCE_DIR_${upper})
    string(REGEX MATCH "^[a-z]+://([^/]+)/" host_match ${url})
    set(host ${CMAKE_MATCH_1})
    tamor_may_fetch(${host} may)
    if(NOT may)
      return()
    endif()
    message(STATUS "${name}: fetching ${url} (at most ${TAMOR_FETCH_TIMEOUT} s)")
    set(probe ${TAMOR_DEPS_DIR}/${lower}-probe)
    file(DOWNLOAD ${url} ${probe} STATUS status RANGE_START 0 RANGE_END 0
         TIMEOUT ${TAMOR_FETCH_TIMEOUT} INACTIVITY_TIMEOUT ${TAMOR_FETCH_TIMEOUT})
    file(REMOVE ${probe})
    list(GET status 0 code)
    if(NOT code EQUAL 0)
      list(GET status 1 reason)
      message(STATUS "${name}: ${host} not reached (${reason})")
      tamor_source_failed(${host})
      return()
    endif()
  endif()
  FetchContent_MakeAvailable(${name})
  set(${out_populated} ON PARENT_SCOPE)
  set(${lower}_SOURCE_DIR ${${lower}_SOURCE_DIR} PARENT_SCOPE)
endfunction()

# Downloads the package `package` with apt-get into the build tree, checks
# it against the SHA-256 that apt lists for it, and unpacks it into
# ${TAMOR_DEPS_DIR}/<package>. The package and its hash are kept beside the
# unpacked tree, and checked again at every configure. Sets `out_root` to
# the unpacked tree (the package's "/"), or to "" when it could not be had.
# With KEPT, only what an earlier configure downloaded is taken.
function(tamor_apt_package package out_root)
  set(${out_root} "" PARENT_SCOPE)
  find_program(TAMOR_APT_GET apt-get)
  find_program(TAMOR_APT_CACHE apt-cache)
  if(NOT TAMOR_APT_GET OR NOT TAMOR_APT_CACHE)
    return()
  endif()
  set(root ${TAMOR_DEPS_DIR}/${package})
  set(kept ${TAMOR_DEPS_DIR}/${package}-deb)
  # The hash of the version apt would install: a local look-up.
  execute_process(COMMAND ${TAMOR_APT_CACHE} show --no-all-versions ${package}
                  OUTPUT_VARIABLE shown ERROR_QUIET RESULT_VARIABLE status TIMEOUT 30)
  string(REGEX MATCH "\nSHA256: ([0-9a-f]+)" sha_match "\n${shown}")
  set(expected ${CMAKE_MATCH_1})
  if(NOT status EQUAL 0 OR NOT expected)
    return()
  endif()
  # What an earlier configure unpacked, when its package is still the one
  # apt lists, unchanged.
  file(GLOB debs ${kept}/*.deb)
  if(debs AND EXISTS ${root}/.sha256)
    list(GET debs 0 deb)
    file(SHA256 ${deb} actual)
    file(READ ${root}/.sha256 recorded)
    string(STRIP "${recorded}" recorded)
    if(actual STREQUAL expected AND recorded STREQUAL expected)
      set(${out_root} ${root} PARENT_SCOPE)
      return()
    endif()
  endif()
  tamor_may_fetch(apt may)
  if(NOT may OR "KEPT" IN_LIST ARGN)
    return()
  endif()
  file(REMOVE_RECURSE ${kept} ${root})
  file(MAKE_DIRECTORY ${kept} ${root})
  message(STATUS "${package}: apt-get download into the build tree (at most ${TAMOR_FETCH_TIMEOUT} s without an answer)")
  # apt makes two connections to a source that does not answer.
  math(EXPR connect "(${TAMOR_FETCH_TIMEOUT} + 1) / 2")
  math(EXPR limit "${TAMOR_FETCH_TIMEOUT} * 10")
  execute_process(COMMAND ${TAMOR_APT_GET} -q -o Acquire::Retries=0
                          -o Acquire::http::Timeout=${connect}
                          -o Acquire::https::Timeout=${connect}
                          download ${package}
                  WORKING_DIRECTORY ${kept} RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_VARIABLE error TIMEOUT ${limit})
  file(GLOB debs ${kept}/*.deb)
  if(NOT status EQUAL 0 OR NOT debs)
    tamor_source_failed(apt)
    string(REGEX MATCH "(^|\n)E: [^\n]*" error "${error}")
    string(STRIP "${error}" error)
    message(STATUS "${package}: apt-get download failed (${status}) ${error}")
    return()
  endif()
  list(GET debs 0 deb)
  file(SHA256 ${deb} actual)
  if(NOT actual STREQUAL expected)
    message(STATUS "${package}: the downloaded package does not have the SHA-256 apt lists")
    file(REMOVE_RECURSE ${kept} ${root})
    return()
  endif()
  # A .deb is an ar archive holding data.tar.*, which CMake's own tar reads.
  set(work ${TAMOR_DEPS_DIR}/${package}-unpack)
  file(REMOVE_RECURSE ${work})
  file(MAKE_DIRECTORY ${work})
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${deb}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  file(GLOB data ${work}/data.tar.*)
  if(status EQUAL 0 AND data)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${data}
                    WORKING_DIRECTORY ${root} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  endif()
  file(REMOVE_RECURSE ${work})
  if(NOT status EQUAL 0 OR NOT data)
    file(REMOVE_RECURSE ${root})
    return()
  endif()
  file(WRITE ${root}/.sha256 "${actual}\n")
  set(${out_root} ${root} PARENT_SCOPE)
endfunction()

# Sets `out` to the folder of nlohmann/json.hpp among the include folders
# of the target nlohmann_json::nlohmann_json, or to "".
function(tamor_nlohmann_json_headers out)
  set(${out} "" PARENT_SCOPE)
  get_target_property(dirs nlohmann_json::nlohmann_json INTERFACE_INCLUDE_DIRECTORIES)
  foreach(dir IN LISTS dirs)
    string(REGEX REPLACE "^\\$<BUILD_INTERFACE:(.*)>$" "\\1" dir "${dir}")
    if(EXISTS "${dir}/nlohmann/json.hpp")
      set(${out} ${dir} PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

# Sets `out` to the headers' folder of the package unpacked at `root`.
function(tamor_nlohmann_json_from root out)
  set(${out} "" PARENT_SCOPE)
  find_package(nlohmann_json 3.11 CONFIG QUIET PATHS ${root}/usr NO_DEFAULT_PATH
               CMAKE_FIND_ROOT_PATH_BOTH)
  if(nlohmann_json_FOUND)
    tamor_nlohmann_json_headers(dir)
    set(${out} ${dir} PARENT_SCOPE)
    message(STATUS "nlohmann-json ${nlohmann_json_VERSION}: ${nlohmann_json_DIR}")
  endif()
endfunction()

# nlohmann-json, header-only, for tamor-messages. Its headers are copied into
# the build tree, so that a cross build uses them without taking the whole of
# the build machine's /usr/include. Sets the target tamor_nlohmann_json.
function(tamor_obtain_nlohmann_json)
  set(include_dir "")
  # A copy that an earlier configure unpacked is checked again below.
  string(FIND "${nlohmann_json_DIR}" "${TAMOR_DEPS_DIR}/" in_build_tree)
  if(in_build_tree EQUAL 0)
    unset(nlohmann_json_DIR CACHE)
  endif()
  # Header-only and the same for every system, so a cross build takes the
  # build machine's too.
  find_package(nlohmann_json 3.11 CONFIG QUIET CMAKE_FIND_ROOT_PATH_BOTH)
  if(nlohmann_json_FOUND)
    tamor_nlohmann_json_headers(include_dir)
    message(STATUS "nlohmann-json ${nlohmann_json_VERSION}: ${nlohmann_json_DIR}")
  endif()
  if(NOT include_dir)
    tamor_apt_package(nlohmann-json3-dev root KEPT)
    if(root)
      tamor_nlohmann_json_from(${root} include_dir)
    endif()
  endif()
  if(NOT include_dir)
    # Only its headers are used (copied below): nothing of it is installed.
    set(JSON_Install OFF CACHE INTERNAL "")
    tamor_fetch_release(nlohmann_json ${tamor_nlohmann_json_url} ${tamor_nlohmann_json_sha256}
                        fetched 3.11 CONFIG CMAKE_FIND_ROOT_PATH_BOTH)
    if(fetched AND TARGET nlohmann_json::nlohmann_json
       AND EXISTS ${nlohmann_json_SOURCE_DIR}/single_include/nlohmann/json.hpp)
      set(include_dir ${nlohmann_json_SOURCE_DIR}/single_include)
    elseif(fetched AND TARGET nlohmann_json::nlohmann_json)
      tamor_nlohmann_json_headers(include_dir)
    endif()
  endif()
  if(NOT include_dir)
    tamor_apt_package(nlohmann-json3-dev root)
    if(root)
      tamor_nlohmann_json_from(${root} include_dir)
    endif()
  endif()
  if(NOT include_dir)
    message(FATAL_ERROR
      "tamor-messages needs nlohmann-json 3.11 or later, which is not installed and could not "
      "be downloaded into the build tree. Install it (Debian: apt-get install "
      "nlohmann-json3-dev), or set nlohmann_json_DIR to the folder of its "
      "nlohmann_jsonConfig.cmake, or configure with -DTAMOR_BUILD_MESSAGES=OFF to build "
      "tamor alone.")
  endif()
  file(REMOVE_RECURSE ${CMAKE_BINARY_DIR}/nlohmann-json)
  file(COPY ${include_dir}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann-json)
  add_library(tamor_nlohmann_json INTERFACE)
  target_include_directories(tamor_nlohmann_json SYSTEM INTERFACE
                             ${CMAKE_BINARY_DIR}/nlohmann-json)
endfunction()

# GoogleTest for the suite: an installed package (find_package), else its
# sources (given as TAMOR_GTEST_SOURCE_DIR, installed at /usr/src/googletest,
# the upstream release, or the distribution's package). Sets
# tamor_gtest_found in the caller.
macro(tamor_obtain_googletest)
  set(tamor_gtest_found OFF)
  set(tamor_gtest_source ${TAMOR_GTEST_SOURCE_DIR})
  # Built here for the system of this build, without gmock, installing nothing.
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  if(NOT tamor_gtest_source)
    find_package(GTest QUIET)
    if(GTest_FOUND)
      set(tamor_gtest_found ON)
    elseif(EXISTS /usr/src/googletest/CMakeLists.txt)
      set(tamor_gtest_source /usr/src/googletest)
    endif()
  endif()
  if(NOT tamor_gtest_found AND NOT tamor_gtest_source)
    tamor_apt_package(googletest tamor_gtest_root KEPT)
    if(NOT tamor_gtest_root)
      tamor_fetch_release(googletest ${tamor_googletest_url} ${tamor_googletest_sha256}
                          tamor_gtest_found NAMES GTest)
    endif()
    if(NOT tamor_gtest_root AND NOT tamor_gtest_found)
      tamor_apt_package(googletest tamor_gtest_root)
    endif()
    if(tamor_gtest_root AND EXISTS ${tamor_gtest_root}/usr/src/googletest/CMakeLists.txt)
      set(tamor_gtest_source ${tamor_gtest_root}/usr/src/googletest)
    endif()
  endif()
  if(tamor_gtest_source)
    add_subdirectory(${tamor_gtest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(tamor_gtest_found ON)
  endif()
  if(TARGET gtest)
    # Its own code without the project's warnings, built only for the suite.
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    set_target_properties(gtest gtest_main PROPERTIES EXCLUDE_FROM_ALL ON)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  endif()
endmacro()

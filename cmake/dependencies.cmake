# The libraries that tamor-messages and the tests build with, found or
# obtained at configure time without root and without changing the system:
#
#   1. the system's own copy (a package installed by hand, or a path given);
#   2. the package from the system's package archive, downloaded by apt-get
#      into the build tree and unpacked there (apt-get download needs no root);
#   3. the same package fetched straight from Debian's archive, checked
#      against its SHA-256, for a machine without apt-get.
#
# tamor itself needs none of them. nlohmann-json that cannot be had by any
# of these ends the configuration with one message naming the package to
# install; GoogleTest that cannot be had leaves the tests out with a warning
# that names its package (tests/CMakeLists.txt), so that the programs still
# build.

set(TAMOR_DEPS_DIR ${CMAKE_BINARY_DIR}/_deps)

# The Debian packages that step 3 fetches, with their hashes.
set(tamor_debian_archive "https://deb.debian.org/debian/pool/main")
set(tamor_nlohmann_deb
    "${tamor_debian_archive}/n/nlohmann-json3/nlohmann-json3-dev_3.11.2-2_all.deb")
set(tamor_nlohmann_deb_sha256 ec57940def6b6186c30be0e0ee81d1e58f86d11a54a145b28686a1e3e4aae801)
set(tamor_googletest_deb "${tamor_debian_archive}/g/googletest/googletest_1.12.1-0.2_all.deb")
set(tamor_googletest_deb_sha256 927be72067517da503b6538026d451455c9e860f5dbfe237f792543db7d5a928)

# Unpacks the Debian package `package` into ${TAMOR_DEPS_DIR}/<package> and
# sets `out_root` to that folder (the package's "/"), or to "" when it could
# not be had. Unpacked once per build tree.
function(tamor_debian_package package url sha256 out_root)
  set(root ${TAMOR_DEPS_DIR}/${package})
  if(EXISTS ${root}/.unpacked)
    set(${out_root} ${root} PARENT_SCOPE)
    return()
  endif()
  set(work ${TAMOR_DEPS_DIR}/${package}-download)
  file(REMOVE_RECURSE ${work} ${root})
  file(MAKE_DIRECTORY ${work} ${root})
  set(deb "")
  find_program(TAMOR_APT_GET apt-get)
  if(TAMOR_APT_GET)
    message(STATUS "${package}: apt-get download into the build tree")
    execute_process(COMMAND ${TAMOR_APT_GET} download ${package}
                    WORKING_DIRECTORY ${work} RESULT_VARIABLE status
                    OUTPUT_QUIET ERROR_QUIET TIMEOUT 300)
    file(GLOB debs ${work}/${package}_*.deb)
    if(status EQUAL 0 AND debs)
      list(GET debs 0 deb)
    endif()
  endif()
  if(NOT deb)
    message(STATUS "${package}: fetching ${url}")
    file(DOWNLOAD ${url} ${work}/${package}.deb EXPECTED_HASH SHA256=${sha256}
         STATUS download TIMEOUT 300 INACTIVITY_TIMEOUT 60)
    list(GET download 0 code)
    if(code EQUAL 0)
      set(deb ${work}/${package}.deb)
    endif()
  endif()
  set(${out_root} "" PARENT_SCOPE)
  if(NOT deb)
    return()
  endif()
  # A .deb is an ar archive holding data.tar.*, which CMake's own tar reads.
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${deb}
                  WORKING_DIRECTORY ${work} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  file(GLOB data ${work}/data.tar.*)
  if(NOT status EQUAL 0 OR NOT data)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${data}
                  WORKING_DIRECTORY ${root} RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(TOUCH ${root}/.unpacked)
  file(REMOVE_RECURSE ${work})
  set(${out_root} ${root} PARENT_SCOPE)
endfunction()

# nlohmann-json, header-only, for tamor-messages. Its headers are copied into
# the build tree, so that a cross build uses them without taking the whole of
# the build machine's /usr/include. Sets the target tamor_nlohmann_json.
function(tamor_obtain_nlohmann_json)
  find_path(TAMOR_NLOHMANN_JSON_DIR nlohmann/json.hpp PATHS /usr/include /usr/local/include
            NO_CMAKE_FIND_ROOT_PATH
            DOC "The directory that holds nlohmann/json.hpp")
  if(NOT TAMOR_NLOHMANN_JSON_DIR)
    tamor_debian_package(nlohmann-json3-dev ${tamor_nlohmann_deb} ${tamor_nlohmann_deb_sha256}
                         root)
    if(root AND EXISTS ${root}/usr/include/nlohmann/json.hpp)
      set(TAMOR_NLOHMANN_JSON_DIR ${root}/usr/include CACHE PATH
          "The directory that holds nlohmann/json.hpp" FORCE)
    else()
      message(FATAL_ERROR
        "tamor-messages needs nlohmann-json, which is not installed and could not be "
        "downloaded into the build tree. Install it (Debian: apt-get install "
        "nlohmann-json3-dev), or set TAMOR_NLOHMANN_JSON_DIR to the directory that holds "
        "nlohmann/, or configure with -DTAMOR_BUILD_MESSAGES=OFF to build tamor alone.")
    endif()
  endif()
  file(COPY ${TAMOR_NLOHMANN_JSON_DIR}/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/nlohmann-json)
  add_library(tamor_nlohmann_json INTERFACE)
  target_include_directories(tamor_nlohmann_json SYSTEM INTERFACE
                             ${CMAKE_BINARY_DIR}/nlohmann-json)
endfunction()

# GoogleTest for the suite: the system's package, else its sources (given as
# TAMOR_GTEST_SOURCE_DIR, at /usr/src/googletest, or downloaded). Sets
# tamor_gtest_found in the caller.
macro(tamor_obtain_googletest)
  set(tamor_gtest_found OFF)
  if(NOT TAMOR_GTEST_SOURCE_DIR)
    find_package(GTest QUIET)
    if(GTest_FOUND)
      set(tamor_gtest_found ON)
    elseif(EXISTS /usr/src/googletest/CMakeLists.txt)
      set(TAMOR_GTEST_SOURCE_DIR /usr/src/googletest)
    else()
      tamor_debian_package(googletest ${tamor_googletest_deb} ${tamor_googletest_deb_sha256}
                           tamor_gtest_root)
      if(tamor_gtest_root AND EXISTS ${tamor_gtest_root}/usr/src/googletest/CMakeLists.txt)
        set(TAMOR_GTEST_SOURCE_DIR ${tamor_gtest_root}/usr/src/googletest)
      endif()
    endif()
  endif()
  if(TAMOR_GTEST_SOURCE_DIR)
    # Built for the system of this build; its own code without the project's warnings.
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${TAMOR_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    target_compile_options(gtest PRIVATE -w)
    target_compile_options(gtest_main PRIVATE -w)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
    set(tamor_gtest_found ON)
  endif()
endmacro()

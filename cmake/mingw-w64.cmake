# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix).
# The programs are linked statically, so tamor.exe needs no DLL beside it;
# tests run under Wine when it is installed (Debian: wine or wine64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMOR_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_CXX_COMPILER NAMES ${TAMOR_MINGW_PREFIX}-g++-posix ${TAMOR_MINGW_PREFIX}-g++ REQUIRED)
find_program(CMAKE_C_COMPILER NAMES ${TAMOR_MINGW_PREFIX}-gcc-posix ${TAMOR_MINGW_PREFIX}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${TAMOR_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMOR_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Runs the Windows programs of the build (test discovery, ctest) on this machine.
find_program(TAMOR_WINE NAMES wine wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(TAMOR_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAMOR_WINE})
endif()

# GoogleTest built from its sources (Debian: googletest, in /usr/src/googletest).
set(TAMOR_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for this build")

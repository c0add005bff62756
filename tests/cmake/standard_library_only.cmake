# tamor is built from the standard library alone: no source outside
# src/tamor_messages names the JSON library that tamor-messages uses, and
# the core library that tamor links links nothing but the system's own.
# Run as: cmake -DSOURCE_DIR=... -DCORE_LIBRARIES=... -P standard_library_only.cmake
file(GLOB_RECURSE sources ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
set(found "")
foreach(source IN LISTS sources)
  if(source MATCHES "/src/tamor_messages/")
    continue()
  endif()
  file(STRINGS ${source} lines REGEX "nlohmann")
  if(lines)
    list(APPEND found ${source})
  endif()
endforeach()
if(found)
  message(FATAL_ERROR "tamor's sources name nlohmann-json: ${found}")
endif()
if(CORE_LIBRARIES MATCHES "json")
  message(FATAL_ERROR "tamor_core links ${CORE_LIBRARIES}")
endif()
message(STATUS "tamor: standard library only")

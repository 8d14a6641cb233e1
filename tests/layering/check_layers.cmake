# Fails when a source file includes a header of a layer above its own:
#   - in the table store, format <- codec <- value <- filter <- file <- dataset;
#   - src/base includes nothing of the program but itself;
#   - src/platform includes only base and itself;
#   - the table store and the calendar include no other subsystem.
# Usage: cmake -DSOURCE_DIR=<tree holding src/> -P check_layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(store_layers format codec value filter file dataset)
set(subsystems base platform calendar engine readings tablestore cases ui cli)
# The subsystems each one may include besides itself.
set(allowed_base "")
set(allowed_platform base)
set(allowed_calendar base platform)
set(allowed_tablestore base platform)

set(faults 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}/src" "${SOURCE_DIR}/src/*.h"
     "${SOURCE_DIR}/src/*.cpp")
foreach(source IN LISTS sources)
  string(REGEX MATCH "^[^/]+" subsystem "${source}")
  file(STRINGS "${SOURCE_DIR}/src/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  set(layer "")
  set(rank -1)
  if(subsystem STREQUAL "tablestore" AND source MATCHES "^tablestore/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
    list(FIND store_layers "${layer}" rank)
  endif()
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" header "${line}")
    string(REGEX MATCH "^[^/]+" target "${header}")
    if(NOT target IN_LIST subsystems OR target STREQUAL subsystem)
      if(target STREQUAL "tablestore" AND subsystem STREQUAL "tablestore")
        if(NOT header MATCHES "^tablestore/([^/]+)/")
          message(SEND_ERROR "${source}: ${header} lies in no layer of the store")
          math(EXPR faults "${faults} + 1")
        else()
          list(FIND store_layers "${CMAKE_MATCH_1}" included_rank)
          if(rank GREATER_EQUAL 0 AND included_rank GREATER rank)
            message(SEND_ERROR
                    "${source}: the ${layer} layer includes ${header} of the higher "
                    "${CMAKE_MATCH_1} layer")
            math(EXPR faults "${faults} + 1")
          endif()
        endif()
      endif()
      continue()
    endif()
    if(DEFINED allowed_${subsystem} AND NOT target IN_LIST allowed_${subsystem})
      message(SEND_ERROR "${source}: ${subsystem} must not include ${header}")
      math(EXPR faults "${faults} + 1")
    endif()
  endforeach()
endforeach()

if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layering")
endif()
list(LENGTH sources count)
message(STATUS "Layering holds in ${count} files")

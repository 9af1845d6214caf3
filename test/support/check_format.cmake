# Fails when a tracked C++ source or header differs from what clang-format
# makes of it (style: .clang-format at the root). Skipped, with a message,
# where clang-format or git is missing or the tree is not a git checkout.
#
#   cmake -DSOURCE_DIR=<checkout> -P check_format.cmake
cmake_minimum_required(VERSION 3.16)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()
find_program(CLANG_FORMAT NAMES clang-format clang-format-14)
find_program(GIT NAMES git)
if(NOT CLANG_FORMAT OR NOT GIT)
    message(STATUS "SKIPPED: the format check needs clang-format and git")
    return()
endif()
execute_process(COMMAND ${GIT} -c core.quotepath=off ls-files -- "*.cpp" "*.h"
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE listed RESULT_VARIABLE rc
    ERROR_QUIET)
if(NOT rc EQUAL 0)
    message(STATUS "SKIPPED: ${SOURCE_DIR} is not a git checkout")
    return()
endif()
# One name a line: turn them into a list (no name holds a semicolon).
string(REPLACE "\n" ";" files "${listed}")
list(FILTER files EXCLUDE REGEX "^$")
# A tracked file deleted in the working tree is not there to check.
set(present "")
foreach(file ${files})
    if(EXISTS "${SOURCE_DIR}/${file}")
        list(APPEND present "${file}")
    endif()
endforeach()
set(files ${present})
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "git lists no sources below ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}" RESULT_VARIABLE rc ERROR_VARIABLE report)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "not clang-formatted (run clang-format -i on them):\n${report}")
endif()
message(STATUS "${count} tracked sources are clang-formatted")

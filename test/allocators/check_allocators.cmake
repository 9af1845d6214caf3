# The program's allocation entry points beside the allocators a process may
# have: the C library's checking allocator still finds an overrun, and under
# the thread and leak sanitizers (built with GCC and with clang) a program
# runs clean and a leak is still found.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DCXX=... -DCLANGXX=... -P check_allocators.cmake

set(layer ${SOURCE_DIR}/src/utils/cAllocations.cpp ${SOURCE_DIR}/src/utils/nextAllocator.cpp
    ${SOURCE_DIR}/src/utils/nothrowNew.cpp ${SOURCE_DIR}/src/utils/memoryReserve.cpp)
file(MAKE_DIRECTORY ${WORK_DIR})
set(failures "")

# Builds the harness as `name` with `compiler` and `flags`; empty when the
# compiler is missing.
function(build name compiler flags result)
    set(${result} "" PARENT_SCOPE)
    if(NOT compiler)
        message(STATUS "SKIPPED: ${name}: no compiler")
        return()
    endif()
    separate_arguments(flag_list UNIX_COMMAND "${flags}")
    execute_process(COMMAND ${compiler} -std=c++17 -O1 -g -Wall -Wextra ${flag_list}
                            -I${SOURCE_DIR}/include ${SOURCE_DIR}/test/allocators/harness.cpp
                            ${layer} -o ${WORK_DIR}/${name} -pthread -ldl
                    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT built EQUAL 0 OR out MATCHES "warning")
        set(failures "${failures}${name}: not built cleanly:\n${out}\n" PARENT_SCOPE)
        return()
    endif()
    set(${result} ${WORK_DIR}/${name} PARENT_SCOPE)
endfunction()

# Runs `program mode` with the environment `env` (a list of NAME=VALUE); the
# run must end with `status` ("0" or "fail") and its output hold `expect`
# (a regular expression) and never `refuse`.
function(expect_run label program mode env status expect refuse)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env ${env} ${program} ${mode}
                    RESULT_VARIABLE ran OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 120)
    set(ok TRUE)
    if(status STREQUAL "0" AND NOT ran STREQUAL "0")
        set(ok FALSE)
    elseif(status STREQUAL "fail" AND ran STREQUAL "0")
        set(ok FALSE)
    elseif(expect AND NOT out MATCHES "${expect}")
        set(ok FALSE)
    elseif(refuse AND out MATCHES "${refuse}")
        set(ok FALSE)
    endif()
    if(NOT ok)
        set(failures "${failures}${label} ${mode}: ended with ${ran}:\n${out}\n" PARENT_SCOPE)
    endif()
endfunction()

set(checking "LD_PRELOAD=/lib/x86_64-linux-gnu/libc_malloc_debug.so.0;MALLOC_CHECK_=3")
build(plain "${CXX}" "" plain)
if(plain)
    expect_run(plain ${plain} overrun "${checking}" fail "free\\(\\): invalid pointer" "")
    expect_run(plain ${plain} work "${checking}" 0 "" "")
endif()

# Each sanitizer with each compiler: a clean run, and a leak found.
set(sanitizer_reports "Sanitizer|runtime error")
foreach(compiler_name gcc clang)
    if(compiler_name STREQUAL "gcc")
        set(compiler "${CXX}")
    else()
        set(compiler "${CLANGXX}")
    endif()
    build(${compiler_name}-thread "${compiler}" "-fsanitize=thread" thread)
    if(thread)
        expect_run(${compiler_name}-thread ${thread} work "TSAN_OPTIONS=halt_on_error=1" 0 ""
                   "${sanitizer_reports}")
    endif()
    build(${compiler_name}-leak "${compiler}" "-fsanitize=leak" leak)
    if(leak)
        expect_run(${compiler_name}-leak ${leak} work "" 0 "" "${sanitizer_reports}")
        expect_run(${compiler_name}-leak ${leak} leak "" fail "detected memory leaks" "")
    endif()
endforeach()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()

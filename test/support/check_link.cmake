# Fails when a program binds stb or __assert_fail to a shared library at run
# time: both must come from our own objects (the stb implementations in
# src/utils/stb_impl.cpp, the assertion report in src/utils/assert_fail.cpp).
#
#   cmake -DREADELF=readelf -DPROGRAMS="a;b" -P check_link.cmake
if(NOT PROGRAMS)
    message(FATAL_ERROR "no programs to check")
endif()
set(faults "")
foreach(program ${PROGRAMS})
    execute_process(COMMAND ${READELF} -d -W --dyn-syms ${program}
        OUTPUT_VARIABLE dump RESULT_VARIABLE rc ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${READELF} failed on ${program}: ${err}")
    endif()
    string(REGEX MATCHALL "NEEDED[^\n]*libstb[^\n]*" needed "${dump}")
    # Undefined dynamic symbols: "Num: Value Size Type Bind Vis UND Name".
    string(REGEX MATCHALL " UND (stb[a-z]*_[A-Za-z0-9_]*|__assert_fail)" unresolved "${dump}")
    if(needed OR unresolved)
        string(APPEND faults "${program}: ${needed} ${unresolved}\n")
    endif()
endforeach()
if(faults)
    message(FATAL_ERROR "bound at run time instead of linked from our objects:\n${faults}")
endif()
list(LENGTH PROGRAMS count)
message(STATUS "${count} programs link stb and __assert_fail from our own objects")

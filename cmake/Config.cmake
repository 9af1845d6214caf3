# Build-time texts: version, revision, build host and default places.
find_package(Git QUIET)
set(QUILLMOOR_REVISION "unknown")
if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --short HEAD
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
        OUTPUT_VARIABLE _rev OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _rc)
    if(_rc EQUAL 0 AND _rev)
        set(QUILLMOOR_REVISION "${_rev}")
    endif()
endif()
cmake_host_system_information(RESULT _hostname QUERY HOSTNAME)
set(QUILLMOOR_BUILD_HOST "${CMAKE_HOST_SYSTEM_NAME} ${CMAKE_HOST_SYSTEM_VERSION} ${_hostname}")
set(QUILLMOOR_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
set(QUILLMOOR_INSTALL_PREFIX "/usr/local" CACHE STRING "Prefix below which share/Quillmoor is searched")

set(QUILLMOOR_GENERATED_INCLUDE ${PROJECT_BINARY_DIR}/generated)
set(QUILLMOOR_CONFIG_SOURCE ${QUILLMOOR_GENERATED_INCLUDE}/config.cpp)
configure_file(${PROJECT_SOURCE_DIR}/src/config.cpp.in ${QUILLMOOR_CONFIG_SOURCE} @ONLY)

# Fails when a file of a lower layer (utils, system) includes a header of a
# layer above it, or when a file outside the platform layer's folder defines
# members of one of its classes (so every file of those classes is checked).
# The layers, lowest first:
#   global   shared enumerations and assertion macros (include/global)
#   utils    core services: binary readers, folders, strings, PCX, pixels,
#            random, time; the log (Log.h) belongs to them
#   system   platform layer: window, shaders, fonts, sound; the texture
#            manager belongs to it (its header TextureManager.h at the top,
#            its sources in src/system)
#   the rest world, renderer, game, GUI, console, commands, loaders
# A layer includes its own headers and those below it. Library headers (<...>)
# are free, as long as they do not name one of our own headers.
#
#   cmake -DSOURCE_DIR=<checkout> -P check_layers.cmake

# Quoted includes each layer may use: path prefixes ending in "/", or names.
set(utils_allowed "global/" "utils/" "Log.h")
set(system_allowed "global/" "utils/" "system/" "Log.h" "TextureManager.h"
    "config.h") # the generated version texts for the window title

# The only upward ties, each one a contract of the platform layer:
#   WindowSDL hands input to the GUI's handlers, ends each event batch with
#   UI::eventsFinished and stops the main loop with RunTime::setRunning;
#   Window::setSize tells the GUI and the camera the new size;
#   FontImGui hands its draw list to UI::renderImGui;
#   the splash picture is chosen from the configured pak and data folders.
set(ties
    "src/system/WindowSDL.cpp UI.h"
    "src/system/WindowSDL.cpp RunTime.h"
    "src/system/Window.cpp UI.h"
    "src/system/Window.cpp Camera.h"
    "src/system/FontImGui.cpp UI.h"
    "src/system/TextureManagerImage.cpp RunTime.h")

# Files checked per layer: the layer's own folders, and the top-level headers
# that belong to it (so what they include is held to the same rule).
set(utils_files src/utils/*.cpp src/utils/*.h include/utils/*.h include/Log.h)
set(system_files src/system/*.cpp src/system/*.h include/system/*.h
    include/TextureManager.h)

cmake_minimum_required(VERSION 3.16)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR not set")
endif()

function(included_allowed layer file header result)
    foreach(allowed ${${layer}_allowed})
        if(allowed MATCHES "/$")
            string(FIND "${header}" "${allowed}" at)
            if(at EQUAL 0)
                set(${result} TRUE PARENT_SCOPE)
                return()
            endif()
        elseif(header STREQUAL allowed)
            set(${result} TRUE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    if("${file} ${header}" IN_LIST ties)
        set(${result} TRUE PARENT_SCOPE)
        return()
    endif()
    set(${result} FALSE PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
foreach(layer utils system)
    set(patterns "")
    foreach(pattern ${${layer}_files})
        list(APPEND patterns "${SOURCE_DIR}/${pattern}")
    endforeach()
    file(GLOB files ${patterns})
    foreach(path ${files})
        file(RELATIVE_PATH file "${SOURCE_DIR}" "${path}")
        file(STRINGS "${path}" lines REGEX "^[ \t]*#[ \t]*include")
        math(EXPR checked "${checked} + 1")
        foreach(line ${lines})
            if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
                included_allowed(${layer} "${file}" "${CMAKE_MATCH_1}" ok)
                if(NOT ok)
                    string(APPEND faults "  ${file}: ${line}\n")
                endif()
            elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
                # One of our own headers written with angle brackets.
                set(header "${CMAKE_MATCH_1}")
                if(EXISTS "${SOURCE_DIR}/include/${header}")
                    included_allowed(${layer} "${file}" "${header}" ok)
                    if(NOT ok)
                        string(APPEND faults "  ${file}: ${line}\n")
                    endif()
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

# The classes of the platform layer, from its headers; their members are
# defined in src/system alone, where the rule above sees them.
file(GLOB system_headers ${SOURCE_DIR}/include/system/*.h ${SOURCE_DIR}/include/TextureManager.h)
set(system_classes "")
foreach(path ${system_headers})
    file(STRINGS "${path}" lines REGEX "^class [A-Za-z_][A-Za-z0-9_]*[^;]*$")
    foreach(line ${lines})
        string(REGEX REPLACE "^class ([A-Za-z_][A-Za-z0-9_]*).*" "\\1" name "${line}")
        list(APPEND system_classes ${name})
    endforeach()
endforeach()
file(GLOB_RECURSE upper_files ${SOURCE_DIR}/src/*.cpp)
foreach(path ${upper_files})
    file(RELATIVE_PATH file "${SOURCE_DIR}" "${path}")
    if(file MATCHES "^src/(system|utils)/")
        continue()
    endif()
    foreach(name ${system_classes})
        # A definition starts its line: "Type Class::member" or "Class::Class".
        file(STRINGS "${path}" lines
            REGEX "^([A-Za-z_][A-Za-z0-9_:<>, *&]*[ *&])?${name}::[A-Za-z_~]")
        foreach(line ${lines})
            string(APPEND faults "  ${file}: defines a member of ${name} outside src/system: "
                "${line}\n")
        endforeach()
    endforeach()
endforeach()

if(faults)
    message(FATAL_ERROR "layer rules broken (see test/support/check_layers.cmake):\n${faults}")
endif()
if(checked EQUAL 0)
    message(FATAL_ERROR "no files found below ${SOURCE_DIR}")
endif()
message(STATUS "${checked} utils and system files include only their own and lower layers")

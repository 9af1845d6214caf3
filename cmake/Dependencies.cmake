# Every third-party library comes from a Debian package, found the standard way.
find_package(PkgConfig REQUIRED)
find_package(SDL2 CONFIG REQUIRED)
find_package(OpenAL REQUIRED)
find_package(glm CONFIG REQUIRED)
find_package(Threads REQUIRED)
# The window asks the X server for its real size, which SDL may not know.
find_package(X11 REQUIRED)
# Screenshots are compressed with zlib (src/utils/stb_impl.cpp).
find_package(ZLIB REQUIRED)
pkg_check_modules(ALUT REQUIRED IMPORTED_TARGET freealut)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(STB REQUIRED stb)

# The GUI library's pkg-config line lists the distribution's prebuilt stb. Every
# stb symbol must come from our own implementation file (src/utils/stb_impl.cpp,
# assertions routed, sanitizers applied), so that library is taken off the line.
get_target_property(_imgui_libs PkgConfig::IMGUI INTERFACE_LINK_LIBRARIES)
list(FILTER _imgui_libs EXCLUDE REGEX "(^|/|-l)(lib)?stb(\\.so.*|\\.a)?$")
set_target_properties(PkgConfig::IMGUI PROPERTIES INTERFACE_LINK_LIBRARIES "${_imgui_libs}")
get_target_property(_imgui_options PkgConfig::IMGUI INTERFACE_LINK_OPTIONS)
if(_imgui_options)
    list(FILTER _imgui_options EXCLUDE REGEX "^-lstb$")
    set_target_properties(PkgConfig::IMGUI PROPERTIES INTERFACE_LINK_OPTIONS "${_imgui_options}")
endif()

add_library(quillmoor_deps INTERFACE)
target_include_directories(quillmoor_deps SYSTEM INTERFACE ${STB_INCLUDE_DIRS} ${IMGUI_INCLUDE_DIRS})
# IM_ASSERT and the glm conversions of ImVec4 come from our own imgui config header.
target_compile_definitions(quillmoor_deps INTERFACE
    GLM_ENABLE_EXPERIMENTAL
    IMGUI_USER_CONFIG="global/imgui_config.h")
# Link order matters: imgui needs the stb symbols that quillmoor_stb provides.
target_link_libraries(quillmoor_deps INTERFACE
    PkgConfig::IMGUI SDL2::SDL2 PkgConfig::EPOXY PkgConfig::ALUT OpenAL::OpenAL glm::glm
    X11::X11 Threads::Threads ${CMAKE_DL_LIBS})

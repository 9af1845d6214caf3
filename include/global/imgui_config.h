#ifndef QUILLMOOR_GLOBAL_IMGUI_CONFIG_H
#define QUILLMOOR_GLOBAL_IMGUI_CONFIG_H

// Included by imgui.h in our translation units (IMGUI_USER_CONFIG). Only
// ABI-neutral settings belong here: the GUI library itself is prebuilt.

#include "global/assertions.h"
#include <glm/vec4.hpp>

#define IM_ASSERT(_EXPR) assertTrue(_EXPR)

#define IM_VEC4_CLASS_EXTRA                                                                        \
    ImVec4(const glm::vec4& f) {                                                                   \
        x = f.x;                                                                                   \
        y = f.y;                                                                                   \
        z = f.z;                                                                                   \
        w = f.w;                                                                                   \
    }

#endif

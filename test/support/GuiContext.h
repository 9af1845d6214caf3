#ifndef QUILLMOOR_TEST_SUPPORT_GUICONTEXT_H
#define QUILLMOOR_TEST_SUPPORT_GUICONTEXT_H

#include "imgui.h"

// A GUI context of its own for a test, with no window, display or GL: no
// settings file, a display of `size`, a 60 Hz frame time and its font atlas
// built, so frames can begin and end. ImGui::DestroyContext() ends it. With
// `fonts`, it uses that atlas (built once, kept by the caller), which makes
// many fresh contexts cheap.
void createGuiContext(ImVec2 size, ImFontAtlas* fonts = nullptr);

// Opens the five lists of each of the start menu's first `scripts` scripts,
// as clicking their tree nodes does. False until the page has been drawn.
bool openMenuLists(unsigned int scripts);

#endif

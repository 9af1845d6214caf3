#ifndef QUILLMOOR_TEST_SUPPORT_GUIPLACES_H
#define QUILLMOOR_TEST_SUPPORT_GUIPLACES_H

#include <string>

#include <gtest/gtest.h>

#include "imgui.h"

// Where the GUI's windows stand after the last frame, read from the GUI's own
// state.

// "(x, y)", as the messages of these checks give a point or a size.
std::string describe(ImVec2 v);

// The whole title bar of every window shown in the last frame that has one
// lies inside `display`; `shown` counts those windows.
::testing::AssertionResult titleBarsInside(ImVec2 display, int& shown);

// The console's input line lies inside `display`. The line has the keyboard
// while the console is in front, and the GUI keeps the rectangle of the item
// with the keyboard: a console behind another window fails.
::testing::AssertionResult consoleLineInside(ImVec2 display);

#endif

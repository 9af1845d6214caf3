#ifndef QUILLMOOR_SYSTEM_FONTIMGUI_H
#define QUILLMOOR_SYSTEM_FONTIMGUI_H

#include <string>

#include <glm/vec4.hpp>

// Text with the GUI library's default font (font 0 of its atlas), drawn through
// a temporary draw list that the GUI renderer draws at once. No state.
class FontImGui {
public:
    static const int fontSize = 30;

    static unsigned int widthText(float scale, std::string s);
    static unsigned int heightText(float scale, unsigned int maxWidth, std::string s);
    static void drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                         std::string s);
    static void drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                unsigned int maxWidth, std::string s);

    // The GUI's 32-bit colour: red in the lowest byte.
    static unsigned int packColor(glm::vec4 color);
};

#endif

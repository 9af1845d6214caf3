#ifndef QUILLMOOR_SYSTEM_FONT_H
#define QUILLMOOR_SYSTEM_FONT_H

#include <string>

#include <glm/vec4.hpp>

// The one entry point for text drawn with a font file. The backend is chosen
// anew at every call from the ending of the last font name given:
// ".pc" the bitmap font, ".ttf" the TrueType font, anything else the GUI font.
// Coordinates are window pixels, origin top left, y downward.
class Font {
public:
    // 0, the backend's code, -1 an unknown format, -4 no memory was left
    // for the font.
    static int initialize(const std::string& font);
    static void shutdown();
    // Whether initialize(font) gets as far as loading a font, told cheaply
    // without loading it (a refused path is logged): a ".ttf" file that opens
    // (the TrueType font held before is dropped then, whether this one loads
    // or not), a ".pc" page that opens whole. Any other name, and a file that
    // is not there or not a regular file, leaves the fonts as they are.
    static bool opens(const std::string& font);

    static std::string getFontName();

    static bool getShowFontBox();
    static void setShowFontBox(bool show);

    static unsigned int widthText(float scale, std::string s);
    static unsigned int heightText(float scale, unsigned int maxWidth, std::string s);

    static void drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                         std::string s);
    static void drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                unsigned int maxWidth, std::string s);
    static void drawTextCentered(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                                 unsigned int width, std::string s);

    static void drawFontBox(unsigned int x, unsigned int y, unsigned int w, unsigned int h);

private:
    enum class Backend { TRLE, TTF, ImGui };

    // The backend the current name selects, or the GUI font while that
    // backend holds no loaded font.
    static Backend backend();

    static std::string fontName;
    static bool showFontBox;
};

#endif

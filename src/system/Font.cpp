/*
 * Routes text measuring and drawing to one of three backends chosen by the loaded font's file
 * ending: a bitmap page (.pc), a TrueType file (.ttf), or the GUI's own font. The chosen name
 * lives in fontName, set by initialize, and backend() is asked anew on every call, so a failed
 * load falls back to the GUI font without extra state. When showFontBox is set, each draw also
 * outlines the measured text with a yellow line strip.
 */
#include "system/Font.h"

#include <new>
#include <vector>

#include <epoxy/gl.h>

#include "Log.h"
#include "TextureManager.h"
#include "system/FontImGui.h"
#include "system/FontTRLE.h"
#include "system/FontTTF.h"
#include "system/Shader.h"
#include "utils/ReadableFile.h"
#include "utils/strings.h"
#include "utils/memoryReserve.h"

std::string Font::fontName;
bool Font::showFontBox = false;

Font::Backend Font::backend() {
    // A font that failed to load leaves its backend empty; text then falls
    // back to the GUI font instead of reaching a backend with nothing loaded.
    if (stringEndsWith(fontName, ".pc"))
        return FontTRLE::isLoaded() ? Backend::TRLE : Backend::ImGui;
    if (stringEndsWith(fontName, ".ttf"))
        return FontTTF::isLoaded() ? Backend::TTF : Backend::ImGui;
    return Backend::ImGui;
}

int Font::initialize(const std::string& font) {
    // Under a memory limit a font within its bounds can still find no memory,
    // from its first allocation on: it is not loaded, and text falls back to
    // the GUI font. The handler allocates nothing.
    OwnCatchScope ownCatch;
    try {
        // The name is stored before loading, so after a failed load later calls still go through
        // backend(), which then finds nothing loaded.
        fontName = font;
        if (stringEndsWith(fontName, ".pc"))
            return FontTRLE::initialize(fontName);
        if (stringEndsWith(fontName, ".ttf"))
            return FontTTF::initialize(fontName);
    } catch (std::bad_alloc&) {
        // A TrueType font drops the one before it first; what it had made goes.
        // A bitmap font takes the place of the one before only once complete.
        if (stringEndsWith(font, ".ttf"))
            FontTTF::shutdown();
        Log::outOfMemory(LOG_ERROR, {"Out of memory loading font \"", font.c_str(), "\"!"});
        // -4 marks a memory shortage, apart from every failure code the backends return.
        return -4;
    }
    // An empty name is no error: it leaves only the GUI font and returns 0; any other ending is
    // refused with -1.
    if (!font.empty()) {
        Log::get(LOG_ERROR) << "Unknown font file format: " << font << '\n';
        return -1;
    }
    return 0;
}

// Only checks that the file can be used: a .pc page must open and hold at least a full page, a
// .ttf must only open, and any other ending gives false.
bool Font::opens(const std::string& font) {
    if (stringEndsWith(font, ".pc"))
        return FontTRLE::pageOpens(font);
    ReadableFile file;
    return stringEndsWith(font, ".ttf") && (file.open(font) == 0);
}

void Font::shutdown() {
    FontTRLE::shutdown();
    FontTTF::shutdown();
}

std::string Font::getFontName() {
    return fontName;
}

bool Font::getShowFontBox() {
    return showFontBox;
}

void Font::setShowFontBox(bool show) {
    showFontBox = show;
}

unsigned int Font::widthText(float scale, std::string s) {
    switch (backend()) {
    case Backend::TRLE:
        return FontTRLE::widthText(scale, s);
    case Backend::TTF:
        return FontTTF::widthText(scale, s);
    default:
        return FontImGui::widthText(scale, s);
    }
}

unsigned int Font::heightText(float scale, unsigned int maxWidth, std::string s) {
    switch (backend()) {
    case Backend::TRLE:
        return FontTRLE::heightText(scale, maxWidth, s);
    case Backend::TTF:
        return FontTTF::heightText(scale, maxWidth, s);
    default:
        return FontImGui::heightText(scale, maxWidth, s);
    }
}

void Font::drawText(unsigned int x, unsigned int y, float scale, glm::vec4 color, std::string s) {
    switch (backend()) {
    case Backend::TRLE:
        FontTRLE::drawText(x, y, scale, color, s);
        break;
    case Backend::TTF:
        FontTTF::drawText(x, y, scale, color, s);
        break;
    default:
        FontImGui::drawText(x, y, scale, color, s);
        break;
    }

    if (showFontBox) {
        unsigned int w = widthText(scale, s);
        // The height is measured with a wrap width 100 past the text's own width, so it stays one
        // line: a width of 80 is measured against 180.
        unsigned int h = heightText(scale, w + 100, s);
        drawFontBox(x, y, w, h);
    }
}

void Font::drawTextWrapped(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                           unsigned int maxWidth, std::string s) {
    switch (backend()) {
    case Backend::TRLE:
        FontTRLE::drawTextWrapped(x, y, scale, color, maxWidth, s);
        break;
    case Backend::TTF:
        FontTTF::drawTextWrapped(x, y, scale, color, maxWidth, s);
        break;
    default:
        FontImGui::drawTextWrapped(x, y, scale, color, maxWidth, s);
        break;
    }

    if (showFontBox) {
        unsigned int w = widthText(scale, s);
        // The box is no wider than the wrap width, and its height is measured against that same
        // clipped width.
        if (maxWidth < w)
            w = maxWidth;
        unsigned int h = heightText(scale, w, s);
        drawFontBox(x, y, w, h);
    }
}

void Font::drawTextCentered(unsigned int x, unsigned int y, float scale, glm::vec4 color,
                            unsigned int width, std::string s) {
    unsigned int tw = widthText(scale, s);
    // Centers by offsetting half the free space: with width 200 and a text 60 wide it starts at x
    // + 100 - 30 = x + 70.
    drawText(x + width / 2 - tw / 2, y, scale, color, s);
}

void Font::drawFontBox(unsigned int x, unsigned int y, unsigned int w, unsigned int h) {
    // Both buffers are reused by every box and refilled on each call.
    static ShaderBuffer vert;
    static ShaderBuffer uv;

    // Five points close the outline: the last repeats the first for the line strip.
    std::vector<glm::vec2> vertices = {
        glm::vec2(static_cast<float>(x), static_cast<float>(y)),
        glm::vec2(static_cast<float>(x + w), static_cast<float>(y)),
        glm::vec2(static_cast<float>(x + w), static_cast<float>(y + h)),
        glm::vec2(static_cast<float>(x), static_cast<float>(y + h)),
        glm::vec2(static_cast<float>(x), static_cast<float>(y))};
    std::vector<glm::vec2> uvs = {glm::vec2(0.0f, 0.0f), glm::vec2(1.0f, 0.0f),
                                  glm::vec2(1.0f, 1.0f), glm::vec2(0.0f, 1.0f),
                                  glm::vec2(0.0f, 0.0f)};

    vert.bufferData(vertices);
    uv.bufferData(uvs);
    // Drawn in yellow with texture 0 of system storage and the text shader.
    Shader::drawGL(vert, uv, glm::vec4(1.0f, 1.0f, 0.0f, 1.0f), 0, TextureStorage::SYSTEM,
                   GL_LINE_STRIP, nullptr, Shader::textShader);
}

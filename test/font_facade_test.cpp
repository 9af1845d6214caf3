/*
 * Checks the Font facade that sits over the bitmap, TrueType and GUI font backends.
 * Font::initialize picks the backend from the file's ending, in any letter case, and records the
 * name even when loading fails. A font that fails to load leaves measuring to the GUI font.
 * Centring and the font box are checked by reading pixels back from the GL test context. Font
 * keeps its state in statics, so each case starts from whatever earlier calls in the process left
 * behind.
 */
#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "system/Font.h"
#include "system/FontImGui.h"
#include "system/FontTRLE.h"
#include "system/Window.h"
#include "support/FontWriter.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

// An empty name returns 0 and logs nothing, while the .pc and .ttf endings of missing files return
// -1, each with its own backend's error.
TEST(FontFacade, ChoosesTheBackendByTheEnding) {
    FontTempDir dir;
    struct Case {
        std::string name;
        int code;
        std::string message; // empty: nothing logged
    } cases[] = {
        {dir.file("FONT.PC"), -1, "Couldn't open font page \"" + dir.file("FONT.PC")},
        {dir.file("a.Ttf"), -1, "Couldn't open file \"" + dir.file("a.Ttf") + "\"!"},
        {"x.png", -1, "Unknown font file format: x.png"},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(Font::initialize(c.name), c.code) << c.name;
        EXPECT_EQ(Font::getFontName(), c.name);
        if (c.message.empty()) {
            EXPECT_EQ(log.size(), 0u) << log.text();
        } else {
            EXPECT_TRUE(log.contains(c.message, LOG_ERROR)) << log.text();
        }
    }
}

TEST(FontFacade, FontThatFailedToLoadFallsBackToTheGuiFont) {
    ImGui::CreateContext();
    unsigned char* pixels;
    int w, h;
    // Building the atlas is enough for the GUI backend to measure text without any GL context.
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);

    FontTempDir dir;
    for (const char* name : {"missing.pc", "missing.ttf", "x.png"}) {
        Font::initialize(dir.file(name));
        // A bitmap page loaded earlier in this process stays loaded after a failed load, so the
        // fallback comparison below means something only while no page has been loaded.
        if (std::string(name) == "missing.pc") {
            ASSERT_FALSE(FontTRLE::isLoaded()); // nothing loaded in this process yet
        }
        EXPECT_EQ(Font::widthText(1.0f, "Hello"), FontImGui::widthText(1.0f, "Hello")) << name;
        EXPECT_EQ(Font::heightText(1.0f, 10, "Hello you"),
                  FontImGui::heightText(1.0f, 10, "Hello you"))
            << name;
    }
    ImGui::DestroyContext();
}

TEST(FontFacade, CentresAndOutlinesText) {
    QUILLMOOR_REQUIRE_GL();
    FontTempDir dir;
    // A bitmap font whose 'A' (built-in entry 32: 130, 13, 13, 12) is white.
    FontPageWriter page;
    page.fillRect(130, 13, 13, 12, 255, 255, 255, 255);
    ASSERT_TRUE(page.write(dir.file("font.pc")));
    ASSERT_EQ(Font::initialize(dir.file("font.pc")), 0);

    auto clear = [] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    };
    auto pixel = [](int x, int y) {
        return GLTestContext::pixelTopLeft(x, y, Window::getSize().y);
    };
    // Searches a 3x3 neighbourhood because the one-pixel box outline may land a pixel off the
    // expected coordinate.
    auto yellowNear = [&](int x, int y) {
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                glm::vec4 p = pixel(x + dx, y + dy);
                if ((p.r > 0.9f) && (p.g > 0.9f) && (p.b < 0.1f))
                    return true;
            }
        return false;
    };

    // 'A' is 28 wide: centred in 100..300 it starts at 100 + 100 - 14 = 186.
    clear();
    Font::drawTextCentered(100, 100, 1.0f, glm::vec4(1.0f), 200, "A");
    // The glyph spans 186 to 213, so 199 lies inside it, and 183 and 215 lie just outside on
    // either side.
    EXPECT_GT(pixel(199, 110).r, 0.9f);
    EXPECT_LT(pixel(183, 110).r, 0.1f);
    EXPECT_LT(pixel(215, 110).r, 0.1f);

    // Wrapped at 30: the box is 30 wide (not the text's 56) and as high as
    // the wrapped text measures, 28.
    Font::setShowFontBox(true);
    clear();
    Font::drawTextWrapped(100, 100, 1.0f, glm::vec4(1.0f), 30, "AA");
    Font::drawFontBox(400, 400, 0, 0); // a box of no size draws nothing visible
    Font::setShowFontBox(false);
    EXPECT_TRUE(yellowNear(130, 115)); // right edge
    EXPECT_TRUE(yellowNear(128, 100)); // top edge, right of the glyphs
    EXPECT_FALSE(yellowNear(160, 115));
    EXPECT_FALSE(yellowNear(130, 140)); // below the box
}

#include <string>
#include <vector>

#include <epoxy/gl.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "UI.h"
#include "system/Font.h"
#include "system/FontImGui.h"
#include "system/Window.h"
#include "support/GLTestContext.h"

TEST(FontImGuiColor, PacksRedIntoTheLowestByte) {
    struct Case {
        glm::vec4 color;
        unsigned int packed;
    } cases[] = {
        {glm::vec4(1.0f, 0.5f, 0.0f, 1.0f), 0xff007fffu},
        {glm::vec4(0.0f, 0.0f, 1.0f, 0.0f), 0x00ff0000u},
        {glm::vec4(0.0f), 0u},
        {glm::vec4(1.0f), 0xffffffffu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontImGui::packColor(c.color), c.packed) << std::hex << c.packed;
}

// Measuring needs only the GUI's font atlas, no GL.
class FontImGuiMeasure : public ::testing::Test {
protected:
    void SetUp() override {
        ImGui::CreateContext();
        unsigned char* pixels;
        int w, h;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(FontImGuiMeasure, MeasuresAtThirtyPixelsPerScale) {
    EXPECT_EQ(Font::getFontName(), ""); // the GUI font is the font at start
    EXPECT_EQ(Font::widthText(1.0f, ""), 0u);
    EXPECT_EQ(Font::heightText(1.0f, 0, "a"), 30u);
    EXPECT_EQ(Font::heightText(0.5f, 0, "a"), 15u);
    EXPECT_EQ(Font::heightText(1.0f, 0, "a\nb"), 60u);

    unsigned int word = Font::widthText(1.0f, "word");
    EXPECT_GT(word, 0u);
    EXPECT_EQ(Font::widthText(1.0f, "ab\nword"), word); // the longer line
    EXPECT_NEAR(Font::widthText(0.5f, "word"), word / 2.0, 1.0);

    // Lines are never broken when measuring the width, however long.
    std::string wide(200, 'w');
    unsigned int w = Font::widthText(1.0f, "w");
    EXPECT_GT(Font::widthText(1.0f, wide), 1280u);
    EXPECT_NEAR(Font::widthText(1.0f, wide), 200.0 * w, 200.0);

    // Words wrap at maxWidth: one line per word here; 0 wraps nothing.
    EXPECT_EQ(Font::heightText(1.0f, word + 4, "word word word"), 90u);
    EXPECT_EQ(Font::heightText(1.0f, 0, "word word word"), 30u);
}

TEST(FontImGuiDraw, DrawsIntoTheWindow) {
    QUILLMOOR_REQUIRE_GL();
    ASSERT_EQ(UI::initialize(), 0);
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetIO().LogFilename = nullptr;

    auto clear = [] {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };
    auto lit = [](int x0, int y0, int x1, int y1, int channel) {
        int height = Window::getSize().y;
        std::vector<unsigned char> p = GLTestContext::readPixels(x0, height - y1, x1 - x0, y1 - y0);
        for (size_t i = 0; i < p.size(); i += 4) {
            if (p[i + channel] > 128)
                return true;
        }
        return false;
    };

    // The position is the top-left corner of the first line, 30 pixels high.
    clear();
    Font::drawText(100, 100, 1.0f, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f), "HH");
    EXPECT_TRUE(lit(100, 100, 140, 130, 0));
    EXPECT_FALSE(lit(100, 100, 140, 130, 1)); // tinted red
    EXPECT_FALSE(lit(100, 131, 200, 200, 0));
    EXPECT_FALSE(lit(60, 60, 99, 200, 0));

    // Wrapped at a narrow width the second word goes below the first.
    clear();
    unsigned int word = Font::widthText(1.0f, "HH");
    Font::drawTextWrapped(100, 100, 1.0f, glm::vec4(1.0f), word + 4, "HH HH");
    EXPECT_TRUE(lit(100, 130, 140, 160, 0));
    EXPECT_FALSE(lit(100 + static_cast<int>(word) + 4, 100, 300, 130, 0));

    clear();
    Font::drawText(100, 100, 1.0f, glm::vec4(1.0f), "");
    EXPECT_FALSE(lit(90, 90, 300, 200, 0));
}

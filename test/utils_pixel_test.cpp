/*
 * Checks the pixel helpers: the fixed ColorMode numbers, solid-colour textures, in-place
 * ARGB-to-RGBA reordering, widening of 16-bit ARGB and greyscale images to 32 bits, and
 * scaleBuffer's rescaling to powers of two. Each helper that returns a new buffer is passed
 * straight to take, which owns the buffer, frees it with delete[] and copies its bytes into a
 * vector, so whole images can be compared. scale wraps scaleBuffer, which rewrites the width and
 * height it is given and returns null when nothing needs scaling. The death test expects each
 * precondition to end the process with its assertion text.
 */
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>

#include "utils/pixel.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Takes ownership of a returned buffer and copies it out.
Bytes take(unsigned char* buffer, size_t size) {
    // Ownership is taken before the null check, so the buffer is freed with delete[] on both
    // return paths; a null buffer gives an empty vector, which is how scale reports an image left
    // as it was.
    std::unique_ptr<unsigned char[]> owner(buffer);
    if (buffer == nullptr)
        return Bytes();
    return Bytes(buffer, buffer + size);
}

struct Scaled {
    Bytes pixels;
    unsigned int width, height;
};

// The output size comes from the width and height that scaleBuffer wrote back: 3x1 at 8 bpp
// becomes 4x1, so 4 * 1 * 1 = 4 bytes are copied. The size_t cast keeps the product from wrapping
// in unsigned int.
Scaled scale(Bytes image, unsigned int width, unsigned int height, unsigned int bpp) {
    Scaled s{Bytes(), width, height};
    unsigned char* out = scaleBuffer(image.data(), &s.width, &s.height, bpp);
    s.pixels = take(out, static_cast<size_t>(s.width) * s.height * (bpp / 8));
    return s;
}

} // namespace

TEST(Pixel, ColorModeValuesAreFixed) {
    EXPECT_EQ(static_cast<int>(ColorMode::RGB), 0);
    EXPECT_EQ(static_cast<int>(ColorMode::RGBA), 1);
    EXPECT_EQ(static_cast<int>(ColorMode::ARGB), 2);
    EXPECT_EQ(static_cast<int>(ColorMode::BGR), 3);
    EXPECT_EQ(static_cast<int>(ColorMode::BGRA), 4);
}

TEST(Pixel, GenerateColorTexture) {
    Bytes white = take(generateColorTexture(glm::vec4(1, 1, 1, 1), 32, 32, 32), 4096);
    EXPECT_EQ(white, Bytes(4096, 255));

    Bytes grey = take(generateColorTexture(glm::vec4(0.5f, 0.5f, 0.5f, 1), 1, 1, 32), 4);
    EXPECT_EQ(grey, Bytes({127, 127, 127, 255})); // truncated, not rounded

    Bytes rgb = take(generateColorTexture(glm::vec4(1, 0, 0.2f, 0.7f), 2, 1, 24), 6);
    EXPECT_EQ(rgb, Bytes({255, 0, 51, 255, 0, 51})); // no alpha at 24 bits
}

TEST(Pixel, Argb2Rgba32) {
    Bytes image = {10, 20, 30, 40, 255, 1, 2, 3};
    argb2rgba32(image.data(), 2, 1);
    EXPECT_EQ(image, Bytes({20, 30, 40, 10, 1, 2, 3, 255}));
}

TEST(Pixel, Argb16To32) {
    // Each pixel is two little-endian bytes, with the high bit as alpha and five bits each for
    // red, green and blue. 0xFF,0x7F is 0x7FFF, which is 31 in every channel, and 31 << 3 = 248.
    // Each output pixel puts alpha first.
    Bytes image = {0x00, 0x80, 0xFF, 0x7F, 0xE0, 0x03, 0x1F, 0x00, 0x00, 0x7C};
    Bytes out = take(argb16to32(image.data(), 5, 1), 20);
    EXPECT_EQ(out, Bytes({255, 0,   0,   0,    // alpha bit only
                          0,   248, 248, 248,  // 31 widens to 248
                          0,   0,   248, 0,    // green
                          0,   0,   0,   248,  // blue
                          0,   248, 0,   0})); // red
}

TEST(Pixel, Grayscale2Rgba) {
    // Grey 0 gives an all-zero pixel, alpha included, while every other value gets alpha 255.
    Bytes image = {0, 1, 255, 128};
    Bytes out = take(grayscale2rgba(image.data(), 2, 2), 16);
    EXPECT_EQ(out, Bytes({0, 0, 0, 0, 1, 1, 1, 255, 255, 255, 255, 255, 128, 128, 128, 255}));
}

TEST(Pixel, ScaleBufferLeavesPowersOfTwoAlone) {
    // Sides that are already powers of two get a null buffer back and keep their width and height.
    for (unsigned int side : {1u, 2u, 256u}) {
        Bytes image(side * side * 4, 7);
        Scaled s = scale(image, side, side, 32);
        EXPECT_TRUE(s.pixels.empty()) << side;
        EXPECT_EQ(s.width, side);
        EXPECT_EQ(s.height, side);
    }
}

TEST(Pixel, ScaleBufferResults) {
    // Worked example for the first case: 3x1 grows to 4x1 and output x maps to x * 2 / 3, so x = 1
    // lands at 0.667 between 0 and 100 and gives 66.7, truncated to 66.
    struct Case {
        const char* what;
        Bytes image;
        unsigned int width, height, bpp;
        unsigned int newWidth, newHeight;
        Bytes expected;
    } cases[] = {
        {"3x1 grey", {0, 100, 200}, 3, 1, 8, 4, 1, {0, 66, 133, 200}},
        {"3x3 grey bilinear",
         {0, 90, 180, 30, 120, 210, 60, 150, 240},
         3,
         3,
         8,
         4,
         4,
         {0, 60, 120, 180, 20, 80, 140, 200, 40, 100, 160, 220, 60, 120, 180, 240}},
        {"2x3 grey block mean",
         {10, 20, 30, 40, 50, 60},
         2,
         3,
         8,
         2,
         4,
         {25, 30, 25, 30, 45, 50, 55, 60}},
        {"3x1 rgb channels apart",
         {0, 0, 0, 255, 255, 255, 100, 100, 100},
         3,
         1,
         24,
         4,
         1,
         {0, 0, 0, 170, 170, 170, 203, 203, 203, 100, 100, 100}},
        {"5x1 to 8x1", {0, 0, 0, 0, 80}, 5, 1, 8, 8, 1, {0, 0, 0, 0, 0, 0, 34, 80}},
    };
    for (const auto& c : cases) {
        Bytes source = c.image;
        Scaled s = scale(source, c.width, c.height, c.bpp);
        EXPECT_EQ(s.width, c.newWidth) << c.what;
        EXPECT_EQ(s.height, c.newHeight) << c.what;
        EXPECT_EQ(s.pixels, c.expected) << c.what;
        EXPECT_EQ(source, c.image) << c.what; // the source is not changed
    }
}

TEST(Pixel, ScaleBufferKeepsFlatImagesFlat) {
    // A uniform image must stay uniform at any size; 77 in every byte shows that no edge or
    // channel mixes in any other value.
    for (auto size : {std::make_pair(3u, 5u), std::make_pair(4u, 7u), std::make_pair(100u, 3u)}) {
        Bytes image(size.first * size.second * 4, 77);
        Scaled s = scale(image, size.first, size.second, 32);
        ASSERT_FALSE(s.pixels.empty());
        EXPECT_EQ(s.pixels, Bytes(s.pixels.size(), 77)) << size.first << "x" << size.second;
    }
}

// dup2 sends standard output, where the assertion reports are printed, to standard error, which
// EXPECT_DEATH matches. The backslashes escape the parentheses and bars of each report for the
// regex.
TEST(PixelDeathTest, PreconditionsAreAssertions) {
    unsigned char byte = 0;
    unsigned int zero = 0, one = 1;
    EXPECT_DEATH(
        {
            dup2(2, 1);
            generateColorTexture(glm::vec4(1), 1, 1, 16);
        },
        "\\(bpp == 24\\) \\|\\| \\(bpp == 32\\)");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            argb16to32(nullptr, 1, 1);
        },
        "image != nullptr");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            grayscale2rgba(&byte, 0, 1);
        },
        "w > 0");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            scaleBuffer(&byte, &zero, &one, 8);
        },
        "width > 0");
    // A depth of 12 bits is not a whole number of bytes per pixel.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            scaleBuffer(&byte, &one, &one, 12);
        },
        "\\(bpp % 8\\) == 0");
}

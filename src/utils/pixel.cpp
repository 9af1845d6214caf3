/*
 * Builds and converts buffers of 8-bit channels: fills a solid-colour texture, reorders four-byte
 * pixels in place, expands 16-bit and grey pixels to four bytes, and stretches a buffer to
 * power-of-two sides. Each function that returns a buffer allocates it with new[] and leaves it to
 * the caller to delete[]. scaleBuffer returns null when no stretch is needed. Inputs are checked
 * only by assertTrue.
 */
#include "utils/pixel.h"

#include <algorithm>

#include "global/global.h"

unsigned char* generateColorTexture(glm::vec4 rgba, unsigned int width, unsigned int height,
                                    unsigned int bpp) {
    assertTrue(width > 0);
    assertTrue(height > 0);
    assertTrue((bpp == 24) || (bpp == 32));

    unsigned int b = bpp / 8;
    unsigned int size = width * height;
    unsigned char* image = new unsigned char[size * b];
    for (unsigned int i = 0; i < size; i++) {
        // Each channel is truncated, not rounded: 0.5 gives 127. A component outside 0..1 wraps
        // through the int to unsigned char conversion, so 1.2 gives 306, stored as 50.
        image[(i * b) + 0] = static_cast<unsigned char>(static_cast<int>(rgba.r * 255));
        image[(i * b) + 1] = static_cast<unsigned char>(static_cast<int>(rgba.g * 255));
        image[(i * b) + 2] = static_cast<unsigned char>(static_cast<int>(rgba.b * 255));
        if (bpp == 32)
            image[(i * b) + 3] = static_cast<unsigned char>(static_cast<int>(rgba.a * 255));
    }
    return image;
}

void argb2rgba32(unsigned char* image, unsigned int w, unsigned int h) {
    assertTrue(image != nullptr);
    assertTrue(w > 0);
    assertTrue(h > 0);

    for (unsigned int i = 0; i < (w * h); i++) {
        unsigned char* p = image + (i * 4);
        // The first byte is saved before the other three shift down one place, so that it can be
        // written last.
        unsigned char alpha = p[0];
        p[0] = p[1];
        p[1] = p[2];
        p[2] = p[3];
        p[3] = alpha;
    }
}

unsigned char* argb16to32(unsigned char* image, unsigned int w, unsigned int h) {
    assertTrue(image != nullptr);
    assertTrue(w > 0);
    assertTrue(h > 0);

    unsigned char* img = new unsigned char[w * h * 4];
    for (unsigned int i = 0; i < (w * h); i++) {
        // The word is little-endian. Its top bit becomes a first byte of 0 or 255, and its three
        // 5-bit fields, from high to low, follow. Each field is shifted left by 3, so 31 becomes
        // 248, not 255.
        unsigned int v = image[i * 2] | (image[(i * 2) + 1] << 8);
        img[(i * 4) + 0] = (v & 0x8000) ? 255 : 0;
        img[(i * 4) + 1] = static_cast<unsigned char>(((v >> 10) & 0x1F) << 3);
        img[(i * 4) + 2] = static_cast<unsigned char>(((v >> 5) & 0x1F) << 3);
        img[(i * 4) + 3] = static_cast<unsigned char>((v & 0x1F) << 3);
    }
    return img;
}

unsigned char* grayscale2rgba(unsigned char* image, unsigned int w, unsigned int h) {
    assertTrue(image != nullptr);
    assertTrue(w > 0);
    assertTrue(h > 0);

    unsigned char* img = new unsigned char[w * h * 4];
    for (unsigned int i = 0; i < (w * h); i++) {
        img[(i * 4) + 0] = image[i];
        img[(i * 4) + 1] = image[i];
        img[(i * 4) + 2] = image[i];
        // A black pixel becomes fully transparent; every other grey is opaque.
        img[(i * 4) + 3] = (image[i] == 0) ? 0 : 255;
    }
    return img;
}

namespace {

unsigned int nextPowerOfTwo(unsigned int n) {
    unsigned int p = 1;
    // Returns 1 for both 0 and 1; 300 gives 512.
    while (p < n)
        p *= 2;
    return p;
}

} // namespace

unsigned char* scaleBuffer(unsigned char* image, unsigned int* widthInOut,
                           unsigned int* heightInOut, unsigned int bpp) {
    assertTrue(widthInOut != nullptr);
    assertTrue(heightInOut != nullptr);
    unsigned int width = *widthInOut;
    unsigned int height = *heightInOut;
    assertTrue(image != nullptr);
    assertTrue(width > 0);
    assertTrue(height > 0);
    assertTrue((bpp % 8) == 0);

    unsigned int w = width;
    unsigned int h = height;
    unsigned int b = bpp / 8;
    unsigned int W = nextPowerOfTwo(w);
    unsigned int H = nextPowerOfTwo(h);
    // When both sides are already powers of two, nothing is allocated and the sizes are left
    // unchanged.
    if ((W == w) && (H == h))
        return nullptr;

    *widthInOut = W;
    *heightInOut = H;
    unsigned char* result = new unsigned char[static_cast<size_t>(W) * H * b];

    // Output column j reads source coordinate j*xf, so the first and last columns land on the
    // first and last source columns. With w=3 and W=4, xf is 2/3 and the columns fall at 0, 0.67,
    // 1.33 and 2. W is 1 only when w is 1, and xf is then 0.
    float xf = (W > 1) ? (static_cast<float>(w - 1) / static_cast<float>(W - 1))
                       : static_cast<float>(w - 1);
    float yf = (H > 1) ? (static_cast<float>(h - 1) / static_cast<float>(H - 1))
                       : static_cast<float>(h - 1);

    // Read straight from the picture and written straight to the result:
    // no working copies, so memory stays at the two buffers.
    auto p = [&](unsigned int row, unsigned int column, unsigned int k) {
        return static_cast<float>(image[(((static_cast<size_t>(row) * w) + column) * b) + k]);
    };
    auto out = [&](unsigned int row, unsigned int column, unsigned int k, float value) {
        result[(((static_cast<size_t>(row) * W) + column) * b) + k] =
            static_cast<unsigned char>(value);
    };

    // Since W is never below w, xf stays below 1 unless a side of more than one pixel keeps its
    // size. Bilinear weighting applies when both factors are below 1; otherwise each sample is the
    // mean of the source block at its truncated position.
    if ((xf < 1.0f) && (yf < 1.0f)) {
        for (unsigned int i = 0; i < H; i++) {
            float y = static_cast<float>(i) * yf;
            unsigned int y0 = static_cast<unsigned int>(y);
            // Clamping to the last row makes the bottom edge read row h-1 twice instead of past
            // the buffer.
            unsigned int y1 = std::min(y0 + 1, h - 1);
            float fy = y - static_cast<float>(y0);
            for (unsigned int j = 0; j < W; j++) {
                float x = static_cast<float>(j) * xf;
                unsigned int x0 = static_cast<unsigned int>(x);
                unsigned int x1 = std::min(x0 + 1, w - 1);
                float fx = x - static_cast<float>(x0);
                for (unsigned int k = 0; k < b; k++) {
                    float top = (p(y0, x0, k) * (1.0f - fx)) + (p(y0, x1, k) * fx);
                    float bottom = (p(y1, x0, k) * (1.0f - fx)) + (p(y1, x1, k) * fx);
                    // The four weights sum to one, so the value stays within 0..255 before it is
                    // truncated.
                    out(i, j, k, (top * (1.0f - fy)) + (bottom * fy));
                }
            }
        }
    } else {
        for (unsigned int i = 0; i < H; i++) {
            unsigned int y0 = static_cast<unsigned int>(static_cast<float>(i) * yf);
            unsigned int y1 = std::min(y0 + 1, h - 1);
            for (unsigned int j = 0; j < W; j++) {
                unsigned int x0 = static_cast<unsigned int>(static_cast<float>(j) * xf);
                unsigned int x1 = std::min(x0 + 1, w - 1);
                // The block is 1, 2 or 4 pixels, smaller where x1 or y1 was clamped at the last
                // column or row.
                float count = static_cast<float>((x1 - x0 + 1) * (y1 - y0 + 1));
                for (unsigned int k = 0; k < b; k++) {
                    float sum = 0.0f;
                    for (unsigned int r = y0; r <= y1; r++)
                        for (unsigned int c = x0; c <= x1; c++)
                            sum += p(r, c, k);
                    out(i, j, k, sum / count);
                }
            }
        }
    }
    return result;
}

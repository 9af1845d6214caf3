#ifndef QUILLMOOR_UTILS_PIXEL_H
#define QUILLMOOR_UTILS_PIXEL_H

#include <glm/vec4.hpp>

// Byte layout of one pixel in a raw, tightly packed buffer.
enum class ColorMode {
    RGB = 0,  // 3 bytes: red, green, blue
    RGBA = 1, // 4 bytes: red, green, blue, alpha
    ARGB = 2, // 4 bytes: alpha, red, green, blue
    BGR = 3,  // 3 bytes: blue, green, red
    BGRA = 4  // 4 bytes: blue, green, red, alpha
};

// Every function returning a buffer allocates it with new[]; the caller owns it
// and releases it with delete[]. Given buffers are never kept or released.

// width * height pixels of the colour, 3 bytes (bpp 24) or 4 bytes (bpp 32).
unsigned char* generateColorTexture(glm::vec4 rgba, unsigned int width, unsigned int height,
                                    unsigned int bpp);

// In place: (A, R, G, B) becomes (R, G, B, A).
void argb2rgba32(unsigned char* image, unsigned int w, unsigned int h);

// 16-bit little-endian ARGB 1555 pixels to 32-bit ARGB.
unsigned char* argb16to32(unsigned char* image, unsigned int w, unsigned int h);

// 8-bit grey to RGBA; only the value 0 becomes transparent.
unsigned char* grayscale2rgba(unsigned char* image, unsigned int w, unsigned int h);

// Enlarges to the next power-of-two size and updates *width and *height; null
// (sizes untouched) when both already are powers of two.
unsigned char* scaleBuffer(unsigned char* image, unsigned int* width, unsigned int* height,
                           unsigned int bpp);

#endif

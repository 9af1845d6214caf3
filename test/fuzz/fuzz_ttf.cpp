// TrueType fonts: the checks, then the glyph maps the program builds from a
// font that passed them (the rasteriser without GL).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "system/FontTTF.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly this size, so any read past the end is seen.
    std::unique_ptr<unsigned char[]> font(new unsigned char[size > 0 ? size : 1]);
    std::copy(data, data + size, font.get());
    GlyphPastPoints past;
    if (!FontTTF::validFontData(font.get(), size, &past))
        return 0;

    std::vector<unsigned char> pixels(FontMapTTF::mapSize * FontMapTTF::mapSize);
    std::vector<stbtt_packedchar> chars(FontMapTTF::charCount);
    // The first map and the highest the text characters can ask for.
    for (int begin : {32, 76})
        FontMapTTF::pack(font.get(), begin, pixels.data(), chars.data());
    return 0;
}

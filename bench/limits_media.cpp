// Pictures and fonts at their figures. A picture is the only one in the pak
// folder and is loaded as start-up loads the splash (initializeSplash picks
// it; the name decides only PCX, the content the rest), then drawn; each is
// the widest or slowest file of its format within the figures. A font is set
// as the engine's font, with the GUI drawing after it.

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "LimitCases.h"
#include "TextureManager.h"
#include "support/FontWriter.h"
#include "support/PictureWriter.h"
#include "system/Font.h"
#include "utils/inputLimits.h"

namespace {

using Bytes = std::vector<unsigned char>;

const uint32_t side = 4096; // the largest picture the upload figure admits

// A file written piece by piece through a large buffer, never held whole.
class Writer {
public:
    explicit Writer(const std::string& path) : out(path, std::ios::binary) {}

    void u8(uint32_t v) { buffer.push_back(static_cast<unsigned char>(v)); }
    // `count` bytes of v, least significant first or last.
    void number(uint32_t v, int count, bool bigEndian) {
        for (int i = 0; i < count; i++)
            u8(v >> (8 * (bigEndian ? (count - 1 - i) : i)));
    }
    void le16(uint32_t v) { number(v, 2, false); }
    void be16(uint32_t v) { number(v, 2, true); }
    void le32(uint32_t v) { number(v, 4, false); }
    void be32(uint32_t v) { number(v, 4, true); }
    void text(const std::string& s) { buffer.insert(buffer.end(), s.begin(), s.end()); }
    void bytes(const Bytes& b) { buffer.insert(buffer.end(), b.begin(), b.end()); }
    void repeat(uint64_t n, unsigned char value) {
        for (uint64_t i = 0; i < n; i++) {
            u8(value);
            if (buffer.size() >= (1u << 20))
                flush();
        }
    }
    // Whatever the piece, the buffer goes out once it is large.
    void keep() {
        if (buffer.size() >= (1u << 20))
            flush();
    }
    bool close() {
        flush();
        out.close();
        return static_cast<bool>(out);
    }

private:
    void flush() {
        out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(buffer.size()));
        buffer.clear();
    }

    std::ofstream out;
    Bytes buffer;
};

std::string pak(const std::string& dir, const std::string& name) {
    mkdir((dir + "/base").c_str(), 0700);
    return dir + "/base/" + name;
}

void pngStart(Writer& w, unsigned char depth, unsigned char colour) {
    w.bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    w.be32(13);
    w.text("IHDR");
    w.be32(side);
    w.be32(side);
    w.bytes({depth, colour, 0, 0, 0});
    w.be32(0); // the decoder reads no checksum
}

void pngChunk(Writer& w, const char* type, const Bytes& body) {
    w.be32(uint32_t(body.size()));
    w.text(type);
    w.bytes(body);
    w.be32(0);
    w.keep();
}

} // namespace

bool widestPng(const std::string& path) {
    Writer w(path);
    pngStart(w, 16, 6);
    const uint64_t row = 1 + uint64_t(side) * 8, raw = row * side;
    Bytes zlib = {0x78, 0x01};
    uint64_t done = 0;
    while (done < raw) {
        uint32_t n = uint32_t(std::min<uint64_t>(65535, raw - done));
        bool last = done + n == raw;
        zlib.insert(zlib.end(),
                    {static_cast<unsigned char>(last ? 1 : 0), static_cast<unsigned char>(n & 0xFF),
                     static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(~n & 0xFF),
                     static_cast<unsigned char>((~n >> 8) & 0xFF)});
        for (uint32_t i = 0; i < n; i++, done++)
            zlib.push_back(((done % row) == 0) ? 4 : static_cast<unsigned char>(done * 131));
        if (zlib.size() >= (1u << 20)) {
            pngChunk(w, "IDAT", zlib);
            zlib.clear();
        }
    }
    zlib.insert(zlib.end(), {0, 0, 0, 0}); // the decoder reads no checksum
    pngChunk(w, "IDAT", zlib);
    pngChunk(w, "IEND", {});
    return w.close();
}

namespace {

// A zlib stream of 26 MB that inflates to 4 GB of zeros for the largest
// 16-bit picture.
bool inflatingPng(const std::string& dir) {
    Bytes b = zeroPng({side, 16, 4, uint64_t(4) << 30});
    return writeBytes(pak(dir, "TITLE.PNG"), std::string(b.begin(), b.end()));
}

bool jpegAt(const std::string& dir, const JpegDescription& jpeg) {
    return writeBytes(pak(dir, "TITLE.JPG"), [&] {
        Bytes b = progressiveJpeg(jpeg);
        return std::string(b.begin(), b.end());
    }());
}

// 32-bit, uncompressed or as raw packets of one pixel each (5 bytes a pixel).
bool tga(const std::string& dir, bool packets) {
    Writer w(pak(dir, "TITLE.TGA"));
    w.bytes({0, 0, static_cast<unsigned char>(packets ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0});
    w.le16(side);
    w.le16(side);
    w.bytes({32, 0x28}); // 32 bits, 8 of alpha, top row first
    for (uint64_t p = 0; p < uint64_t(side) * side; p++) {
        if (packets)
            w.u8(0);
        w.bytes({static_cast<unsigned char>(p), 90, 160, 255});
        w.keep();
    }
    return w.close();
}

// 32-bit with alpha (a version 5 header and its masks).
bool bmp(const std::string& dir) {
    Writer w(pak(dir, "TITLE.BMP"));
    const uint32_t pixels = side * side * 4, offset = 14 + 124;
    w.text("BM");
    w.le32(offset + pixels);
    w.le32(0);
    w.le32(offset);
    w.le32(124);
    w.le32(side);
    w.le32(side);
    w.le16(1);
    w.le16(32);
    w.le32(3); // bit fields
    w.le32(pixels);
    w.le32(2835);
    w.le32(2835);
    w.le32(0);
    w.le32(0);
    for (uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        w.le32(mask);
    w.text("BGRs");
    w.repeat(124 - 60, 0);
    for (uint64_t p = 0; p < uint64_t(side) * side; p++) {
        w.bytes({static_cast<unsigned char>(p), 90, 160, 255});
        w.keep();
    }
    return w.close();
}

// RGBA: 16-bit channels stored plainly, or 8-bit ones in the worst
// run-length coding (literal runs of 128 and their header byte).
bool psd(const std::string& dir, bool sixteen) {
    Writer w(pak(dir, "TITLE.PNG"));
    w.text("8BPS");
    w.be16(1);
    w.repeat(6, 0);
    w.be16(4);
    w.be32(side);
    w.be32(side);
    w.be16(sixteen ? 16 : 8);
    w.be16(3);
    w.be32(0);
    w.be32(0);
    w.be32(0);
    w.be16(sixteen ? 0 : 1);
    const uint32_t runs = side / 128, rowBytes = runs * 129;
    if (!sixteen)
        for (uint32_t r = 0; r < 4 * side; r++)
            w.be16(rowBytes);
    for (uint64_t row = 0; row < 4ull * side; row++) {
        if (sixteen) {
            for (uint32_t x = 0; x < side; x++)
                w.be16(uint32_t(x * 37 + row));
        } else {
            for (uint32_t r = 0; r < runs; r++) {
                w.u8(127);
                for (uint32_t i = 0; i < 128; i++)
                    w.u8((i + r + row) & 0xFF);
            }
        }
        w.keep();
    }
    return w.close();
}

// 9-bit codes, each one pixel: a clear code before the table grows to 10 bits.
bool gif(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PNG"));
    w.text("GIF89a");
    w.le16(side);
    w.le16(side);
    w.bytes({0xF7, 0, 0});
    for (uint32_t i = 0; i < 256; i++)
        w.bytes({static_cast<unsigned char>(i), static_cast<unsigned char>(255 - i), 128});
    w.u8(0x2C);
    w.le32(0);
    w.le16(side);
    w.le16(side);
    w.u8(0);
    w.u8(8);
    Bytes block;
    uint32_t bits = 0;
    int filled = 0;
    auto code = [&](uint32_t c) {
        bits |= c << filled;
        filled += 9;
        while (filled >= 8) {
            block.push_back(static_cast<unsigned char>(bits & 0xFF));
            bits >>= 8;
            filled -= 8;
            if (block.size() == 255) {
                w.u8(255);
                w.bytes(block);
                w.keep();
                block.clear();
            }
        }
    };
    const uint64_t pixels = uint64_t(side) * side;
    for (uint64_t p = 0; p < pixels; p++) {
        if ((p % 254) == 0)
            code(256);
        code(uint32_t(p * 7) & 0xFF);
    }
    code(257);
    if (filled > 0)
        code(0);
    if (!block.empty()) {
        w.u8(uint32_t(block.size()));
        w.bytes(block);
    }
    w.u8(0);
    w.u8(0x3B);
    return w.close();
}

// Radiance RGBE stored flat, each pixel turned into bytes through a power.
bool hdr(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PNG"));
    w.text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 4096 +X 4096\n");
    for (uint64_t p = 0; p < uint64_t(side) * side; p++) {
        w.bytes({200, static_cast<unsigned char>(p), 50, 128});
        w.keep();
    }
    return w.close();
}

// 16-bit colour, 6 bytes a pixel.
bool pnm(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PNG"));
    w.text("P6\n4096 4096\n65535\n");
    for (uint64_t p = 0; p < uint64_t(side) * side * 3; p++) {
        w.be16(uint32_t(p * 77));
        w.keep();
    }
    return w.close();
}

// Softimage: one uncompressed packet of RGBA.
bool pic(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PNG"));
    w.bytes({0x53, 0x80, 0xF6, 0x34});
    w.repeat(84, 0);
    w.text("PICT");
    w.be16(side);
    w.be16(side);
    w.be32(0x3F800000); // aspect ratio 1.0
    w.be16(3);
    w.be16(0);
    w.bytes({0, 8, 0, 0xF0}); // last packet, 8 bits, uncompressed, RGBA
    for (uint64_t p = 0; p < uint64_t(side) * side; p++) {
        w.bytes({static_cast<unsigned char>(p), 90, 160, 255});
        w.keep();
    }
    return w.close();
}

void pcxHeader(Writer& w, uint32_t width, uint32_t height, unsigned char planes, uint32_t lineBytes,
               bool runs) {
    w.bytes({0x0A, 5, static_cast<unsigned char>(runs ? 1 : 0), 8});
    w.le16(0);
    w.le16(0);
    w.le16(width - 1);
    w.le16(height - 1);
    w.repeat(65 - 12, 0); // the 16-colour palette, the reserved byte
    w.u8(planes);
    w.le16(lineBytes);
    w.repeat(128 - 68, 0);
}

// Four planes stored plainly: the widest PCX of the largest picture.
bool pcxPlain(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PCX"));
    pcxHeader(w, side, side, 4, side, false);
    for (uint64_t i = 0; i < uint64_t(side) * side * 4; i++) {
        w.u8(uint32_t(i * 13) & 0x3F);
        w.keep();
    }
    return w.close();
}

// The most data a PCX may decode: four planes of padded lines, all in runs
// of 63.
bool pcxMostData(const std::string& dir) {
    Writer w(pak(dir, "TITLE.PCX"));
    const uint32_t lineBytes = uint32_t(inputLimits::pcxDataBytes / (uint64_t(4) * side));
    pcxHeader(w, side, side, 4, lineBytes, true);
    for (uint64_t i = 0; i < inputLimits::pcxDataBytes; i += 63) {
        w.bytes({0xFF, 7});
        w.keep();
    }
    return w.close();
}

int splash(const std::string&) {
    return TextureManager::initializeSplash();
}

void picture(const char* shape, std::function<bool(const std::string&)> make,
             const char* figure = "pictureFileBytes") {
    addLimitCase({std::string("picture/") + shape, figure, make, splash, 5, false});
}

const int pictures = [] {
    picture("png-16bit-stored",
            [](const std::string& d) { return widestPng(pak(d, "TITLE.PNG")); });
    picture("png-inflating-to-4GB", inflatingPng, "pictureDecodeBlockBytes");
    picture(
        "jpeg-4096-at-scans",
        [](const std::string& d) {
            return jpegAt(d, {inputLimits::jpegScans, side, LaterScans::everyCoefficient});
        },
        "jpegScanPixels");
    picture(
        "jpeg-1024-at-scans",
        [](const std::string& d) {
            return jpegAt(d, {inputLimits::jpegScans * 16, 1024, LaterScans::everyCoefficient});
        },
        "jpegScanPixels");
    picture(
        "jpeg-8-at-scans",
        [](const std::string& d) {
            return jpegAt(
                d, {uint32_t(inputLimits::jpegScanPixels / 64), 8, LaterScans::everyCoefficient});
        },
        "jpegScanPixels");
    picture("tga-32bit", [](const std::string& d) { return tga(d, false); });
    picture("tga-32bit-packets", [](const std::string& d) { return tga(d, true); });
    picture("bmp-32bit", bmp);
    picture("psd-16bit", [](const std::string& d) { return psd(d, true); });
    picture("psd-8bit-runs", [](const std::string& d) { return psd(d, false); });
    picture("gif-9bit-codes", gif);
    picture("hdr-flat", hdr);
    picture("pnm-16bit", pnm);
    picture("pic-rgba", pic);
    picture("pcx-4-planes", pcxPlain);
    picture("pcx-most-data", pcxMostData, "pcxDataBytes");
    return 0;
}();

// The worst fonts at each font figure, set as `set font` sets them.
bool font(const std::string& dir, const TrueTypeDescription& description, uint64_t size = 0) {
    Bytes d = trueTypeFont(description);
    if (size > d.size())
        d.resize(size, 0x55); // bytes after the tables, all read and kept
    return writeFontFile(dir + "/font.ttf", d);
}

void fontCase(const char* shape, const char* figure, std::function<bool(const std::string&)> make) {
    addLimitCase({std::string("font/") + shape, figure, make,
                  [](const std::string& dir) { return Font::initialize(dir + "/font.ttf"); }, 10,
                  true});
}

const int fonts = [] {
    fontCase("file-at-figure", "fontFileBytes", [](const std::string& d) {
        return font(d, TrueTypeDescription(), inputLimits::fontFileBytes);
    });
    fontCase("glyph-at-figure", "glyphPoints", [](const std::string& d) {
        return font(d, {65534, 16, 2, 1});
    });
    fontCase("map-at-figure", "fontPoints", [](const std::string& d) {
        return font(d, {32766, 0, 1, 64});
    });
    fontCase("curves-at-figure", "fontPoints", [](const std::string& d) {
        return font(d, {310, 0, 1, 100, true, 32000});
    });
    return 0;
}();

} // namespace

/*
 * Exercises the PCX decoder's pcxCheck, pcxSize and pcxLoad on files built byte by byte. A Pcx
 * value describes the header fields and trailing data, and bytes() lays them out as a 128-byte
 * header followed by that data. The fixture writes each layout to a temporary file that TearDown
 * removes. load() wraps pcxLoad with a sentinel output pointer, so a test can tell a refused file
 * that left the pointer alone from one that set it, and it copies the returned RGBA pixels before
 * freeing them. Tests check return codes, logged messages, sizes and decoded pixels for header
 * faults, size limits, run-length data, palettes, planes and truncation.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/LogCapture.h"
#include "support/TestData.h"
#include "utils/inputLimits.h"
#include "utils/pcx.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The fields of a PCX header this decoder looks at, and what follows it.
struct Pcx {
    unsigned char manufacturer = 0x0A;
    unsigned char version = 5;
    unsigned char encoding = 1;
    unsigned char bitsPerPixel = 8;
    // Bounds are inclusive, so width is xMax - xMin + 1, and the default zero coordinates make a 1
    // x 1 image.
    unsigned int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    unsigned char reserved = 0;
    unsigned char planes = 1;
    // Bytes in one plane's line; the decoder refuses a value below the width with -14.
    unsigned int bytesPerLine = 1;
    Bytes data; // everything after the header: image data, palette marker, palette

    // Fields go to fixed header offsets, with 16-bit ones stored low byte first. Every other
    // header byte stays zero, and put16 keeps only the low 16 bits of a larger value.
    Bytes bytes() const {
        Bytes out(128, 0);
        out[0] = manufacturer;
        out[1] = version;
        out[2] = encoding;
        out[3] = bitsPerPixel;
        auto put16 = [&](size_t at, unsigned int v) {
            out[at] = static_cast<unsigned char>(v & 0xFF);
            out[at + 1] = static_cast<unsigned char>(v >> 8);
        };
        put16(4, xMin);
        put16(6, yMin);
        put16(8, xMax);
        put16(10, yMax);
        out[64] = reserved;
        out[65] = planes;
        put16(66, bytesPerLine);
        // Grown, then filled: GCC 12's optimiser warns on an insert here.
        out.resize(128 + data.size());
        std::copy(data.begin(), data.end(), out.begin() + 128);
        return out;
    }
};

// A Version 5 palette: the marker 12 and 256 entries of (i, 255 - i, i / 2).
Bytes paletteTrailer() {
    // 769 bytes in all. Entry 1 is (1, 254, 0) and entry 255 is (255, 0, 127), which the palette
    // tests expect.
    Bytes out = {12};
    for (unsigned int i = 0; i < 256; i++) {
        out.push_back(static_cast<unsigned char>(i));
        out.push_back(static_cast<unsigned char>(255 - i));
        out.push_back(static_cast<unsigned char>(i / 2));
    }
    return out;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// imageTouched and imageNull tell apart a call that never wrote the output pointer, one that wrote
// null and one that handed out a buffer.
struct Decoded {
    int result;
    Bytes pixels;
    unsigned int width = 0, height = 0, bpp = 0;
    ColorMode mode = ColorMode::BGR;
    bool imageTouched = false;
    bool imageNull = false;
};

class PcxTest : public testing::Test {
protected:
    void TearDown() override {
        for (auto& f : files)
            std::remove(f.c_str());
    }

    // mkstemp makes a unique file, and an empty vector leaves it at zero length. The name is kept
    // so TearDown can remove it.
    std::string write(const Bytes& bytes) {
        char name[] = "/tmp/quillmoor_pcx_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (!bytes.empty()) {
            EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        }
        close(fd);
        files.push_back(name);
        return name;
    }

    static Decoded load(const std::string& path) {
        Decoded d;
        unsigned char sentinel = 0;
        // The pointer starts at a local sentinel rather than null, so a decoder that writes null
        // can be told from one that never writes.
        unsigned char* image = &sentinel;
        d.result = pcxLoad(path.c_str(), &image, &d.width, &d.height, &d.mode, &d.bpp);
        d.imageTouched = (image != &sentinel);
        d.imageNull = (image == nullptr);
        // Only a successful, non-null result is copied: width × height × 4 bytes of RGBA. It is
        // released with delete[], which the decoder's buffer must suit.
        if ((d.result == 0) && (image != nullptr)) {
            d.pixels.assign(image, image + static_cast<size_t>(d.width) * d.height * 4);
            delete[] image;
        }
        return d;
    }

    Decoded load(const Pcx& pcx) { return load(write(pcx.bytes())); }

    std::vector<std::string> files;
};

} // namespace

// 127 bytes is one short of the 128-byte header, and the empty file and the missing path report
// the same message. Each path yields two errors, one from pcxCheck and one from pcxLoad.
TEST_F(PcxTest, MissingOrShortHeader) {
    for (const std::string& path :
         {write(Bytes(127, 0x0A)), write(Bytes()), std::string("/nonexistent/x.pcx")}) {
        LogCapture cap;
        EXPECT_EQ(pcxCheck(path.c_str()), -1) << path;
        EXPECT_EQ(load(path).result, -1) << path;
        EXPECT_TRUE(cap.containsExact("File not big enough for valid PCX header!"));
        EXPECT_EQ(cap.entries(LOG_ERROR).size(), 2u);
    }
}

TEST_F(PcxTest, HeaderChecks) {
    struct Case {
        void (*change)(Pcx&);
        int code;
        const char* message;
    } cases[] = {
        {[](Pcx& p) { p.manufacturer = 0x0B; }, -2,
         "Magic number at file start is wrong (11 != 0x0A)"},
        {[](Pcx& p) { p.version = 1; }, -3, "Unknown PCX file format version (1)"},
        {[](Pcx& p) { p.version = 6; }, -3, "Unknown PCX file format version (6)"},
        {[](Pcx& p) { p.version = 255; }, -3, "Unknown PCX file format version (255)"},
        {[](Pcx& p) { p.encoding = 2; }, -4, "Unknown PCX file encoding (2)"},
        {[](Pcx& p) { p.bitsPerPixel = 4; }, -5, "Only supporting 8bit (4bit)"},
        {[](Pcx& p) { p.reserved = 1; }, -6, "Reserved field is  used (1 != 0)"},
        // The first failed check decides.
        {[](Pcx& p) {
             p.version = 9;
             p.reserved = 3;
         },
         -3, "Unknown PCX file format version (9)"},
    };
    for (const auto& c : cases) {
        Pcx pcx;
        // One data byte is enough for the 1 x 1 image, so only the changed field can fail a check.
        pcx.data = Bytes{0x42};
        c.change(pcx);
        std::string path = write(pcx.bytes());
        LogCapture cap;
        EXPECT_EQ(pcxCheck(path.c_str()), c.code) << c.message;
        Decoded d = load(path);
        EXPECT_EQ(d.result, c.code) << c.message;
        EXPECT_FALSE(d.imageTouched);
        EXPECT_EQ(d.width, 0u); // sizes are set only once the header passed
        // pcxCheck and pcxLoad each log exactly one entry, and the first one is pcxCheck's.
        ASSERT_EQ(cap.size(), 2u) << cap.text();
        EXPECT_EQ(cap.entries()[0].text, c.message);
        EXPECT_EQ(cap.entries()[0].level, LOG_ERROR);
    }
}

// Versions 0 and 2 to 5 under both encodings decode the byte 0x42 as one opaque grey pixel. Under
// encoding 1 it is a literal because its top two bits are not both set, and without a palette
// marker even Version 5 is grey.
TEST_F(PcxTest, AcceptedVersionsAndEncodings) {
    for (unsigned char version : {0, 2, 3, 4, 5}) {
        for (unsigned char encoding : {0, 1}) {
            Pcx pcx;
            pcx.version = version;
            pcx.encoding = encoding;
            pcx.data = Bytes{0x42};
            std::string path = write(pcx.bytes());
            EXPECT_EQ(pcxCheck(path.c_str()), 0);
            Decoded d = load(path);
            EXPECT_EQ(d.result, 0);
            EXPECT_EQ(d.pixels, Bytes({0x42, 0x42, 0x42, 255}));
            EXPECT_EQ(d.mode, ColorMode::RGBA);
            EXPECT_EQ(d.bpp, 32u);
        }
    }
}

// Sizes are checked before anything is allocated or read.
TEST_F(PcxTest, ImpossibleOrHostileSizesAreRefused) {
    struct Case {
        void (*change)(Pcx&);
        int code;
        const char* message;
    } cases[] = {
        {[](Pcx& p) {
             p.xMin = 5;
             p.xMax = 4;
         },
         -12, "PCX image has no pixels (5 0 4 0)"},
        {[](Pcx& p) { p.yMin = 1; }, -12, "PCX image has no pixels (0 1 0 0)"},
        {[](Pcx& p) {
             // xMax 16384 makes a width of 16385, one past the limit; bytesPerLine is raised so
             // the line check cannot fail first.
             p.xMax = 16384;
             p.bytesPerLine = 16386;
         },
         -13, "PCX image too large (16385x1 > 16384x16384)"},
        {[](Pcx& p) { p.yMax = 65535; }, -13, "PCX image too large (1x65536 > 16384x16384)"},
        {[](Pcx& p) {
             p.xMax = 3;
             p.bytesPerLine = 3;
         },
         -14, "PCX line shorter than image (3 < 4)"},
        // A hostile header over a few bytes of data claims gigabytes.
        {[](Pcx& p) {
             p.xMax = 16383;
             p.yMax = 16383;
             p.bytesPerLine = 65535;
             p.planes = 255;
         },
         -15, "PCX data larger than the file (273799987200 bytes from 1)"},
        // Plain data: more than the rest of the file could ever decode to.
        {[](Pcx& p) {
             p.encoding = 0;
             p.xMax = 99;
             p.yMax = 99;
             p.bytesPerLine = 100;
         },
         -15, "PCX data larger than the file (10000 bytes from 1)"},
    };
    // Messages list the bounds as xMin yMin xMax yMax and sizes as width x height. The -15 figure
    // is planes × bytesPerLine × height, for example 255 × 65535 × 16384 = 273799987200, set
    // against the 1 byte of data after the header.
    for (const auto& c : cases) {
        Pcx pcx;
        pcx.data = Bytes{0x42};
        c.change(pcx);
        LogCapture cap;
        Decoded d = load(pcx);
        EXPECT_EQ(d.result, c.code) << c.message;
        EXPECT_FALSE(d.imageTouched);
        EXPECT_TRUE(cap.containsExact(c.message)) << c.message << " / " << cap.text();
    }
}

// Every byte of the data is decoded, whatever the picture keeps of it: the
// data a header describes is bounded before anything is read, also where
// the file could back it (here with holes).
TEST_F(PcxTest, DataPastItsFigureIsRefusedBeforeDecoding) {
    const uint64_t figure = inputLimits::pcxDataBytes;
    // Each line holds 4 × 8192 = 32768 data bytes, so the first height keeps the total at or under
    // the figure and the second passes it by one line.
    const unsigned int lineBytes = 8192, planes = 4;
    struct Case {
        unsigned int height;
        int code;
    } cases[] = {
        {unsigned(figure / (planes * lineBytes)), 0},
        {unsigned(figure / (planes * lineBytes)) + 1, -16},
    };
    for (const Case& c : cases) {
        Pcx pcx;
        // Width 4096 fits within the 8192-byte lines, so only the data total decides.
        pcx.xMax = 4095;
        pcx.yMax = c.height - 1;
        pcx.planes = planes;
        pcx.bytesPerLine = lineBytes;
        pcx.data = Bytes{0x42};
        std::string path = write(pcx.bytes());
        // The file is extended to 8 MiB with a hole, far enough that the file-size check (-15)
        // passes and the separate figure (-16) is what refuses the larger case.
        ASSERT_EQ(truncate(path.c_str(), 8 << 20), 0); // backs 250 MB of runs
        LogCapture cap;
        unsigned int width = 0, height = 0;
        EXPECT_EQ(pcxSize(path.c_str(), &width, &height), c.code) << c.height;
        // The accepted height is only sized, never loaded; loading it would decode the whole
        // claimed data.
        if (c.code == 0)
            continue;
        std::string message = "PCX data too large (" +
                              std::to_string(uint64_t(planes) * lineBytes * c.height) +
                              " bytes > " + std::to_string(figure) + ")";
        EXPECT_TRUE(cap.containsExact(message)) << cap.text();
        Decoded d = load(path);
        EXPECT_EQ(d.result, c.code);
        EXPECT_FALSE(d.imageTouched);
    }
}

TEST_F(PcxTest, RunLengthDecoding) {
    struct Case {
        const char* what;
        unsigned char encoding;
        Bytes data;
        Bytes grey; // expected plane bytes of a 4 x 1 image
    } cases[] = {
        {"run of three", 1, {0xC3, 0x7F, 0x01}, {0x7F, 0x7F, 0x7F, 0x01}},
        {"empty run", 1, {0xC0, 0x55, 0x01, 0x02, 0x03, 0x04}, {1, 2, 3, 4}},
        {"plain bytes", 0, {0xC3, 0xC4, 0xFF, 0x00}, {0xC3, 0xC4, 0xFF, 0x00}},
        {"run cut at the end", 1, {0x09, 0xFF, 0x33}, {9, 0x33, 0x33, 0x33}},
    };
    // A 4 x 1 single-plane image at Version 3, so no palette is looked for; only the first channel
    // and alpha are compared. A byte with both top bits set gives a count in its low six bits for
    // the next byte: 0xC3 repeats 0x7F three times, 0xC0 repeats 0x55 zero times, and 0xFF asks
    // for 63 copies of 0x33, of which the line keeps three. Under encoding 0 the same high bytes
    // are plain values.
    for (const auto& c : cases) {
        Pcx pcx;
        pcx.version = 3;
        pcx.encoding = c.encoding;
        pcx.xMax = 3;
        pcx.bytesPerLine = 4;
        pcx.data = c.data;
        Decoded d = load(pcx);
        ASSERT_EQ(d.result, 0) << c.what;
        ASSERT_EQ(d.pixels.size(), 16u);
        for (size_t i = 0; i < 4; i++) {
            EXPECT_EQ(d.pixels[i * 4], c.grey[i]) << c.what << " pixel " << i;
            EXPECT_EQ(d.pixels[i * 4 + 3], 255);
        }
    }
}

TEST_F(PcxTest, RunsContinueAcrossLines) {
    Pcx pcx;
    pcx.xMax = 1;
    pcx.yMax = 1;
    pcx.bytesPerLine = 2;
    pcx.version = 4;
    pcx.data = Bytes{0xC3, 0x10, 0x20};
    Decoded d = load(pcx);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, Bytes({0x10, 0x10, 0x10, 255, 0x10, 0x10, 0x10, 255, 0x10, 0x10, 0x10, 255,
                               0x20, 0x20, 0x20, 255}));
}

TEST_F(PcxTest, PaletteImage) {
    Pcx pcx;
    pcx.xMin = 10;
    pcx.xMax = 11;
    pcx.yMin = 20;
    pcx.yMax = 21;
    pcx.bytesPerLine = 2;
    // 0x80 is below 0xC0 and could stand alone but is sent as a run of one, while 0xFF has to be,
    // since alone it would read as a count. Indexes 0, 1, 128 and 255 map through paletteTrailer
    // to the pixels below.
    pcx.data = concat({0x00, 0x01, 0xC1, 0x80, 0xC1, 0xFF}, paletteTrailer());
    Decoded d = load(pcx);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(d.pixels,
              Bytes({0, 255, 0, 255, 1, 254, 0, 255, 128, 127, 64, 255, 255, 0, 127, 255}));

    // Without the marker the same data is grey.
    pcx.data = Bytes{0x00, 0x01, 0xC1, 0x80, 0xC1, 0xFF, 0x0B};
    // The trailing 0x0B sits where the marker would be but is not 12.
    d = load(pcx);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels,
              Bytes({0, 0, 0, 255, 1, 1, 1, 255, 128, 128, 128, 255, 255, 255, 255, 255}));

    // Only Version 5 has a palette.
    pcx.version = 3;
    pcx.data = concat({0x00, 0x01, 0xC1, 0x80, 0xC1, 0xFF}, paletteTrailer());
    d = load(pcx);
    ASSERT_EQ(d.result, 0);
    // Pixel 1 holds index 1, and grey gives (1, 1) where the palette would give (1, 254).
    EXPECT_EQ(d.pixels[4], 1);
    EXPECT_EQ(d.pixels[5], 1);
}

TEST_F(PcxTest, MarkerReadDirectlyAfterACutRun) {
    Pcx pcx;
    pcx.xMax = 2;
    pcx.bytesPerLine = 3;
    pcx.data = concat({0xC5, 0x03}, paletteTrailer()); // a run of 5 for 3 bytes
    Decoded d = load(pcx);
    ASSERT_EQ(d.result, 0);
    // The two surplus run bytes are dropped and the byte read next is the marker, so index 3 maps
    // to (3, 252, 1).
    EXPECT_EQ(d.pixels, Bytes({3, 252, 1, 255, 3, 252, 1, 255, 3, 252, 1, 255}));
}

TEST_F(PcxTest, ColourPlanes) {
    // Width 3 with 4 bytes per plane line: green starts at offset 4, blue at 8.
    Pcx pcx;
    pcx.version = 5;
    pcx.encoding = 0;
    pcx.xMax = 2;
    pcx.bytesPerLine = 4;
    pcx.planes = 3;
    // Each line holds the red plane, then green, then blue, each bytesPerLine long, and the 99
    // padding bytes past the width never reach a pixel.
    pcx.data = Bytes{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99};
    Decoded d = load(pcx);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, Bytes({1, 4, 7, 255, 2, 5, 8, 255, 3, 6, 9, 255}));

    // A fourth plane becomes alpha instead of the fixed 255.
    pcx.planes = 4;
    pcx.data = Bytes{1, 2, 3, 99, 4, 5, 6, 99, 7, 8, 9, 99, 0, 128, 255, 99};
    d = load(pcx);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.pixels, Bytes({1, 4, 7, 0, 2, 5, 8, 128, 3, 6, 9, 255}));
}

TEST_F(PcxTest, UnsupportedPlanes) {
    struct Case {
        unsigned char planes;
        bool palette;
        int code;
    } cases[] = {{3, true, -10}, {2, true, -10}, {2, false, -11}, {5, false, -11}, {0, false, -11}};
    // A palette is accepted only with one plane and gives -10 otherwise. Without one, the cases
    // expect -11 for 2, 5 and 0 planes, while 1, 3 and 4 planes decode in other tests.
    for (const auto& c : cases) {
        Pcx pcx;
        pcx.encoding = 0;
        pcx.planes = c.planes;
        pcx.data = Bytes(c.planes, 7);
        if (c.palette)
            pcx.data = concat(pcx.data, paletteTrailer());
        LogCapture cap;
        Decoded d = load(pcx);
        EXPECT_EQ(d.result, c.code) << int(c.planes);
        // Here the decoder sets the output pointer to null instead of leaving it, and the width is
        // already set because the header passed.
        EXPECT_TRUE(d.imageNull);
        EXPECT_EQ(d.width, 1u);
        EXPECT_TRUE(
            cap.containsExact("Unsupported number of planes (" + std::to_string(c.planes) + ")"));
    }
}

TEST_F(PcxTest, DataEndingEarly) {
    struct Case {
        Bytes data;
        int code;
        const char* message;
    } cases[] = {
        {{1, 2}, -7, "Could not read data (2 EOF)"},
        {{0xC2, 5, 0xC1}, -8, "Could not read data rle (2 EOF)"},
        {{1, 2, 3, 4, 12, 0, 0}, -9, "Could not read 256 color palette (2)"},
        {{1, 2, 3, 4, 12}, -9, "Could not read 256 color palette (0)"},
    };
    // Each case stops inside the 4 x 1 image's data, inside a run whose value byte is missing, or
    // inside the 768-byte palette after the marker 12.
    for (const auto& c : cases) {
        Pcx pcx;
        pcx.xMax = 3;
        pcx.bytesPerLine = 4;
        pcx.data = c.data;
        LogCapture cap;
        Decoded d = load(pcx);
        EXPECT_EQ(d.result, c.code) << c.message;
        EXPECT_FALSE(d.imageTouched);
        EXPECT_EQ(d.width, 4u); // set once the header passed
        EXPECT_TRUE(cap.containsExact(c.message)) << cap.text();
    }
}

// Every prefix of a valid file fails cleanly, with nothing handed out; only the
// cut right after the image data leaves a valid picture without its palette.
TEST_F(PcxTest, TruncatedAtEveryCutPoint) {
    Pcx pcx;
    pcx.xMax = 4;
    pcx.yMax = 2;
    pcx.bytesPerLine = 6;
    Bytes data = {0xC7, 0x11, 0x05, 0xC3, 0x22, 0x01, 0x02, 0xC3, 0x09, 0x01, 0x02};
    pcx.data = concat(data, paletteTrailer());
    Bytes whole = pcx.bytes();
    ASSERT_EQ(load(write(whole)).result, 0);
    // All 908 prefixes are decoded, header cuts included; only the one ending right after the 11
    // data bytes lacks a marker and stays valid.
    for (size_t cut = 0; cut < whole.size(); cut++) {
        Decoded d = load(write(Bytes(whole.begin(), whole.begin() + cut)));
        if (cut == 128 + data.size()) {
            EXPECT_EQ(d.result, 0);
        } else {
            EXPECT_LT(d.result, 0) << "cut at " << cut;
            EXPECT_FALSE(d.imageTouched) << "cut at " << cut;
        }
        // Each file is removed at once so the loop does not leave hundreds of files behind until
        // TearDown.
        std::remove(files.back().c_str());
        files.pop_back();
    }
}

// Any single damaged header byte gives a clean result: a code, or a picture
// whose reported size the buffer really has (load() copies that many bytes, so
// the sanitizer builds check it, as they check every access of the decoder).
TEST_F(PcxTest, DamagedHeaderBytes) {
    Pcx pcx;
    pcx.xMax = 2;
    pcx.yMax = 1;
    pcx.bytesPerLine = 3;
    pcx.data = concat({0xC6, 0x40}, paletteTrailer());
    Bytes whole = pcx.bytes();
    // 128 offsets times 8 values make 1024 damaged files, each removed after its load.
    for (size_t at = 0; at < 128; at++) {
        for (unsigned char value : {0x00, 0x01, 0x03, 0x0C, 0x7F, 0x80, 0xC1, 0xFF}) {
            Bytes damaged = whole;
            damaged[at] = value;
            Decoded d = load(write(damaged));
            EXPECT_LE(d.result, 0);
            // A zero result must come with the pointer set to a buffer, and any failure must leave
            // the pointer alone or set it to null.
            EXPECT_EQ(d.result == 0, d.imageTouched && !d.imageNull) << "byte " << at;
            std::remove(files.back().c_str());
            files.pop_back();
        }
    }
}

TEST_F(PcxTest, RealTitlePicture) {
    QUILLMOOR_REQUIRE_TEST_DATA(path, "pcx/TITLEH.PCX");
    EXPECT_EQ(pcxCheck(path.c_str()), 0);
    Decoded d = load(path);
    ASSERT_EQ(d.result, 0);
    EXPECT_EQ(d.width, 640u);
    EXPECT_EQ(d.height, 480u);
    EXPECT_EQ(d.mode, ColorMode::RGBA);
    EXPECT_EQ(d.bpp, 32u);
    // The 640 x 480 picture must decode with every pixel opaque and not every pixel black.
    size_t opaque = 0, black = 0;
    for (size_t i = 0; i < d.pixels.size(); i += 4) {
        opaque += (d.pixels[i + 3] == 255);
        black += (d.pixels[i] == 0) && (d.pixels[i + 1] == 0) && (d.pixels[i + 2] == 0);
    }
    EXPECT_EQ(opaque, 640u * 480u);
    EXPECT_LT(black, 640u * 480u); // a picture, not an empty frame
}

TEST(PcxDeathTest, ArgumentsAreAssertions) {
    unsigned char* image = nullptr;
    unsigned int w, h, b;
    ColorMode m;
    // Inside each death block stdout is pointed at stderr, the stream EXPECT_DEATH matches, so the
    // assertion text is seen whichever of the two streams it is written to.
    EXPECT_DEATH(
        {
            dup2(2, 1);
            pcxCheck("");
        },
        "filename\\[0\\] != '\\\\0'");
    EXPECT_DEATH(
        {
            dup2(2, 1);
            pcxLoad("x.pcx", &image, &w, nullptr, &m, &b);
        },
        "height != nullptr");
    (void)h;
}

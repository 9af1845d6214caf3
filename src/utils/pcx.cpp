#include "utils/pcx.h"

#include <algorithm>
#include <istream>
#include <memory>

#include "Log.h"
#include "global/global.h"
#include "utils/ReadableFile.h"
#include "utils/inputLimits.h"

namespace {

const unsigned int headerSize = 128;

// Larger images are refused before anything is allocated.
const int maximumSide = 16384;

// The most bytes any PCX data of n bytes can decode to: every two bytes a run
// of 63, a last odd byte once. A header that claims more cannot be backed by
// the file, so it is refused before the data buffer is allocated.
unsigned long long maximumDecodable(unsigned long long n) {
    return ((n / 2) * 63) + (n % 2);
}

struct Header {
    unsigned char manufacturer;
    unsigned char version;
    unsigned char encoding;
    unsigned char bitsPerPixel;
    unsigned int xMin, yMin, xMax, yMax;
    unsigned char reserved;
    unsigned char nPlanes;
    unsigned int bytesPerLine;
};

unsigned int u16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}

// Steps shared by pcxCheck and pcxLoad: open, read and check the header.
int readHeader(ReadableFile& opened, const char* filename, Header& header) {
    unsigned char raw[headerSize];
    std::istream& file = opened.stream();
    if (opened.open(filename) == 0)
        file.read(reinterpret_cast<char*>(raw), headerSize);
    if (!opened.is_open() || (file.gcount() != static_cast<std::streamsize>(headerSize))) {
        Log::get(LOG_ERROR) << "File not big enough for valid PCX header!" << '\n';
        return -1;
    }

    header.manufacturer = raw[0];
    header.version = raw[1];
    header.encoding = raw[2];
    header.bitsPerPixel = raw[3];
    header.xMin = u16(raw + 4);
    header.yMin = u16(raw + 6);
    header.xMax = u16(raw + 8);
    header.yMax = u16(raw + 10);
    header.reserved = raw[64];
    header.nPlanes = raw[65];
    header.bytesPerLine = u16(raw + 66);

    // Header bytes are logged as numbers, not as characters.
    if (header.manufacturer != 0x0A) {
        Log::get(LOG_ERROR) << "Magic number at file start is wrong ("
                            << static_cast<unsigned int>(header.manufacturer) << " != 0x0A)"
                            << '\n';
        return -2;
    }

    if ((header.version != 0) && ((header.version < 2) || (header.version > 5))) {
        Log::get(LOG_ERROR) << "Unknown PCX file format version ("
                            << static_cast<unsigned int>(header.version) << ")" << '\n';
        return -3;
    }

    if (header.encoding > 1) {
        Log::get(LOG_ERROR) << "Unknown PCX file encoding ("
                            << static_cast<unsigned int>(header.encoding) << ")" << '\n';
        return -4;
    }

    if (header.bitsPerPixel != 8) {
        Log::get(LOG_ERROR) << "Only supporting 8bit ("
                            << static_cast<unsigned int>(header.bitsPerPixel) << "bit)" << '\n';
        return -5;
    }

    if (header.reserved != 0) {
        Log::get(LOG_ERROR) << "Reserved field is  used ("
                            << static_cast<unsigned int>(header.reserved) << " != 0)" << '\n';
        return -6;
    }

    return 0;
}

// Reads one byte; false at the end of the file or on a read error (the
// stream then says which). Taken from the stream's buffer directly: the data
// is read a byte at a time, and a formatted read for each cost most of the
// decoding.
bool readByte(std::istream& file, unsigned char& value) {
    int c = file.rdbuf()->sbumpc();
    if (c == std::char_traits<char>::eof()) {
        file.setstate(std::ios_base::eofbit | std::ios_base::failbit);
        return false;
    }
    value = static_cast<unsigned char>(c);
    return true;
}

// The image size from a checked header, after refusing what describes no
// pixels, lines shorter than the image, or more data than the file can hold.
// Leaves the file at the start of the image data.
int readSize(std::istream& file, const Header& header, unsigned int* width, unsigned int* height) {
    int xSize = static_cast<int>(header.xMax) - static_cast<int>(header.xMin) + 1;
    int ySize = static_cast<int>(header.yMax) - static_cast<int>(header.yMin) + 1;
    if ((xSize < 1) || (ySize < 1)) {
        Log::get(LOG_ERROR) << "PCX image has no pixels (" << header.xMin << " " << header.yMin
                            << " " << header.xMax << " " << header.yMax << ")" << '\n';
        return -12;
    }

    if ((xSize > maximumSide) || (ySize > maximumSide)) {
        Log::get(LOG_ERROR) << "PCX image too large (" << xSize << "x" << ySize << " > "
                            << maximumSide << "x" << maximumSide << ")" << '\n';
        return -13;
    }

    if (header.bytesPerLine < static_cast<unsigned int>(xSize)) {
        Log::get(LOG_ERROR) << "PCX line shorter than image (" << header.bytesPerLine << " < "
                            << xSize << ")" << '\n';
        return -14;
    }

    unsigned long long lineLength =
        static_cast<unsigned long long>(header.nPlanes) * header.bytesPerLine;
    unsigned long long dataSize = lineLength * static_cast<unsigned long long>(ySize);

    file.seekg(0, std::ios_base::end);
    std::streamoff fileSize = file.tellg();
    file.clear();
    file.seekg(headerSize);
    unsigned long long available =
        (fileSize > headerSize) ? static_cast<unsigned long long>(fileSize) - headerSize : 0;
    if (!file || (dataSize > maximumDecodable(available))) {
        Log::get(LOG_ERROR) << "PCX data larger than the file (" << dataSize << " bytes from "
                            << available << ")" << '\n';
        return -15;
    }
    // Every byte of the data is decoded, however little of it the picture
    // keeps: the time a picture takes follows from it.
    if (dataSize > inputLimits::pcxDataBytes) {
        Log::get(LOG_ERROR) << "PCX data too large (" << dataSize << " bytes > "
                            << inputLimits::pcxDataBytes << ")" << '\n';
        return -16;
    }

    *width = static_cast<unsigned int>(xSize);
    *height = static_cast<unsigned int>(ySize);
    return 0;
}

// Header, then size: what both pcxSize and pcxLoad begin with.
int readHeaderAndSize(ReadableFile& file, const char* filename, Header& header, unsigned int* width,
                      unsigned int* height) {
    int result = readHeader(file, filename, header);
    if (result != 0)
        return result;
    return readSize(file.stream(), header, width, height);
}

// The image's own columns of each plane, and no more planes than a picture
// can use: memory follows the image, not the line padding or plane count a
// header claims.
struct Planes {
    Planes(unsigned int width, unsigned int height, unsigned int planes)
        : width(width), height(height), kept(std::min(planes, 4u)),
          bytes(new unsigned char[static_cast<unsigned long long>(width) * height * kept]) {}

    unsigned char* row(unsigned long long y) const { return bytes.get() + (y * kept * width); }

    const unsigned int width, height, kept;
    std::unique_ptr<unsigned char[]> bytes;
};

// Run-length decoding of the image data. A run may carry on into the next line
// or plane, but not past the end of the data.
class RunDecoder {
public:
    RunDecoder(std::istream& file, bool encoded) : file(file), encoded(encoded) {}

    // The next data byte into `value`; `count` (bytes decoded so far) is logged
    // when the data ends first.
    int next(unsigned long long count, unsigned char& value) {
        while (run == 0) {
            unsigned char c;
            if (!readByte(file, c)) {
                Log::get(LOG_ERROR) << "Could not read data (" << count
                                    << (file.eof() ? " EOF" : "") << ")" << '\n';
                return -7;
            }
            run = 1;
            if (encoded && ((c & 0xC0) == 0xC0)) {
                run = c & 0x3F;
                if (!readByte(file, c)) {
                    Log::get(LOG_ERROR) << "Could not read data rle (" << count
                                        << (file.eof() ? " EOF" : "") << ")" << '\n';
                    return -8;
                }
            }
            current = c;
        }
        run--;
        value = current;
        return 0;
    }

private:
    std::istream& file;
    const bool encoded;
    unsigned int run = 0; // bytes of the current run not yet handed out
    unsigned char current = 0;
};

// Every line of every plane the header describes, keeping what `planes` holds.
int decodePlanes(std::istream& file, const Header& header, Planes& planes) {
    const unsigned long long planeLength = header.bytesPerLine;
    RunDecoder decoder(file, header.encoding == 1);
    unsigned long long count = 0;
    for (unsigned long long y = 0; y < planes.height; y++) {
        unsigned char* row = planes.row(y);
        for (unsigned long long plane = 0; plane < header.nPlanes; plane++) {
            unsigned char* kept = (plane < planes.kept) ? row + plane * planes.width : nullptr;
            for (unsigned long long x = 0; x < planeLength; x++, count++) {
                unsigned char value;
                int result = decoder.next(count, value);
                if (result != 0)
                    return result;
                if ((kept != nullptr) && (x < planes.width))
                    kept[x] = value;
            }
        }
    }
    return 0;
}

// The 256 colour palette a Version 5 file may carry after its data, behind
// the marker 12; `palette` stays empty when there is none.
int readPalette(std::istream& file, const Header& header,
                std::unique_ptr<unsigned char[]>& palette) {
    unsigned char marker;
    if ((header.version != 5) || !readByte(file, marker) || (marker != 12))
        return 0;
    palette.reset(new unsigned char[768]);
    for (unsigned int i = 0; i < 768; i++) {
        if (!readByte(file, palette[i])) {
            Log::get(LOG_ERROR) << "Could not read 256 color palette (" << i << ")" << '\n';
            return -9;
        }
    }
    return 0;
}

// Palette pictures have one plane, others one (grey), three (RGB) or four
// (RGBA).
int checkPlaneCount(unsigned int planes, bool palette) {
    if ((palette && (planes != 1)) ||
        (!palette && (planes != 1) && (planes != 3) && (planes != 4))) {
        Log::get(LOG_ERROR) << "Unsupported number of planes (" << planes << ")" << '\n';
        return palette ? -10 : -11;
    }
    return 0;
}

// One RGBA pixel from the palette, the grey plane or the colour planes.
void writePixel(const unsigned char* row, unsigned int x, const Planes& planes,
                const unsigned char* palette, unsigned char* pixel) {
    const unsigned int w = planes.width;
    if (palette) {
        const unsigned char* entry = palette + (row[x] * 3);
        pixel[0] = entry[0];
        pixel[1] = entry[1];
        pixel[2] = entry[2];
        pixel[3] = 255;
    } else if (planes.kept == 1) {
        pixel[0] = pixel[1] = pixel[2] = row[x];
        pixel[3] = 255;
    } else {
        pixel[0] = row[x];
        pixel[1] = row[w + x];
        pixel[2] = row[(2 * w) + x];
        pixel[3] = (planes.kept == 4) ? row[(3 * w) + x] : 255;
    }
}

// A new RGBA buffer (owned by the caller) from planes of a checked count.
unsigned char* toRgba(const Planes& planes, const unsigned char* palette) {
    const unsigned long long w = planes.width;
    unsigned char* out = new unsigned char[w * planes.height * 4];
    for (unsigned long long y = 0; y < planes.height; y++) {
        const unsigned char* row = planes.row(y);
        for (unsigned int x = 0; x < w; x++)
            writePixel(row, x, planes, palette, out + ((y * w) + x) * 4);
    }
    return out;
}

} // namespace

int pcxCheck(const char* filename) {
    assertTrue(filename != nullptr);
    assertTrue(filename[0] != '\0');

    ReadableFile file;
    Header header;
    return readHeader(file, filename, header);
}

int pcxSize(const char* filename, unsigned int* width, unsigned int* height,
            unsigned long long* dataBytes) {
    assertTrue(filename != nullptr);
    assertTrue(filename[0] != '\0');
    assertTrue(width != nullptr);
    assertTrue(height != nullptr);

    ReadableFile file;
    Header header;
    int result = readHeaderAndSize(file, filename, header, width, height);
    if ((result == 0) && (dataBytes != nullptr))
        *dataBytes =
            static_cast<unsigned long long>(header.nPlanes) * header.bytesPerLine * *height;
    return result;
}

int pcxLoad(const char* filename, unsigned char** image, unsigned int* width, unsigned int* height,
            ColorMode* mode, unsigned int* bpp) {
    assertTrue(filename != nullptr);
    assertTrue(filename[0] != '\0');
    assertTrue(image != nullptr);
    assertTrue(width != nullptr);
    assertTrue(height != nullptr);
    assertTrue(mode != nullptr);
    assertTrue(bpp != nullptr);

    ReadableFile opened;
    Header header;
    int result = readHeaderAndSize(opened, filename, header, width, height);
    if (result != 0)
        return result;
    std::istream& file = opened.stream();

    Planes planes(*width, *height, header.nPlanes);
    result = decodePlanes(file, header, planes);
    if (result != 0)
        return result;
    std::unique_ptr<unsigned char[]> palette;
    result = readPalette(file, header, palette);
    if (result != 0)
        return result;
    // Refused plane counts are known before the output would be allocated.
    result = checkPlaneCount(header.nPlanes, palette != nullptr);
    if (result != 0) {
        *image = nullptr;
        return result;
    }

    *image = toRgba(planes, palette.get());
    *mode = ColorMode::RGBA;
    *bpp = 32;
    return 0;
}

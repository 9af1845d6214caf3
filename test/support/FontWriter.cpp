/*
 * Keeps a font page as one flat BGRA byte vector. setPixel and fillRect paint it, and bytes()
 * copies it out, padded or cut, for write() to hand to writeFontFile. lpsLine formats glyph table
 * text. FontTempDir gives the files a folder that goes away with it.
 */
#include "support/FontWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

FontPageWriter::FontPageWriter() : pixels(size * size * 4, 0) {}

void FontPageWriter::setPixel(int x, int y, unsigned char b, unsigned char g, unsigned char r,
                              unsigned char a) {
    // Off-page pixels are dropped, so fillRect may reach past the edges.
    if ((x < 0) || (y < 0) || (x >= size) || (y >= size))
        return;
    // Row-major, four bytes a pixel: pixel (3, 1) starts at (1 * 256 + 3) * 4 = 1036.
    size_t i = (static_cast<size_t>(y) * size + static_cast<size_t>(x)) * 4;
    pixels[i] = b;
    pixels[i + 1] = g;
    pixels[i + 2] = r;
    pixels[i + 3] = a;
}

void FontPageWriter::fillRect(int x, int y, int w, int h, unsigned char b, unsigned char g,
                              unsigned char r, unsigned char a) {
    for (int j = y; j < y + h; j++)
        for (int i = x; i < x + w; i++)
            setPixel(i, j, b, g, r, a);
}

std::vector<unsigned char> FontPageWriter::bytes(long extra) const {
    std::vector<unsigned char> data(pixels);
    // Padding bytes are 0x5a. A negative extra cuts from the end, so -4 leaves 262140 bytes.
    if (extra >= 0)
        data.resize(data.size() + static_cast<size_t>(extra), 0x5a);
    else
        data.resize(data.size() - static_cast<size_t>(-extra));
    return data;
}

bool FontPageWriter::write(const std::string& path, long extra) const {
    return writeFontFile(path, bytes(extra));
}

std::string lpsLine(int index, int x, int y, int w, int h, int yOffset) {
    return std::to_string(index) + "=" + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(yOffset) + "\n";
}

bool writeFontFile(const std::string& path, const std::vector<unsigned char>& data) {
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<long>(data.size()));
    return static_cast<bool>(out);
}

bool writeFontFile(const std::string& path, const std::string& text) {
    return writeFontFile(path, std::vector<unsigned char>(text.begin(), text.end()));
}

FontTempDir::FontTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string((base != nullptr) ? base : "/tmp") + "/quillmoor-font-XXXXXX";
    // mkdtemp rewrites the X's in place, so the pattern is copied into a writable, null-terminated
    // buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // On failure dir stays empty, and file(name) then yields name alone.
    if (mkdtemp(name.data()) != nullptr)
        dir = std::string(name.data()) + "/";
}

FontTempDir::~FontTempDir() {
    if (!dir.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
}

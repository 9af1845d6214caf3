/*
 * Serialises a ScriptWriter's fields into the byte layout of a game-flow script, low byte first
 * throughout. bytes() writes the fixed header, then six file-name string packages, the script
 * offsets and word block, an optional variant block, and the game, PC and item string packages;
 * writeFile saves that result. withLevels fills the fields for a consistent script. sharedText
 * takes the header from bytes() with count overrides and appends packages by hand whose offsets
 * all point at one string or one list. The count and offset overrides let tests make headers that
 * disagree with the data that follows.
 */
#include "support/ScriptWriter.h"

#include <fstream>

namespace {
void put8(std::vector<uint8_t>& out, uint8_t v) {
    out.push_back(v);
}

void put16(std::vector<uint8_t>& out, uint16_t v) {
    // Low byte first: 0x1234 is written as 34 12.
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

// Two halves, low half first, so 0x500 becomes 00 05 00 00.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}

void pad(std::vector<uint8_t>& out, size_t n) {
    out.insert(out.end(), n, 0);
}

// An override of zero or more replaces the list's size; the result is cut to 16 bits, so a size of
// 70000 is written as 4464.
uint16_t count(int override, size_t size) {
    return static_cast<uint16_t>(override >= 0 ? override : size);
}
} // namespace

ScriptWriter
ScriptWriter::withLevels(const std::vector<std::pair<std::string, std::string>>& levels) {
    ScriptWriter w;
    for (auto& l : levels) {
        w.levelNames.push_back(l.first);
        w.levelFilenames.push_back(l.second);
    }
    // Front end: show the title picture, then end.
    w.scripts.push_back({0 /* OP_PICTURE */, 0, 9 /* OP_END_SEQ */});
    // Script i + 1 belongs to level i, after the front-end list at index 0; the level number
    // written is i.
    for (size_t i = 0; i < levels.size(); i++)
        w.scripts.push_back({10 /* OP_TRACK */, 33, 4 /* OP_LEVEL */, static_cast<uint16_t>(i), 9});
    w.pictureFilenames = {"pix/title.pcx"};
    w.titleFilenames = {"data/title.tr2"};
    w.gameStrings = {"INVENTORY", "OPTION"};
    for (int i = 0; i < 41; i++)
        w.pcStrings.push_back("PC " + std::to_string(i));
    // Each of the ten item lists gets one name per level, so every item package has as many
    // entries as there are levels.
    for (size_t j = 0; j < levels.size(); j++) {
        for (int i = 0; i < 4; i++)
            w.puzzles[i].push_back("P" + std::to_string(i));
        for (int i = 0; i < 2; i++)
            w.pickups[i].push_back("U" + std::to_string(i));
        for (int i = 0; i < 4; i++)
            w.keys[i].push_back("K" + std::to_string(i));
    }
    return w;
}

// Writes one 16-bit offset per string into the text block, then the block's size, then the block,
// with each string ending in a 0 byte. For {"ab", "c"}: offsets 0 and 3, size 5, then a b 0 c 0.
// An empty list gives only the size 0. Only the block is XOR-ed; offsets and size stay plain.
std::vector<uint8_t> ScriptWriter::stringPackage(const std::vector<std::string>& strings,
                                                 bool xorKey, uint8_t key) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> block;
    for (auto& s : strings) {
        put16(out, static_cast<uint16_t>(block.size()));
        block.insert(block.end(), s.begin(), s.end());
        block.push_back(0);
    }
    put16(out, static_cast<uint16_t>(block.size()));
    for (auto b : block)
        out.push_back(xorKey ? (b ^ key) : b);
    return out;
}

std::vector<uint8_t> ScriptWriter::sharedText(uint16_t levels, uint16_t textBytes,
                                              uint16_t listWords, uint16_t files, bool itemNames) {
    // The header with its counts; the packages follow by hand.
    ScriptWriter w;
    w.numLevelsOverride = levels;
    w.numPicturesOverride = w.numTitlesOverride = w.numFMVsOverride = w.numCutscenesOverride =
        files;
    // bytes() of an otherwise empty writer gives the header with the overridden counts, followed
    // by packages of empty lists. Cutting at headerSize keeps only the header: 4 + 256 + 2 + 28 +
    // 36 + 16 + 32 + 2 + 6 + 8 = 390 bytes.
    std::vector<uint8_t> out = w.bytes();
    out.resize(headerSize);

    // A package of `count` offsets naming the one string of `bytes` bytes;
    // none: an empty block.
    auto sharedOf = [&out](unsigned int count, uint16_t bytes) {
        for (unsigned int i = 0; i < count; i++)
            put16(out, 0);
        // All offsets are 0, so every entry names the same string; with count 3 and bytes 4 this
        // writes 00 00 three times, size 04 00, then x x x 0.
        put16(out, count > 0 ? bytes : 0);
        if (count > 0) {
            out.insert(out.end(), bytes - 1U, 'x');
            put8(out, 0);
        }
    };
    auto shared = [&](unsigned int count) { sharedOf(count, textBytes); };
    // Same order as bytes() writes them: level names, pictures, titles, videos, level file names,
    // cut-scenes.
    for (unsigned int count : {unsigned(levels), unsigned(files), unsigned(files), unsigned(files),
                               unsigned(levels), unsigned(files)})
        shared(count);

    // levels + 1 offsets, front end included, all 0, so every list is the one list below. With
    // listWords 3 the word block is 6 6 9 and its size is 6 bytes.
    for (unsigned int i = 0; i <= levels; i++)
        put16(out, 0);
    put16(out, static_cast<uint16_t>(2 * listWords));
    for (unsigned int i = 1; i < listWords; i++)
        put16(out, 6); // the complete opcode, without operand
    put16(out, 9);     // the end opcode

    put16(out, 0); // no game strings
    // An empty game-string package matching the count of 0 just written, then the 41 PC strings.
    shared(0);
    shared(41);
    // Four puzzle, two pickup and four key packages, in bytes()'s order; with itemNames false each
    // string is the lone terminator.
    for (int i = 0; i < 10; i++)
        sharedOf(levels, itemNames ? textBytes : 1);
    return out;
}

std::vector<uint8_t> ScriptWriter::bytes() const {
    std::vector<uint8_t> out;
    // When bit 0x100 of flags is set, every string package's text is XOR-ed with cypherCode.
    bool x = (flags & 0x100) != 0;

    put32(out, version);
    // With descriptionFillsField, the 'D' fill reaches 256 bytes first, so the field holds no 0
    // byte. Otherwise "Test script" is followed by 245 zero bytes. Longer text is cut at 256.
    std::string desc = description;
    if (descriptionFillsField)
        desc.resize(256, 'D');
    desc.resize(256, '\0');
    out.insert(out.end(), desc.begin(), desc.end());
    put16(out, blockSize);
    put32(out, firstOption);
    put32(out, static_cast<uint32_t>(titleReplace));
    put32(out, onDeathDemoMode);
    put32(out, onDeathInGame);
    put32(out, noInputTime);
    put32(out, onDemoInterrupt);
    put32(out, onDemoEnd);
    pad(out, 36);
    put16(out, count(numLevelsOverride, levelNames.size()));
    put16(out, count(numPicturesOverride, pictureFilenames.size()));
    put16(out, count(numTitlesOverride, titleFilenames.size()));
    put16(out, count(numFMVsOverride, fmvFilenames.size()));
    put16(out, count(numCutscenesOverride, cutsceneFilenames.size()));
    put16(out, numDemoLevels);
    put16(out, titleTrack);
    put16(out, static_cast<uint16_t>(singleLevel));
    pad(out, 32);
    put16(out, flags);
    pad(out, 6);
    put8(out, cypherCode);
    put8(out, language);
    put16(out, secretTrack);
    pad(out, 4);

    for (auto* list : {&levelNames, &pictureFilenames, &titleFilenames, &fmvFilenames,
                       &levelFilenames, &cutsceneFilenames}) {
        auto p = stringPackage(*list, x, cypherCode);
        out.insert(out.end(), p.begin(), p.end());
    }

    std::vector<uint16_t> offsets, words;
    // Each list's offset is its byte position in the word block: lists of 3 and 5 words get
    // offsets 0 and 6, and the size written is 16.
    for (auto& s : scripts) {
        offsets.push_back(static_cast<uint16_t>(words.size() * 2));
        words.insert(words.end(), s.begin(), s.end());
    }
    // The override replaces the whole offset table, so its length need not match the number of
    // lists.
    if (!scriptOffsetsOverride.empty())
        offsets = scriptOffsetsOverride;
    for (auto o : offsets)
        put16(out, o);
    put16(out,
          static_cast<uint16_t>(scriptSizeOverride >= 0 ? scriptSizeOverride : words.size() * 2));
    for (auto w : words)
        put16(out, w);
    // scriptTail words come after the size-counted block, so the written size does not include
    // them.
    for (auto w : scriptTail)
        put16(out, w);
    // Only a nonzero variant writes this block; any value other than 864 takes the 34-byte
    // padding.
    if (variant != 0) {
        put16(out, 1);
        put16(out, 0);
        put16(out, variant);
        pad(out, variant == 864 ? 58 : 34);
    }

    // This one count comes before both the game and PC packages; no count is written for the PC
    // package.
    put16(out, count(numGameStringsOverride, gameStrings.size()));
    for (auto* list : {&gameStrings, &pcStrings}) {
        auto p = stringPackage(*list, x, cypherCode);
        out.insert(out.end(), p.begin(), p.end());
    }
    for (auto& l : puzzles) {
        auto p = stringPackage(l, x, cypherCode);
        out.insert(out.end(), p.begin(), p.end());
    }
    for (auto& l : pickups) {
        auto p = stringPackage(l, x, cypherCode);
        out.insert(out.end(), p.begin(), p.end());
    }
    for (auto& l : keys) {
        auto p = stringPackage(l, x, cypherCode);
        out.insert(out.end(), p.begin(), p.end());
    }
    // Trailer bytes come last, verbatim and never XOR-ed.
    out.insert(out.end(), trailer.begin(), trailer.end());
    return out;
}

// Serialises first, so the file is opened and truncated only after bytes() has returned; returns
// false when the file cannot be opened or the write fails.
bool ScriptWriter::writeFile(const std::string& path) const {
    std::vector<uint8_t> b = bytes();
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f)
        return false;
    f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return static_cast<bool>(f);
}

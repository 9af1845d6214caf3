#ifndef QUILLMOOR_TEST_SUPPORT_SCRIPTWRITER_H
#define QUILLMOOR_TEST_SUPPORT_SCRIPTWRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Builds a TR2/TR3 game-flow script ("TOMBPC.DAT") byte by byte. Fill the
// fields, then take bytes() or writeFile(). Counts follow the lists unless an
// override is set, so damaged files are easy to make too.
//
//   ScriptWriter w = ScriptWriter::withLevels({{"The Wall", "data/wall.tr2"}});
//   w.writeFile(dir + "/TOMBPC.DAT");
struct ScriptWriter {
    uint32_t version = 3;
    std::string description = "Test script";
    bool descriptionFillsField = false; // 256 bytes of text, no terminator
    uint16_t blockSize = 128;
    uint32_t firstOption = 0x500;
    int32_t titleReplace = -1;
    uint32_t onDeathDemoMode = 0x500;
    uint32_t onDeathInGame = 0;
    uint32_t noInputTime = 900;
    uint32_t onDemoInterrupt = 0x500;
    uint32_t onDemoEnd = 0x500;
    uint16_t numDemoLevels = 0;
    uint16_t titleTrack = 64;
    int16_t singleLevel = -1;
    uint16_t flags = 0;
    uint8_t cypherCode = 0;
    uint8_t language = 0;
    uint16_t secretTrack = 47;

    std::vector<std::string> levelNames;
    std::vector<std::string> pictureFilenames;
    std::vector<std::string> titleFilenames;
    std::vector<std::string> fmvFilenames;
    std::vector<std::string> levelFilenames;
    std::vector<std::string> cutsceneFilenames;

    // numLevels + 1 opcode lists, stored one after the other in the word block.
    std::vector<std::vector<uint16_t>> scripts;
    // Words written right after the word block (e.g. {21, 22, 23}).
    std::vector<uint16_t> scriptTail;
    // 0, 864 or 817: writes the words 1, 0, variant and the matching padding.
    uint16_t variant = 0;

    std::vector<std::string> gameStrings;
    std::vector<std::string> pcStrings; // 41, or 80 with a variant
    std::vector<std::string> puzzles[4];
    std::vector<std::string> pickups[2];
    std::vector<std::string> keys[4];

    // Raw bytes appended after the last key package.
    std::vector<uint8_t> trailer;

    // -1: take the size of the list.
    int numLevelsOverride = -1;
    int numPicturesOverride = -1;
    int numTitlesOverride = -1;
    int numFMVsOverride = -1;
    int numCutscenesOverride = -1;
    int numGameStringsOverride = -1;
    // Replace the computed offsets of the script package (e.g. an odd one).
    std::vector<uint16_t> scriptOffsetsOverride;
    int scriptSizeOverride = -1;

    // A well-formed script: the levels (name, file name), one opcode list per
    // level plus the front-end list, 41 PC strings and item names per level.
    static ScriptWriter withLevels(const std::vector<std::pair<std::string, std::string>>& levels);

    std::vector<uint8_t> bytes() const;
    bool writeFile(const std::string& path) const;

    // Byte offset of the first string package (the end of the fixed header).
    static constexpr size_t headerSize = 390;

    // A complete script of `levels` levels whose every string package names
    // one string of `textBytes` bytes (at least 1, the terminator included)
    // at each of its offsets, and whose level lists all start at one list of
    // `listWords` words (at least 1): a small file that is gigabytes once each
    // name is copied. `files` pictures, titles, videos and cut-scenes each;
    // no game strings. Without `itemNames` the item names are empty.
    static std::vector<uint8_t> sharedText(uint16_t levels, uint16_t textBytes, uint16_t listWords,
                                           uint16_t files = 0, bool itemNames = true);

    // One string package, XOR-ed with key when xorKey is set.
    static std::vector<uint8_t> stringPackage(const std::vector<std::string>& strings, bool xorKey,
                                              uint8_t key);
};

#endif

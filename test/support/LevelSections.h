#ifndef QUILLMOOR_TEST_SUPPORT_LEVELSECTIONS_H
#define QUILLMOOR_TEST_SUPPORT_LEVELSECTIONS_H

// The sections of an existing TR2 or TR3 level file, found by walking their
// counts, so that a real level can be grown record by record:
//
//   FoundLevel real;
//   if (findSections(readWholeFile(path), LevelGame::TR2, real))
//       repeatRecords(real, "items", 24, 100); // every item 100 times
//
// Section names and offsets are those of WrittenLevel (LevelWriter.h).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/LevelWriter.h"

struct FoundLevel {
    LevelGame game = LevelGame::TR2;
    std::vector<uint8_t> bytes;
    std::map<std::string, size_t> sections;
    std::vector<size_t> rooms; // where each room record starts; "floordata" ends the last
};

// False when the bytes do not walk as a level of the game to their end.
bool findSections(std::vector<uint8_t> bytes, LevelGame game, FoundLevel& level);

// The records of a section with a 32-bit count at its start, `recordBytes`
// each, written `times` times in all: the count grows, what follows moves on.
void repeatRecords(FoundLevel& level, const std::string& section, uint64_t recordBytes,
                   uint32_t times);

// Appends records to a section with a 32-bit count, after those it holds.
void appendRecords(FoundLevel& level, const std::string& section, uint64_t recordBytes,
                   const std::vector<uint8_t>& records, uint32_t count);

std::vector<uint8_t> readWholeFile(const std::string& path);

#endif

#ifndef QUILLMOOR_TEST_SUPPORT_LEVELWRITERFILES_H
#define QUILLMOOR_TEST_SUPPORT_LEVELWRITERFILES_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/LevelWriter.h"

// The file name ending each game's levels usually have.
std::string levelEnding(LevelGame game);

// Writes the level into a fresh folder named after the running test and
// returns its path; `name` defaults to "level" plus the game's ending.
std::string writeTestLevel(const LevelDescription& d, const std::string& name = "");
std::string writeTestBytes(const std::vector<uint8_t>& bytes, const std::string& name);

// As writeTestBytes, with `hole` bytes of zeros inserted at offset `at` that
// take no disk space (a sparse file), and the little-endian `words` (offset
// from `at`, value) written into the hole.
std::string writeTestBytesWithHole(const std::vector<uint8_t>& bytes, size_t at, uint64_t hole,
                                   const std::string& name,
                                   const std::vector<std::pair<uint64_t, uint16_t>>& words = {});
// The same with several holes: (offset in `bytes`, size), in file order.
std::string writeTestBytesWithHoles(const std::vector<uint8_t>& bytes,
                                    const std::vector<std::pair<size_t, uint64_t>>& holes,
                                    const std::string& name);

// The folder writeTestLevel() uses for the running test.
std::string testLevelDir();

// Runs the reader createLoader picks for the file; -100 when there is none.
int readLevel(const std::string& path);

#endif

#ifndef QUILLMOOR_SCRIPT_H
#define QUILLMOOR_SCRIPT_H

#include <cstdint>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "utils/MemoryBudget.h"

class BinaryFile;

// One TR2/TR3 game-flow script ("TOMBPC.DAT"): header values, the level,
// picture, title, video and cut-scene lists, one opcode list per level, the
// game and PC strings and the item names of each level.
class Script {
public:
    typedef enum {
        OP_PICTURE = 0,
        OP_LIST_START = 1,
        OP_LIST_END = 2,
        OP_FMV = 3,
        OP_LEVEL = 4,
        OP_CINE = 5,
        OP_COMPLETE = 6,
        OP_DEMO = 7,
        OP_JUMP_TO_SEQ = 8,
        OP_END_SEQ = 9,
        OP_TRACK = 10,
        OP_SUNSET = 11,
        OP_LOAD_PIC = 12,
        OP_DEADLY_WATER = 13,
        OP_REMOVE_WEAPONS = 14,
        OP_GAMECOMPLETE = 15,
        OP_CUTANGLE = 16,
        OP_NOFLOOR = 17,
        OP_STARTINV = 18,
        OP_STARTANIM = 19,
        OP_SECRETS = 20,
        OP_KILLTOCOMPLETE = 21,
        OP_REMOVE_AMMO = 22,
        OP_UNKNOWN = 23 // number of opcodes
    } ScriptOpCode;

    // Whether opcode i takes the following word as its operand.
    static const bool opcodeHasOperand[OP_UNKNOWN];

    Script();

    // 0 read, 1 the file cannot be opened, 40 no memory was left for it,
    // another non-zero value for a file that breaks the format or would
    // decode to more text than a script of its size may hold (the script is
    // then not usable). With `sharedBytes` (what several scripts may be long
    // together), the file's length is taken from it before anything is read:
    // 26 when it is past what is left.
    int load(const std::string& filename, MemoryBudget* sharedBytes = nullptr);

    std::string getDescription();
    std::string getLanguage();

    unsigned int levelCount();
    std::string getLevelName(unsigned int i);
    std::string getLevelFilename(unsigned int i);

    unsigned int pictureCount();
    std::string getPictureFilename(unsigned int i);

    unsigned int cutsceneCount();
    std::string getCutsceneFilename(unsigned int i);

    unsigned int titleCount();
    std::string getTitleFilename(unsigned int i);

    unsigned int videoCount();
    std::string getVideoFilename(unsigned int i);

    unsigned int gameStringCount();
    std::string getGameString(unsigned int i);

    unsigned int pcStringCount();
    std::string getPCString(unsigned int i);

    std::string getPuzzleString(unsigned int i, unsigned int j);
    std::string getPickupString(unsigned int i, unsigned int j);
    std::string getKeyString(unsigned int i, unsigned int j);

    void registerScriptHandler(ScriptOpCode op, std::function<int(bool, unsigned short)> handler);

    // Walks opcode list `level`: 0 at its end, 1 for a word that is no opcode,
    // 2 for an operand missing at the end, 3 for an opcode without handler,
    // otherwise the first non-zero result of a handler.
    int runScript(unsigned int level);

private:
    int readFile(std::string filename, MemoryBudget* sharedBytes);
    // The fixed header (description, game-flow fields, counts): 0 or
    // errBlockSize; then the string and script packages after it.
    int readHeader(BinaryFile& file);
    int readPackages(BinaryFile& file);

    // Both return 0, or a non-zero code (logged) when the package does not fit
    // the file, breaks the format or is past textMemory (7).
    int readStringPackage(BinaryFile& file, std::vector<std::string>& list, unsigned int count);
    int readScriptPackage(BinaryFile& file, std::vector<std::vector<unsigned short>>& lists,
                          unsigned int count);
    // The steps of readScriptPackage, with its result codes: the offsets (1,
    // 2), the word block (3, 4), the trailer of two variants (5) and the
    // scripts the offsets start (6, 7).
    int readScriptOffsets(BinaryFile& file, unsigned int count,
                          std::vector<unsigned short>& offsets);
    int readScriptWords(BinaryFile& file, unsigned short size, std::vector<unsigned short>& words);
    int readScriptTrailer(BinaryFile& file);
    int splitScripts(const std::vector<unsigned short>& offsets,
                     const std::vector<unsigned short>& words, unsigned short size,
                     std::vector<std::vector<unsigned short>>& lists);

    // Whether `bytes` more bytes lie in the file after the reader's position.
    bool fits(BinaryFile& file, long long bytes);
    // `count` 16-bit words in one read, checked by the caller with fits().
    void readWords(BinaryFile& file, unsigned int count, std::vector<unsigned short>& words);
    // Takes `bytes` of a string or list about to be made from textMemory;
    // false (logged) when they are past it.
    bool claimText(uint64_t bytes);

    uint32_t version;
    std::string description;
    uint32_t firstOption;
    int32_t titleReplace;
    uint32_t onDeathDemoMode;
    uint32_t onDeathInGame;
    uint32_t noInputTime;
    uint32_t onDemoInterrupt;
    uint32_t onDemoEnd;
    uint16_t numLevels;
    uint16_t numPictures;
    uint16_t numTitles;
    uint16_t numFMVs;
    uint16_t numCutscenes;
    uint16_t numDemoLevels;
    uint16_t titleTrack;
    int16_t singleLevel;
    uint16_t flags;
    uint8_t cypherCode;
    uint8_t language;
    uint16_t secretTrack;
    uint16_t numPCStrings;
    uint16_t numGameStrings;

    std::vector<std::string> levelNames;
    std::vector<std::string> pictureFilenames;
    std::vector<std::string> titleFilenames;
    std::vector<std::string> fmvFilenames;
    std::vector<std::string> levelFilenames;
    std::vector<std::string> cutsceneFilenames;
    std::vector<std::vector<unsigned short>> script;
    std::vector<std::string> gameStrings;
    std::vector<std::string> pcStrings;
    // Fixed arrays: an empty script allocates nothing.
    std::array<std::vector<std::string>, 4> puzzles;
    std::array<std::vector<std::string>, 2> pickups;
    std::array<std::vector<std::string>, 4> keys;

    std::function<int(bool, unsigned short)> scriptHandlers[OP_UNKNOWN];

    // Size of the file while `load` runs; every read is checked against it.
    long long fileSize;
    std::string path;
    // What the strings and opcode lists may still take: a few offsets naming
    // one long string many times must not make gigabytes of copies.
    MemoryBudget textMemory;
};

#endif

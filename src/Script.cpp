#include "Script.h"

#include <cstring>
#include <new>

#include "Log.h"
#include "global/global.h"
#include "utils/binary.h"
#include "utils/inputLimits.h"
#include "utils/memoryReserve.h"

namespace {
// Result codes of a damaged file, in the order the checks are made.
const int errHeader = 2;         // file shorter than its fixed header
const int errBlockSize = 3;      // game-flow block size is not 128
const int errPackage = 4;        // first string package; the others follow it
const int errScriptPackage = 10; // after the six file-name packages
const int errGameStringCount = 11;
const int errGameStrings = 12;
const int errPCStrings = 13;
const int errItemPackage = 14;  // ten item packages, 14 to 23
const int errTooMuchText = 24;  // past textMemory, whichever package it was
const int errFileTooLarge = 25; // past inputLimits::scriptFileBytes, nothing read
const int errPastShared = 26;   // past what the scripts read together may be, nothing read
const int errOutOfMemory = 40;  // no memory left for what the file holds

// What a package reader returns when its strings or lists are past textMemory.
const int tooMuchText = 7;

const long long headerSize = 390;
const unsigned int descriptionSize = 256;
const unsigned short xorFlag = 0x100;

// What the text and opcode lists of a script may take in memory, for a file
// holding `held` bytes (its holes cost nothing on disk and buy nothing). The
// real scripts (5,340 and 5,550 bytes) decode to 3,619 and 3,783 bytes, each
// string and list stored about once. Several offsets may name one string, but
// a script that names its text many times over is hostile: four times the file
// plus 64 KB keeps it to a few megabytes and leaves the real ones five times
// the room they take. The entries themselves (a string or list object each)
// need two bytes of the file apiece, and their counts are 16 bits: they are
// bounded by the file as it is read.
uint64_t textLimit(uint64_t held) {
    return budgetFor(held, 4, 64 << 10, inputLimits::scriptTextBytes);
}

// Entry i, or an empty text where the list is shorter than its count allows:
// an empty script keeps the fixed PC-string count but holds no strings.
std::string entry(const std::vector<std::string>& list, unsigned int i) {
    return (i < list.size()) ? list[i] : std::string();
}
} // namespace

const bool Script::opcodeHasOperand[OP_UNKNOWN] = {
    true, true,  true,  true,  true, true, false, true, true, false, true, false,
    true, false, false, false, true, true, true,  true, true, false, false};

Script::Script()
    : version(0), firstOption(0), titleReplace(0), onDeathDemoMode(0), onDeathInGame(0),
      noInputTime(0), onDemoInterrupt(0), onDemoEnd(0), numLevels(0), numPictures(0), numTitles(0),
      numFMVs(0), numCutscenes(0), numDemoLevels(0), titleTrack(0), singleLevel(0), flags(0),
      cypherCode(0), language(0), secretTrack(0), numPCStrings(41), numGameStrings(0), fileSize(0) {
}

bool Script::fits(BinaryFile& file, long long bytes) {
    return (bytes >= 0) && (file.tell() + bytes <= fileSize);
}

void Script::readWords(BinaryFile& file, unsigned int count, std::vector<unsigned short>& words) {
    std::vector<unsigned char> bytes(2 * size_t(count));
    if (count > 0)
        file.read(reinterpret_cast<char*>(bytes.data()), static_cast<int>(bytes.size()));
    // Room for the three words some releases add after a word block.
    words.reserve(count + 3);
    for (unsigned int i = 0; i < count; i++)
        words.push_back(static_cast<unsigned short>(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
}

bool Script::claimText(uint64_t bytes) {
    if (textMemory.claim(bytes))
        return true;
    LogLevel& log = Log::get(LOG_ERROR) << "Script: The text of \"" << path << "\" would take ";
    textMemory.explainRefusal(log, bytes, "this script");
    return false;
}

int Script::load(const std::string& filename, MemoryBudget* sharedBytes) {
    // Every load starts from an empty script, and a refused file leaves one,
    // so no count promises more entries than its list holds. Handlers stay
    // registered.
    auto empty = [this]() {
        Script fresh;
        for (int i = 0; i < OP_UNKNOWN; i++)
            fresh.scriptHandlers[i] = std::move(scriptHandlers[i]);
        *this = std::move(fresh);
    };
    // An empty script allocates nothing, so the handler may make one.
    int result = errOutOfMemory;
    OwnCatchScope ownCatch;
    try {
        empty();
        result = readFile(filename, sharedBytes);
    } catch (std::bad_alloc&) {
        empty();
        Log::outOfMemory(LOG_ERROR, {"Script: Out of memory reading \"", filename.c_str(), "\"!"});
    }
    if (result != 0)
        empty();
    return result;
}

int Script::readFile(std::string filename, MemoryBudget* sharedBytes) {
    // The opener checks the path: only a readable regular file opens.
    BinaryFile file("");
    if (filename.empty() || (file.open(filename) != 0))
        return 1;
    if (!withinFileLimit("Script:", filename, uint64_t(file.length()),
                         inputLimits::scriptFileBytes))
        return errFileTooLarge;
    if ((sharedBytes != nullptr) && !sharedBytes->claim(uint64_t(file.length()))) {
        LogLevel& log = Log::get(LOG_ERROR) << "Script: \"" << filename << "\" is ";
        sharedBytes->explainRefusal(log, uint64_t(file.length()), "the menu's scripts");
        return errPastShared;
    }
    fileSize = file.length();
    path = filename;
    textMemory.reset(textLimit(heldBytes(file.descriptor())));

    if (fileSize < headerSize) {
        Log::get(LOG_ERROR) << "Script: \"" << filename << "\" is too short (" << fileSize
                            << " bytes)!" << '\n';
        return errHeader;
    }

    int result = readHeader(file);
    if (result != 0)
        return result;
    return readPackages(file);
}

int Script::readHeader(BinaryFile& file) {
    version = file.readU32();

    char desc[descriptionSize];
    file.read(desc, descriptionSize);
    unsigned int length = 0;
    while ((length < descriptionSize) && (desc[length] != '\0'))
        length++;
    description = std::string(desc, length);

    unsigned short blockSize = file.readU16();
    if (blockSize != 128) {
        Log::get(LOG_ERROR) << "Script: Game flow block size is " << blockSize << " instead of 128!"
                            << '\n';
        return errBlockSize;
    }

    firstOption = file.readU32();
    titleReplace = file.read32();
    onDeathDemoMode = file.readU32();
    onDeathInGame = file.readU32();
    noInputTime = file.readU32();
    onDemoInterrupt = file.readU32();
    onDemoEnd = file.readU32();
    file.seek(file.tell() + 36);
    numLevels = file.readU16();
    numPictures = file.readU16();
    numTitles = file.readU16();
    numFMVs = file.readU16();
    numCutscenes = file.readU16();
    numDemoLevels = file.readU16();
    titleTrack = file.readU16();
    singleLevel = file.read16();
    file.seek(file.tell() + 32);
    flags = file.readU16();
    file.seek(file.tell() + 6);
    cypherCode = file.readU8();
    language = file.readU8();
    secretTrack = file.readU16();
    file.seek(file.tell() + 4);

    return 0;
}

int Script::readPackages(BinaryFile& file) {
    // A package's own code, or the one code of every package past textMemory.
    auto failure = [](int result, int code) {
        return (result == 0) ? 0 : ((result == tooMuchText) ? errTooMuchText : code);
    };
    std::vector<std::string>* lists[] = {&levelNames,   &pictureFilenames, &titleFilenames,
                                         &fmvFilenames, &levelFilenames,   &cutsceneFilenames};
    unsigned int counts[] = {numLevels, numPictures, numTitles, numFMVs, numLevels, numCutscenes};
    for (int i = 0; i < 6; i++) {
        if (int r = failure(readStringPackage(file, *lists[i], counts[i]), errPackage + i))
            return r;
    }

    if (int r = failure(readScriptPackage(file, script, numLevels + 1U), errScriptPackage))
        return r;

    if (!fits(file, 2)) {
        Log::get(LOG_ERROR) << "Script: File ends before the game strings!" << '\n';
        return errGameStringCount;
    }
    numGameStrings = file.readU16();
    if (int r = failure(readStringPackage(file, gameStrings, numGameStrings), errGameStrings))
        return r;
    if (int r = failure(readStringPackage(file, pcStrings, numPCStrings), errPCStrings))
        return r;

    int item = 0;
    auto readItems = [&](auto& packages) {
        for (auto& l : packages) {
            if (int r = failure(readStringPackage(file, l, numLevels), errItemPackage + item))
                return r;
            item++;
        }
        return 0;
    };
    if (int r = readItems(puzzles))
        return r;
    if (int r = readItems(pickups))
        return r;
    return readItems(keys);
}

int Script::readStringPackage(BinaryFile& file, std::vector<std::string>& list,
                              unsigned int count) {
    if (!fits(file, 2LL * count + 2)) {
        Log::get(LOG_ERROR) << "Script: File ends inside a string table of " << count << " strings!"
                            << '\n';
        return 1;
    }

    std::vector<unsigned short> offsets;
    readWords(file, count, offsets);

    unsigned short size = file.readU16();
    if (!fits(file, size)) {
        Log::get(LOG_ERROR) << "Script: File ends inside a string block of " << size << " bytes!"
                            << '\n';
        return 2;
    }

    std::vector<char> block(size);
    if (size > 0)
        file.read(block.data(), size);
    if (flags & xorFlag) {
        for (auto& c : block)
            c ^= static_cast<char>(cypherCode);
    }

    for (auto offset : offsets) {
        const void* terminator =
            (offset < size) ? std::memchr(block.data() + offset, '\0', size - offset) : nullptr;
        if (terminator == nullptr) {
            Log::get(LOG_ERROR) << "Script: String at offset " << offset
                                << " is outside its block of " << size << " bytes!" << '\n';
            return 3;
        }
        size_t length = static_cast<const char*>(terminator) - (block.data() + offset);
        if (!claimText(length))
            return tooMuchText;
        list.emplace_back(block.data() + offset, length);
    }

    return 0;
}

int Script::readScriptPackage(BinaryFile& file, std::vector<std::vector<unsigned short>>& lists,
                              unsigned int count) {
    std::vector<unsigned short> offsets;
    int result = readScriptOffsets(file, count, offsets);
    if (result != 0)
        return result;

    unsigned short size = file.readU16();
    std::vector<unsigned short> words;
    result = readScriptWords(file, size, words);
    if (result != 0)
        return result;
    result = readScriptTrailer(file);
    if (result != 0)
        return result;
    return splitScripts(offsets, words, size, lists);
}

int Script::readScriptOffsets(BinaryFile& file, unsigned int count,
                              std::vector<unsigned short>& offsets) {
    if (!fits(file, 2LL * count + 2)) {
        Log::get(LOG_ERROR) << "Script: File ends inside the level script offsets!" << '\n';
        return 1;
    }

    readWords(file, count, offsets);
    for (unsigned short offset : offsets) {
        if (offset % 2) {
            Log::get(LOG_ERROR) << "Script: Level script offset " << offset << " is odd!" << '\n';
            return 2;
        }
    }
    return 0;
}

int Script::readScriptWords(BinaryFile& file, unsigned short size,
                            std::vector<unsigned short>& words) {
    if (size % 2) {
        Log::get(LOG_ERROR) << "Script: Level script size " << size << " is odd!" << '\n';
        return 3;
    }
    if (!fits(file, size)) {
        Log::get(LOG_ERROR) << "Script: File ends inside the level scripts (" << size << " bytes)!"
                            << '\n';
        return 4;
    }

    readWords(file, size / 2U, words);

    // Some releases end the word block with three more words.
    if (fits(file, 6)) {
        unsigned short a = file.readU16(), b = file.readU16(), c = file.readU16();
        if (((a == 19) && (b == 20) && (c == 21)) || ((a == 21) && (b == 22) && (c == 23))) {
            words.push_back(a);
            words.push_back(b);
            words.push_back(c);
        } else {
            file.seek(file.tell() - 6);
        }
    }
    return 0;
}

int Script::readScriptTrailer(BinaryFile& file) {
    // Two file variants carry extra bytes here and twice the PC strings.
    numPCStrings = 41;
    if (!fits(file, 6))
        return 0;
    unsigned short a = file.readU16(), b = file.readU16(), c = file.readU16();
    long long skip = 0;
    if ((a == 1) && (b == 0) && (c == 864))
        skip = 58;
    else if ((a == 1) && (b == 0) && (c == 817))
        skip = 34;

    if (skip == 0) {
        file.seek(file.tell() - 6);
        return 0;
    }
    if (!fits(file, skip)) {
        Log::get(LOG_ERROR) << "Script: File ends inside the script trailer!" << '\n';
        return 5;
    }
    file.seek(file.tell() + skip);
    numPCStrings = 80;
    return 0;
}

int Script::splitScripts(const std::vector<unsigned short>& offsets,
                         const std::vector<unsigned short>& words, unsigned short size,
                         std::vector<std::vector<unsigned short>>& lists) {
    for (auto offset : offsets) {
        size_t start = offset / 2U;
        size_t i = start;
        bool operand = false;
        bool ended = false;
        while (i < words.size()) {
            unsigned short w = words[i++];
            if (operand) {
                operand = false;
            } else if (w == OP_END_SEQ) {
                ended = true;
                break;
            } else if ((w < OP_UNKNOWN) && opcodeHasOperand[w]) {
                operand = true;
            }
        }
        if (!ended) {
            Log::get(LOG_ERROR) << "Script: Level script at offset " << offset
                                << " has no end in its block of " << size << " bytes!" << '\n';
            return 6;
        }
        if (!claimText(sizeof(unsigned short) * (i - start)))
            return tooMuchText;
        lists.emplace_back(words.begin() + start, words.begin() + i);
    }
    return 0;
}

std::string Script::getDescription() {
    return description;
}

std::string Script::getLanguage() {
    switch (language) {
    case 0:
        return "English (UK)";
    case 1:
        return "French";
    case 2:
        return "German";
    case 3:
        return "English (US)";
    case 4:
        return "Japanese";
    default:
        return "Unknown";
    }
}

unsigned int Script::levelCount() {
    return numLevels;
}

std::string Script::getLevelName(unsigned int i) {
    assertLessThan(i, numLevels);
    return entry(levelNames, i);
}

std::string Script::getLevelFilename(unsigned int i) {
    assertLessThan(i, numLevels);
    return entry(levelFilenames, i);
}

unsigned int Script::pictureCount() {
    return numPictures;
}

std::string Script::getPictureFilename(unsigned int i) {
    assertLessThan(i, numPictures);
    return entry(pictureFilenames, i);
}

unsigned int Script::cutsceneCount() {
    return numCutscenes;
}

std::string Script::getCutsceneFilename(unsigned int i) {
    assertLessThan(i, numCutscenes);
    return entry(cutsceneFilenames, i);
}

unsigned int Script::titleCount() {
    return numTitles;
}

std::string Script::getTitleFilename(unsigned int i) {
    assertLessThan(i, numTitles);
    return entry(titleFilenames, i);
}

unsigned int Script::videoCount() {
    return numFMVs;
}

std::string Script::getVideoFilename(unsigned int i) {
    assertLessThan(i, numFMVs);
    return entry(fmvFilenames, i);
}

unsigned int Script::gameStringCount() {
    return numGameStrings;
}

std::string Script::getGameString(unsigned int i) {
    assertLessThan(i, numGameStrings);
    return entry(gameStrings, i);
}

unsigned int Script::pcStringCount() {
    return numPCStrings;
}

std::string Script::getPCString(unsigned int i) {
    assertLessThan(i, numPCStrings);
    return entry(pcStrings, i);
}

std::string Script::getPuzzleString(unsigned int i, unsigned int j) {
    assertLessThan(i, 4);
    assertLessThan(j, numLevels);
    return entry(puzzles.at(i), j);
}

std::string Script::getPickupString(unsigned int i, unsigned int j) {
    assertLessThan(i, 2);
    assertLessThan(j, numLevels);
    return entry(pickups.at(i), j);
}

std::string Script::getKeyString(unsigned int i, unsigned int j) {
    assertLessThan(i, 4);
    assertLessThan(j, numLevels);
    return entry(keys.at(i), j);
}

void Script::registerScriptHandler(ScriptOpCode op,
                                   std::function<int(bool, unsigned short)> handler) {
    assertLessThan(op, OP_UNKNOWN);
    scriptHandlers[op] = handler;
}

int Script::runScript(unsigned int level) {
    assertLessThan(level, (numLevels + 1));
    // An empty script has not even the front-end list: nothing to walk.
    if (level >= script.size())
        return 0;
    std::vector<unsigned short> s = script[level];

    for (size_t i = 0; i < s.size(); i++) {
        unsigned short op = s[i];
        if (op >= OP_UNKNOWN)
            return 1;

        bool hasOperand = opcodeHasOperand[op];
        unsigned short operand = 0;
        if (hasOperand) {
            if ((i + 1) >= s.size())
                return 2;
            operand = s[++i];
        }

        if (!scriptHandlers[op])
            return 3;

        int result = scriptHandlers[op](hasOperand, operand);
        if (result != 0)
            return result;
    }

    return 0;
}

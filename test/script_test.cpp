/*
 * Tests of Script, which loads a flow-script file and walks its opcode lists. The ScriptFile
 * fixture writes either ScriptWriter output or hand-patched bytes to one path in a private
 * temporary folder and loads it. Trace registers a handler for every opcode and records what
 * runScript hands on, and contents() dumps every getter and every list walk, so two scripts can be
 * compared as wholes. The tests cover real data files when they are present, field round trips,
 * and damaged or cut files. A load of such a file must return a code above 1 (1 is kept for a file
 * that cannot be opened) and leave the script empty. Length and text budgets, and the
 * interpreter's result codes, are checked too.
 */
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Script.h"
#include "support/LogCapture.h"
#include "support/ScriptWriter.h"
#include "support/TestData.h"
#include "support/TestHelpers.h"
#include "utils/inputLimits.h"

namespace {

// A file in a private temporary folder, removed with the fixture.
class ScriptFile : public ::testing::Test {
protected:
    // mkdtemp fills the XXXXXX of tmpl in place, so tmpl then names the folder. A fatal failure
    // here keeps the test body from running. Every load in one test goes to the same file name, so
    // each write replaces the previous one.
    void SetUp() override {
        char tmpl[] = "/tmp/quillmoor-script-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/TOMBPC.DAT";
    }

    // Only the one script file is removed before rmdir, and rmdir fails on a folder that is not
    // empty. A test that leaves any other file here therefore leaves the folder behind.
    void TearDown() override {
        std::remove(path.c_str());
        rmdir(dir.c_str());
    }

    // The file is truncated, so a shorter byte vector written after a longer one does not keep the
    // longer one's tail. Cut-file tests rely on this, because the file must end exactly where the
    // vector ends.
    void writeBytes(const std::vector<uint8_t>& b) {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }

    // EXPECT rather than ASSERT, because an ASSERT cannot be used in a function that returns int.
    // A failed write is recorded and the load still runs on whatever is at path.
    int load(const ScriptWriter& w, Script& s) {
        EXPECT_TRUE(w.writeFile(path));
        return s.load(path);
    }

    // Raw bytes let a test patch or cut the output of ScriptWriter::bytes() before loading it.
    int load(const std::vector<uint8_t>& b, Script& s) {
        writeBytes(b);
        return s.load(path);
    }

    std::string dir, path;
};

// The baseline script for most tests: two levels, each with a name and a file name.
ScriptWriter twoLevels() {
    return ScriptWriter::withLevels({{"Wall", "data\\wall.TR2"}, {"Venice", "data\\boat.TR2"}});
}

// Records every opcode the interpreter hands on.
struct Trace {
    // The operand is -1 when the opcode came without one. Real operands are unsigned short, so
    // they always fit in an int and are never negative, and -1 cannot be mistaken for one.
    std::vector<std::pair<int, int>> calls; // (opcode, operand or -1)

    // Every handler captures this, so the Trace must outlive every runScript call made on s. Each
    // handler returns 0, so the walk goes on to the list's end.
    void attach(Script& s) {
        for (int op = 0; op < Script::OP_UNKNOWN; op++)
            s.registerScriptHandler(static_cast<Script::ScriptOpCode>(op),
                                    [this, op](bool hasOperand, unsigned short operand) {
                                        calls.emplace_back(op, hasOperand ? operand : -1);
                                        return 0;
                                    });
    }
};

} // namespace

TEST(ScriptReal, Tr2LevelsAndFiles) {
    QUILLMOOR_REQUIRE_TEST_DATA(file, "tr2/TOMBPC.DAT");
    Script s;
    ASSERT_EQ(s.load(file), 0);
    ASSERT_GE(s.levelCount(), 2U);
    EXPECT_EQ(s.getLevelName(1), "The Great Wall");
    EXPECT_EQ(s.getLevelFilename(1), "data\\wall.TR2");
    EXPECT_EQ(s.getLanguage(), "English (UK)");
    EXPECT_NE(s.getDescription().find("Tomb Raider II"), std::string::npos);
    EXPECT_GT(s.titleCount(), 0U);
    EXPECT_GT(s.videoCount(), 0U);
    EXPECT_GT(s.cutsceneCount(), 0U);
    EXPECT_GT(s.gameStringCount(), 0U);
    for (unsigned int i = 0; i < s.levelCount(); i++) {
        EXPECT_FALSE(s.getLevelName(i).empty()) << i;
        EXPECT_FALSE(s.getLevelFilename(i).empty()) << i;
    }
    // Every level's list is complete and ends with the end opcode.
    Trace t;
    t.attach(s);
    // The loop runs to levelCount inclusive because there is one more list than there are levels:
    // runScript asserts level < numLevels + 1, and list 0 belongs to the front end.
    for (unsigned int i = 0; i <= s.levelCount(); i++) {
        t.calls.clear();
        EXPECT_EQ(s.runScript(i), 0) << i;
        ASSERT_FALSE(t.calls.empty());
        EXPECT_EQ(t.calls.back().first, Script::OP_END_SEQ);
    }
}

TEST(ScriptReal, Tr3LevelsAndFiles) {
    QUILLMOOR_REQUIRE_TEST_DATA(file, "tr3/TOMBPC.DAT");
    Script s;
    ASSERT_EQ(s.load(file), 0);
    ASSERT_GE(s.levelCount(), 2U);
    EXPECT_EQ(s.getLevelName(1), "Jungle");
    EXPECT_EQ(s.getLevelFilename(1), "data\\jungle.TR2");
    // In this file there is exactly one picture per level.
    EXPECT_EQ(s.pictureCount(), s.levelCount());
    EXPECT_GT(s.pcStringCount(), 0U);
    // 41 is also the count a never-loaded Script reports.
    EXPECT_EQ(s.pcStringCount(), 41U);
    for (unsigned int i = 0; i < s.pcStringCount(); i++)
        s.getPCString(i); // the whole package is present
}

// The damaged-file tests below cut and patch these files; a real script must
// survive the same treatment.
TEST_F(ScriptFile, RealScriptsCutAnywhereAreRefused) {
    for (const char* name : {"tr2/TOMBPC.DAT", "tr3/TOMBPC.DAT"}) {
        std::string file = testDataPath(name);
        // A data file that is not present is passed over, so the test does nothing without test
        // data.
        if (file.empty())
            continue;
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
        // The file must be well over 100 bytes for the tail check at the end of this test to mean
        // anything.
        ASSERT_GT(all.size(), 400U);
        // Cutting before the end of the last key package fails the load;
        // only the unread tail (if any) may be cut without harm.
        size_t firstGood = all.size();
        // Cuts are taken every 17 bytes, from 0 upward, to keep the number of loads small.
        for (size_t cut = 0; cut < all.size(); cut += 17) {
            Script s;
            std::vector<uint8_t> part(all.begin(), all.begin() + cut);
            int r = load(part, s);
            if (r == 0) {
                firstGood = std::min(firstGood, cut);
                continue;
            }
            // Once some cut has loaded, any later failing cut trips this check. The cuts that load
            // must therefore form an unbroken run at the end of the file.
            EXPECT_EQ(firstGood, all.size()) << name << ": cut at " << cut << " fails again";
            // A result above 1 tells a format refusal apart from 1, the code for a file that could
            // not be opened.
            EXPECT_GT(r, 1) << name << " cut at " << cut;
            EXPECT_EQ(s.levelCount(), 0U) << name << " cut at " << cut;
        }
        // No cut that loads starts more than 99 bytes before the end. If no cut loaded at all,
        // firstGood stays at all.size() and the check passes.
        EXPECT_GT(firstGood, all.size() - 100) << name;
    }
}

TEST_F(ScriptFile, EveryFieldRoundTrips) {
    ScriptWriter w = twoLevels();
    w.description = "Quillmoor test flow";
    // Language code 3 reads back as "English (US)", as the Languages test below also shows.
    w.language = 3;
    w.pictureFilenames = {"pix\\a.bmp", "pix\\b.bmp"};
    w.titleFilenames = {"data\\title.TR2", "data\\title.pcx", "data\\legal.pcx"};
    w.fmvFilenames = {"FMV\\LOGO.RPL"};
    w.cutsceneFilenames = {"cuts\\cut1.TR2", "cuts\\cut2.TR2"};
    // An empty game string stays as its own empty entry, so the count is still 3.
    w.gameStrings = {"INVENTORY", "", "OPTION"};
    w.puzzles[2] = {"Dagger", "Mask"};
    w.pickups[1] = {"Map", "Key Card"};
    w.keys[3] = {"Gate Key", "Boat Key"};

    Script s;
    ASSERT_EQ(load(w, s), 0);
    EXPECT_EQ(s.getDescription(), "Quillmoor test flow");
    EXPECT_EQ(s.getLanguage(), "English (US)");
    ASSERT_EQ(s.levelCount(), 2U);
    EXPECT_EQ(s.getLevelName(0), "Wall");
    EXPECT_EQ(s.getLevelName(1), "Venice");
    EXPECT_EQ(s.getLevelFilename(0), "data\\wall.TR2");
    EXPECT_EQ(s.getLevelFilename(1), "data\\boat.TR2");
    ASSERT_EQ(s.pictureCount(), 2U);
    EXPECT_EQ(s.getPictureFilename(1), "pix\\b.bmp");
    ASSERT_EQ(s.titleCount(), 3U);
    EXPECT_EQ(s.getTitleFilename(2), "data\\legal.pcx");
    ASSERT_EQ(s.videoCount(), 1U);
    EXPECT_EQ(s.getVideoFilename(0), "FMV\\LOGO.RPL");
    ASSERT_EQ(s.cutsceneCount(), 2U);
    EXPECT_EQ(s.getCutsceneFilename(0), "cuts\\cut1.TR2");
    ASSERT_EQ(s.gameStringCount(), 3U);
    EXPECT_EQ(s.getGameString(0), "INVENTORY");
    EXPECT_EQ(s.getGameString(1), "");
    EXPECT_EQ(s.getGameString(2), "OPTION");
    ASSERT_EQ(s.pcStringCount(), 41U);
    EXPECT_EQ(s.getPCString(40), "PC 40");
    // The first index is the item (below 4, per the assertion test) and the second is the level.
    // Items left unset read back as the writer's defaults, such as "P0" for puzzle 0 and "K0" for
    // key 0.
    EXPECT_EQ(s.getPuzzleString(0, 1), "P0");
    EXPECT_EQ(s.getPuzzleString(2, 1), "Mask");
    EXPECT_EQ(s.getPickupString(1, 0), "Map");
    EXPECT_EQ(s.getKeyString(3, 1), "Boat Key");
    EXPECT_EQ(s.getKeyString(0, 0), "K0");
}

TEST_F(ScriptFile, StringsSharingAnOffsetKeepOffsetOrder) {
    // Two offsets into one string, the second before the first.
    ScriptWriter w = ScriptWriter::withLevels({{"A", "a"}, {"B", "b"}});
    std::vector<uint8_t> b = w.bytes();
    // Level-name package: offsets 0 and 2 ("A\0B\0"); point both at "B".
    b[ScriptWriter::headerSize + 0] = 2;
    // Offsets are 16-bit and stored low byte first at the start of the package, right after the
    // header. Writing 2 into the low bytes of the first and second offset makes both point at "B",
    // which sits at byte 2 of "A\0B\0". The first offset then points past the second one's string,
    // and both still read as "B".
    b[ScriptWriter::headerSize + 2] = 2;
    Script s;
    ASSERT_EQ(load(b, s), 0);
    EXPECT_EQ(s.getLevelName(0), "B");
    EXPECT_EQ(s.getLevelName(1), "B");
}

TEST_F(ScriptFile, DescriptionEdges) {
    struct {
        bool fill;
        std::string text;
        std::string expected;
    } cases[] = {
        {false, "", ""},
        {false, "short", "short"},
        {true, "", std::string(256, 'D')},
    };
    for (auto& c : cases) {
        ScriptWriter w = twoLevels();
        w.description = c.text;
        // When the description fills its whole field, the reader stops at the field's end with no
        // terminator and returns all 256 characters.
        w.descriptionFillsField = c.fill;
        Script s;
        ASSERT_EQ(load(w, s), 0);
        EXPECT_EQ(s.getDescription(), c.expected);
    }
}

TEST_F(ScriptFile, XorFlagAndKey) {
    struct {
        uint16_t flags;
        uint8_t key;
        bool writtenXored;
    } cases[] = {
        {0x100, 0xA6, true},  // XOR-ed packages are decoded
        {0x300, 0x5A, true},  // other flag bits do not matter
        {0x100, 0x00, true},  // key 0 leaves the strings as they are
        {0x000, 0xA6, false}, // without the flag the key is ignored
    };
    // Each case reads a level name, a key string and a PC string, which are spread over separate
    // packages. Both the decoding and the unencoded path must read every package right.
    for (auto& c : cases) {
        ScriptWriter w = twoLevels();
        w.flags = c.flags;
        w.cypherCode = c.key;
        Script s;
        // std::hex stays set on the failure message stream, so the key is printed in hex as well.
        ASSERT_EQ(load(w, s), 0) << std::hex << c.flags << " " << int(c.key);
        EXPECT_EQ(s.getLevelName(1), "Venice");
        EXPECT_EQ(s.getKeyString(3, 1), "K3");
        EXPECT_EQ(s.getPCString(7), "PC 7");
    }
}

TEST_F(ScriptFile, ScriptTailAndVariants) {
    // A tail that is taken into the word block moves the variant test past
    // it; anything else is left for the variant test and what follows. Had a
    // tail or variant been misread, the game strings would be garbage.
    struct {
        std::vector<uint16_t> tail;
        uint16_t variant;
        unsigned int pcStrings;
    } cases[] = {
        {{}, 0, 41},   {{21, 22, 23}, 0, 41},   {{19, 20, 21}, 0, 41},   {{}, 864, 80},
        {{}, 817, 80}, {{21, 22, 23}, 864, 80}, {{19, 20, 21}, 817, 80},
    };
    for (auto& c : cases) {
        ScriptWriter w = twoLevels();
        w.scriptTail = c.tail;
        w.variant = c.variant;
        // The PC-string list is sized to the count each variant should give, and its last entry is
        // made unique. A miscounted or shifted package then shows up as a wrong count or a wrong
        // last string.
        w.pcStrings.assign(c.pcStrings, "pc");
        w.pcStrings.back() = "last";
        Script s;
        ASSERT_EQ(load(w, s), 0) << c.tail.size() << " " << c.variant;
        EXPECT_EQ(s.pcStringCount(), c.pcStrings);
        EXPECT_EQ(s.getPCString(c.pcStrings - 1), "last");
        EXPECT_EQ(s.getGameString(1), "OPTION");
        EXPECT_EQ(s.getKeyString(3, 1), "K3");
    }
}

TEST_F(ScriptFile, OpcodeListsAndInterpreter) {
    ScriptWriter w = ScriptWriter::withLevels({{"A", "a"}, {"B", "b"}, {"C", "c"}});
    // In these lists, 9 is the end opcode, 4 the level opcode and 6 the complete opcode. The later
    // tests register handlers under those names for these numbers.
    w.scripts = {
        {0, 5, 9},                // front end
        {10, 9, 4, 1, 6, 9},      // an operand of 9 does not end the list
        {23, 9},                  // no opcode 23
        {19, 2, 21, 22, 9, 7, 7}, // words after the end belong to no list
    };
    Script s;
    ASSERT_EQ(load(w, s), 0);

    Trace t;
    t.attach(s);
    EXPECT_EQ(s.runScript(1), 0);
    std::vector<std::pair<int, int>> expected = {{10, 9}, {4, 1}, {6, -1}, {9, -1}};
    // Each pair is an opcode with its operand, or -1 if it has none: 10 takes 9, 4 takes 1, 6 has
    // none, and the end opcode 9 is itself handed to its handler.
    EXPECT_EQ(t.calls, expected);

    t.calls.clear();
    // Opcode 23 is at or past OP_UNKNOWN. The walk returns 1 before any handler is called, so
    // nothing is recorded.
    EXPECT_EQ(s.runScript(2), 1);
    EXPECT_TRUE(t.calls.empty());

    t.calls.clear();
    EXPECT_EQ(s.runScript(3), 0);
    // 19 takes the operand 2, and the walk stops at the first 9. The two 7s after it are never
    // handed on.
    expected = {{19, 2}, {21, -1}, {22, -1}, {9, -1}};
    EXPECT_EQ(t.calls, expected);
}

TEST_F(ScriptFile, InterpreterResults) {
    ScriptWriter w = twoLevels();
    w.scripts = {{0, 5, 9}, {4, 0, 6, 9}, {6, 9}};
    Script s;
    ASSERT_EQ(load(w, s), 0);

    // No handler at all: the first opcode stops the walk.
    EXPECT_EQ(s.runScript(0), 3);

    // A handler's non-zero result stops the walk at once.
    int later = 0;
    s.registerScriptHandler(Script::OP_LEVEL, [](bool op, unsigned short v) {
        EXPECT_TRUE(op);
        EXPECT_EQ(v, 0);
        return 5;
    });
    s.registerScriptHandler(Script::OP_COMPLETE, [&later](bool op, unsigned short v) {
        EXPECT_FALSE(op);
        EXPECT_EQ(v, 0);
        later++;
        return 0;
    });
    // List 1 is {4, 0, 6, 9}. The level handler's 5 is returned as it is, and the complete handler
    // is never reached.
    EXPECT_EQ(s.runScript(1), 5);
    EXPECT_EQ(later, 0);

    // A handler may be replaced; without one for the end opcode the walk ends 3.
    s.registerScriptHandler(Script::OP_LEVEL, [](bool, unsigned short) { return 0; });
    // Registering under OP_LEVEL again replaces the handler that returned 5. The walk then reaches
    // 6 (later becomes 1) and stops at 9 with 3, since 9 has no handler yet.
    EXPECT_EQ(s.runScript(1), 3);
    EXPECT_EQ(later, 1);
    s.registerScriptHandler(Script::OP_END_SEQ, [](bool, unsigned short) { return 0; });
    // List 2 is {6, 9}. With an end handler the walk completes with 0, and the complete handler
    // has now run twice.
    EXPECT_EQ(s.runScript(2), 0);
    EXPECT_EQ(later, 2);
}

TEST_F(ScriptFile, NoLevelsStillHasTheFrontEndList) {
    ScriptWriter w = ScriptWriter::withLevels({});
    Script s;
    ASSERT_EQ(load(w, s), 0);
    EXPECT_EQ(s.levelCount(), 0U);
    Trace t;
    t.attach(s);
    // With no levels, runScript(0) still passes its level < numLevels + 1 check. The writer's
    // default front-end list makes exactly two handler calls.
    EXPECT_EQ(s.runScript(0), 0);
    EXPECT_EQ(t.calls.size(), 2U);
}

TEST(Script, Languages) {
    struct {
        uint8_t code;
        const char* name;
    } cases[] = {{0, "English (UK)"}, {1, "French"},  {2, "German"},   {3, "English (US)"},
                 {4, "Japanese"},     {5, "Unknown"}, {255, "Unknown"}};
    char tmpl[] = "/tmp/quillmoor-lang-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    // Every case writes to the same path, and writeFile replaces the file each time.
    std::string path = std::string(tmpl) + "/TOMBPC.DAT";
    for (auto& c : cases) {
        ScriptWriter w = ScriptWriter::withLevels({{"A", "a"}});
        w.language = c.code;
        ASSERT_TRUE(w.writeFile(path));
        Script s;
        ASSERT_EQ(s.load(path), 0);
        EXPECT_EQ(s.getLanguage(), c.name) << int(c.code);
    }
    std::remove(path.c_str());
    rmdir(tmpl);
}

TEST(Script, EmptyScript) {
    Script s;
    EXPECT_EQ(s.levelCount(), 0U);
    // A Script that never loaded anything already reports 41 PC strings and the "English (UK)"
    // name of language code 0.
    EXPECT_EQ(s.pcStringCount(), 41U);
    EXPECT_EQ(s.gameStringCount(), 0U);
    EXPECT_EQ(s.getDescription(), "");
    EXPECT_EQ(s.getLanguage(), "English (UK)");
}

TEST_F(ScriptFile, UnopenableFilesGiveOne) {
    Script s;
    EXPECT_EQ(s.load(dir + "/missing.DAT"), 1);
    // An empty path and a folder both give 1, the same code as a missing file.
    EXPECT_EQ(s.load(""), 1);
    EXPECT_EQ(s.load(dir), 1); // a folder
    EXPECT_EQ(s.levelCount(), 0U);
}

TEST_F(ScriptFile, BrokenFormatIsRefused) {
    struct Case {
        const char* what;
        void (*damage)(ScriptWriter&);
    } cases[] = {
        {"block size 127", [](ScriptWriter& w) { w.blockSize = 127; }},
        {"block size 0", [](ScriptWriter& w) { w.blockSize = 0; }},
        {"odd list offset",
         [](ScriptWriter& w) {
             // List offsets 0, 3 and 6 make the middle one odd. The case's name marks that as a
             // broken format.
             w.scriptOffsetsOverride = {0, 3, 6};
         }},
        {"odd word block size", [](ScriptWriter& w) { w.scriptSizeOverride = 27; }},
        {"word block larger than the file", [](ScriptWriter& w) { w.scriptSizeOverride = 0xFFFE; }},
        {"list offset past the word block",
         [](ScriptWriter& w) {
             // Offset 400 lies past the word block that the baseline's short lists fill.
             w.scriptOffsetsOverride = {0, 6, 400};
         }},
        {"list without its end",
         [](ScriptWriter& w) {
             // The last list loses its end opcode, so the walk would run off the list.
             w.scripts.back() = {4, 1, 6};
         }},
        {"list ending in an operand",
         [](ScriptWriter& w) {
             // Here 9 is the operand of 4, not an end, so this list also has no end.
             w.scripts.back() = {4, 9};
         }},
        {"too many levels", [](ScriptWriter& w) { w.numLevelsOverride = 0xFFFF; }},
        {"too many pictures", [](ScriptWriter& w) { w.numPicturesOverride = 300; }},
        {"too many titles", [](ScriptWriter& w) { w.numTitlesOverride = 2; }},
        {"too many videos", [](ScriptWriter& w) { w.numFMVsOverride = 1000; }},
        {"too many cut-scenes", [](ScriptWriter& w) { w.numCutscenesOverride = 7; }},
        {"too many game strings", [](ScriptWriter& w) { w.numGameStringsOverride = 0xFFFF; }},
        {"80 PC strings announced, 41 written", [](ScriptWriter& w) { w.variant = 864; }},
        {"variant padding cut off",
         [](ScriptWriter& w) {
             // Everything after the words 1, 0, 817 is missing.
             w.variant = 817;
             // Every string package after the variant words is emptied, so the file ends right
             // where the variant needs more words.
             w.gameStrings.clear();
             w.pcStrings.clear();
             for (auto& l : w.puzzles)
                 l.clear();
             for (auto& l : w.pickups)
                 l.clear();
             for (auto& l : w.keys)
                 l.clear();
         }},
    };
    // Each damage must give a code other than 0 and 1, log at least one error, and leave no
    // levels.
    for (auto& c : cases) {
        ScriptWriter w = twoLevels();
        c.damage(w);
        Script s;
        LogCapture cap;
        int r = load(w, s);
        EXPECT_NE(r, 0) << c.what;
        EXPECT_NE(r, 1) << c.what;
        EXPECT_FALSE(cap.entries(LOG_ERROR).empty()) << c.what;
        EXPECT_EQ(s.levelCount(), 0U) << c.what;
    }
}

TEST_F(ScriptFile, DamagedStringBlocksAreRefused) {
    ScriptWriter w = ScriptWriter::withLevels({{"Wall", "wall"}, {"Boat", "boat"}});
    const std::vector<uint8_t> good = w.bytes();
    const size_t names = ScriptWriter::headerSize; // offsets 0, 5; size 10; "Wall\0Boat\0"

    struct {
        const char* what;
        size_t at;
        uint8_t value;
    } cases[] = {
        {"offset at the end of the block", names + 2, 10},
        {"offset past the block", names + 3, 0x80},
        {"string without terminator", names + 6 + 9, 'x'},
        {"block size past the file", names + 5, 0xF0},
    };
    for (auto& c : cases) {
        std::vector<uint8_t> b = good;
        b[c.at] = c.value;
        Script s;
        int r = load(b, s);
        EXPECT_NE(r, 0) << c.what;
        EXPECT_NE(r, 1) << c.what;
        // A refused load must leave no levels behind.
        EXPECT_EQ(s.levelCount(), 0U) << c.what;
    }
}

// Offsets naming one long string or opcode list many times over make a small
// file gigabytes of copies: it is refused at what a script of its size may
// hold, long before memory runs short. A few names of one string still load.
TEST_F(ScriptFile, TextNamedManyTimesOverIsRefused) {
    struct Case {
        const char* what;
        uint16_t levels, textBytes, listWords;
        // The number of bytes in the refusal message. It is the claim that no longer fit, not the
        // total the file would need.
        uint64_t refusedClaim; // 0: the script loads
    } cases[] = {
        {"every name one long string", 65535, 65534, 1, 65533},
        {"every level one long opcode list", 20000, 1, 32767, 65534},
        {"a few names of one string", 3, 100, 4, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = ScriptWriter::sharedText(c.levels, c.textBytes, c.listWords);
        Script s;
        LogCapture cap;
        int r = load(bytes, s);
        if (c.refusedClaim == 0) {
            EXPECT_EQ(r, 0) << c.what << "\n" << cap.text();
            ASSERT_EQ(s.levelCount(), c.levels) << c.what;
            // One of textBytes bytes is the terminator, so 100 bytes give 99 'x'. The last level's
            // key 3 shares that string with every other name.
            EXPECT_EQ(s.getKeyString(3, c.levels - 1U), std::string(c.textBytes - 1U, 'x'));
            continue;
        }
        EXPECT_EQ(r, 24) << c.what << "\n" << cap.text();
        // The text budget of a script, derived from its file size: four times its bytes plus
        // 65536.
        std::string limit = std::to_string(4 * bytes.size() + 65536);
        std::string line = "Script: The text of \"" + path + "\" would take " +
                           std::to_string(c.refusedClaim) + " bytes, past the ";
        EXPECT_TRUE(cap.contains(line, LOG_ERROR)) << c.what << "\n" << cap.text();
        EXPECT_TRUE(cap.contains(" bytes left of the " + limit + " bytes this script may hold!"))
            << c.what << "\n"
            << cap.text();
        EXPECT_EQ(s.levelCount(), 0U) << c.what;
    }
    // A peak below 1 GiB shows that the refusal came before the copies were made.
    EXPECT_LT(peakResidentBytes(), uint64_t(1) << 30);
}

// A script longer than inputLimits::scriptFileBytes is refused before anything
// is read, holes or not; one at the figure loads. Its text budget follows the
// bytes the file holds, not its length: holes buy no room for copies.
TEST_F(ScriptFile, FileSizeLimitAndTextBudgetOfTheBytesHeld) {
    const uint64_t limit = inputLimits::scriptFileBytes;
    const std::vector<uint8_t> good = twoLevels().bytes();
    const std::vector<uint8_t> hostile = ScriptWriter::sharedText(65535, 65534, 1);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        uint64_t length;
        bool sparse;
        int result;
    } cases[] = {
        {"written up to the figure", good, limit, false, 0},
        {"holes up to the figure", good, limit, true, 0},
        {"one byte past the figure", good, limit + 1, false, 25},
        {"holes far past the figure", good, uint64_t(1) << 30, true, 25},
        {"one string named all over, holes up to the figure", hostile, limit, true, 24},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        // Written cases are padded with zeros to the full length. Sparse cases stay short, and
        // truncate below extends them with a hole.
        if (!c.sparse)
            bytes.resize(c.length, 0);
        writeBytes(bytes);
        // truncate sets the length in both kinds of case. For padded cases the file already has
        // that length, so it does nothing.
        ASSERT_EQ(truncate(path.c_str(), off_t(c.length)), 0) << c.what;
        Script s;
        LogCapture cap;
        EXPECT_EQ(s.load(path), c.result) << c.what << "\n" << cap.text();
        EXPECT_EQ(s.levelCount(), c.result == 0 ? 2U : 0U) << c.what;
        bool tooLong = cap.containsExact("Script: \"" + path + "\" is " + std::to_string(c.length) +
                                         " bytes long, past the " + std::to_string(limit) +
                                         " bytes it may have!");
        // The "bytes long, past" message appears with result 25 and never with any other result.
        EXPECT_EQ(tooLong, c.result == 25) << c.what << "\n" << cap.text();
        if (c.result == 24) {
            const std::string budget = " bytes this script may hold!";
            size_t end = cap.text().find(budget);
            ASSERT_NE(end, std::string::npos) << cap.text();
            // The budget figure is the word before " bytes this script may hold!", found by
            // scanning back to the previous space.
            size_t begin = cap.text().rfind(' ', end - 1) + 1;
            uint64_t figure = std::stoull(cap.text().substr(begin, end - begin));
            // The bound follows the written bytes of hostile, not the file length set by truncate.
            // A budget built from the holes would be far larger than this.
            EXPECT_LE(figure, 4 * (hostile.size() + 65536) + 65536) << cap.text();
        }
    }
    EXPECT_LT(peakResidentBytes(), uint64_t(1) << 30);
}

// Several scripts read together may be so long in all: a file past what they
// have left is refused before anything of it is read (a broken one too).
TEST_F(ScriptFile, ScriptsReadTogetherShareTheirLength) {
    const std::vector<uint8_t> good = twoLevels().bytes();
    // The first 100 bytes of a good script, too short to load.
    const std::vector<uint8_t> broken(good.begin(), good.begin() + 100);
    struct Case {
        const std::vector<uint8_t>& bytes;
        uint64_t left; // of a budget of 10000 bytes
        int result;
    } cases[] = {
        {good, good.size(), 0},
        {good, good.size() - 1, 26},
        {broken, broken.size() - 1, 26},
        {broken, broken.size(), 2}, // read, and too short
    };
    for (const Case& c : cases) {
        writeBytes(c.bytes);
        MemoryBudget together(10000);
        // The shared budget starts at 10000. Claiming 10000 - left beforehand leaves exactly left
        // bytes for this load.
        ASSERT_TRUE(together.claim(10000 - c.left));
        Script s;
        LogCapture cap;
        EXPECT_EQ(s.load(path, &together), c.result) << c.left << "\n" << cap.text();
        bool refused =
            cap.containsExact("Script: \"" + path + "\" is " + std::to_string(c.bytes.size()) +
                              " bytes, past the " + std::to_string(c.left) +
                              " bytes left of the 10000 bytes the menu's scripts "
                              "may hold!");
        EXPECT_EQ(refused, c.result == 26) << cap.text();
        // Exactly one log line when the load fails, and none when it succeeds.
        EXPECT_EQ(cap.size(), 1u - (c.result == 0)) << cap.text();
        // What is left for the next: the whole file taken, or nothing.
        EXPECT_EQ(together.claim(c.left), c.result == 26) << c.left;
    }
}

TEST_F(ScriptFile, CutAtEveryByteIsRefused) {
    ScriptWriter w = twoLevels();
    // The XOR flag, a script tail, variant 864 and 80 PC strings are all used at once, so every
    // cut falls inside some package.
    w.flags = 0x100;
    w.cypherCode = 0xA6;
    w.scriptTail = {21, 22, 23};
    w.variant = 864;
    w.pcStrings.assign(80, "pc");
    const std::vector<uint8_t> good = w.bytes();
    Script whole;
    ASSERT_EQ(load(good, whole), 0);

    // Cut 0, an empty file, is included and must also count as a format error (above 1), not as an
    // unopenable file.
    for (size_t cut = 0; cut < good.size(); cut++) {
        Script s;
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        int r = load(part, s);
        EXPECT_GT(r, 1) << "cut at " << cut;
        EXPECT_EQ(s.levelCount(), 0U) << "cut at " << cut;
    }
}

TEST_F(ScriptFile, BytesAfterTheLastPackageAreIgnored) {
    ScriptWriter w = twoLevels();
    // Five bytes after the last package must not change what was read.
    w.trailer = {1, 2, 3, 4, 5};
    Script s;
    ASSERT_EQ(load(w, s), 0);
    EXPECT_EQ(s.getKeyString(3, 1), "K3");
}

TEST_F(ScriptFile, HandlersSurviveAFailedLoad) {
    Script s;
    int calls = 0;
    s.registerScriptHandler(Script::OP_END_SEQ, [&calls](bool, unsigned short) {
        calls++;
        return 0;
    });
    ScriptWriter bad = twoLevels();
    bad.blockSize = 1;
    // Block size 1 is refused. The handler registered before this load must still be in place
    // afterwards.
    EXPECT_NE(load(bad, s), 0);
    ScriptWriter w = ScriptWriter::withLevels({{"A", "a"}});
    w.scripts = {{9}, {9}};
    ASSERT_EQ(load(w, s), 0);
    EXPECT_EQ(s.runScript(1), 0);
    // List 1 is {9}, so the end handler runs once and the count is 1.
    EXPECT_EQ(calls, 1);
}

// Everything the getters give within the counts, and every opcode list as the
// interpreter walks it; reading must never throw.
std::vector<std::string> contents(Script& s) {
    std::vector<std::string> out{s.getDescription(), s.getLanguage()};
    // A member-function pointer lets one lambda dump any counted getter. Each entry is preceded by
    // a "name count" line, so a change in any count alters the output.
    auto list = [&out](const char* name, unsigned int n, std::string (Script::*get)(unsigned int),
                       Script& script) {
        out.push_back(std::string(name) + " " + std::to_string(n));
        for (unsigned int i = 0; i < n; i++)
            out.push_back((script.*get)(i));
    };
    list("levels", s.levelCount(), &Script::getLevelName, s);
    list("files", s.levelCount(), &Script::getLevelFilename, s);
    list("pictures", s.pictureCount(), &Script::getPictureFilename, s);
    list("cut-scenes", s.cutsceneCount(), &Script::getCutsceneFilename, s);
    list("titles", s.titleCount(), &Script::getTitleFilename, s);
    list("videos", s.videoCount(), &Script::getVideoFilename, s);
    list("game strings", s.gameStringCount(), &Script::getGameString, s);
    list("pc strings", s.pcStringCount(), &Script::getPCString, s);
    for (unsigned int j = 0; j < s.levelCount(); j++) {
        // Four puzzle and key items and two pickup items per level. The first two loops here match
        // the index limits of those getters.
        for (unsigned int i = 0; i < 4; i++)
            out.push_back(s.getPuzzleString(i, j) + " " + s.getKeyString(i, j));
        for (unsigned int i = 0; i < 2; i++)
            out.push_back(s.getPickupString(i, j));
    }
    Trace trace;
    trace.attach(s);
    // All numLevels + 1 lists, each with its result code followed by the calls it made, so a list
    // that stops early shows up.
    for (unsigned int level = 0; level <= s.levelCount(); level++) {
        out.push_back("list " + std::to_string(s.runScript(level)));
        for (auto& call : trace.calls)
            out.push_back(std::to_string(call.first) + " " + std::to_string(call.second));
        trace.calls.clear();
    }
    return out;
}

TEST_F(ScriptFile, EmptyAndRefusedScriptsReadAsEmpty) {
    Script never;
    std::vector<std::string> empty;
    ASSERT_NO_THROW(empty = contents(never));
    EXPECT_EQ(never.getPCString(0), "");
    EXPECT_EQ(never.runScript(0), 0);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes; // nothing: no file at all
    };
    ScriptWriter badBlock = twoLevels();
    badBlock.blockSize = 1;
    const std::vector<uint8_t> good = twoLevels().bytes();
    const Case cases[] = {
        {"missing file", {}},
        {"bad block size", badBlock.bytes()},
        {"cut before the end", std::vector<uint8_t>(good.begin(), good.end() - 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        // A good script is loaded first, so the refused load that follows has to empty what the
        // first one held.
        ASSERT_EQ(load(good, s), 0); // a refused file empties a loaded script too
        if (c.bytes.empty())
            EXPECT_EQ(s.load(dir + "/missing.DAT"), 1);
        else
            EXPECT_GT(load(c.bytes, s), 1);
        std::vector<std::string> now;
        ASSERT_NO_THROW(now = contents(s));
        // The refused script must read exactly like one that never loaded anything.
        EXPECT_EQ(now, empty);
    }
}

// A second load reads like a first one into a fresh script, whatever the
// script held before.
TEST_F(ScriptFile, SecondLoadStartsFromEmptyLists) {
    ScriptWriter second = ScriptWriter::withLevels({{"Caves", "data\\caves.tr2"}});
    second.gameStrings = {"PAUSED"};
    second.cutsceneFilenames = {"cuts\\cut1.tr2"};
    // Prefixing the PC strings keeps them apart from the defaults used by the first loads.
    for (auto& pc : second.pcStrings)
        pc = "second " + pc;
    Script fresh;
    ASSERT_EQ(load(second, fresh), 0);
    const std::vector<std::string> expected = contents(fresh);

    ScriptWriter eighty = twoLevels();
    eighty.variant = 864;
    eighty.pcStrings.assign(80, "pc");
    ScriptWriter withVideos = twoLevels();
    withVideos.fmvFilenames = {"fmv\\a.rpl", "fmv\\b.rpl"};
    struct Case {
        const char* what;
        ScriptWriter first;
    };
    // Each first script holds more of something than second: levels, PC strings or videos. A
    // reload that kept old entries would show them.
    const Case cases[] = {
        {"two levels", twoLevels()}, {"80 PC strings", eighty}, {"videos", withVideos}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script s;
        ASSERT_EQ(load(c.first, s), 0);
        ASSERT_EQ(load(second, s), 0);
        EXPECT_EQ(contents(s), expected);
    }
}

TEST(ScriptDeath, IndexPreconditionsAreAssertions) {
    Script s;
    // EXPECT_ASSERTION checks the text of the failed assertion against the given pattern.
    EXPECT_ASSERTION(s.getLevelName(0), "i < numLevels");
    EXPECT_ASSERTION(s.getPuzzleString(4, 0), "i < 4");
    EXPECT_ASSERTION(s.registerScriptHandler(Script::OP_UNKNOWN, nullptr), "op < OP_UNKNOWN");
    // The pattern is a regular expression, so its parentheses and plus are escaped. On an empty
    // script only level 0 passes the check, so level 1 fails it.
    EXPECT_ASSERTION(s.runScript(1), "level < \\(numLevels \\+ 1\\)");
}

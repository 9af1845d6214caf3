/*
 * Tests the string and path helpers and the lookups of the home and working directories. HomeGuard
 * saves HOME when it is built and restores or removes it when it is destroyed, so tests that
 * change HOME leave the process environment as they found it. userDatabaseHome returns the home
 * directory from the password database, or "/" when that entry is missing or not absolute. Tests
 * compare each function's fallback with it when HOME is absent or empty, or when the working
 * directory is gone.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "utils/filesystem.h"
#include "utils/strings.h"

namespace {

// Sets HOME for one test and puts the old value back afterwards.
class HomeGuard {
public:
    HomeGuard() {
        const char* home = std::getenv("HOME");
        // An unset HOME must be unset again afterwards rather than restored as an empty string,
        // because an empty HOME is a separate case that the tests check.
        hadHome = (home != nullptr);
        if (hadHome)
            oldHome = home;
    }
    ~HomeGuard() {
        if (hadHome)
            setenv("HOME", oldHome.c_str(), 1);
        else
            unsetenv("HOME");
    }

private:
    bool hadHome;
    std::string oldHome;
};

std::string userDatabaseHome() {
    struct passwd* entry = getpwuid(getuid());
    if ((entry != nullptr) && (entry->pw_dir != nullptr) && (entry->pw_dir[0] == '/'))
        return entry->pw_dir;
    return "/";
}

} // namespace

TEST(Strings, StringEndsWith) {
    // Comparison runs byte by byte from the end. Case folding touches only ASCII letters, so \xC9
    // and \xE9 stay different even when case is ignored. An empty ending matches every string.
    struct Case {
        const char* s;
        const char* ending;
        bool casesensitive;
        bool expected;
    } cases[] = {
        {"LEVEL.PHD", ".phd", false, true},
        {"LEVEL.PHD", ".phd", true, false},
        {"level.phd", ".phd", true, true},
        {".pc", "font.pc", false, false},
        {"", "", false, true},
        {"anything", "", true, true},
        {"", "x", false, false},
        {"TOMBPC.DAT", "tombpc.dat", false, true},
        {"a.tub", ".TUB", false, true},
        {"a.tub", ".TUB", true, false},
        // Bytes 0x80 and above are never folded.
        {"caf\xC9.pcx", "\xE9.pcx", false, false},
        {"caf\xC9.PCX", "\xC9.pcx", false, true},
        {"caf\xC9.PCX", "\xC9.PCX", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stringEndsWith(c.s, c.ending, c.casesensitive), c.expected)
            << "'" << c.s << "' ending '" << c.ending << "' casesensitive " << c.casesensitive;
    EXPECT_TRUE(stringEndsWith("FONT.TTF", ".ttf")); // insensitive by default
}

TEST(Strings, FindAndReplace) {
    // Replacement is one left-to-right pass that resumes after each match. An empty find leaves
    // the string unchanged, and an empty input stays empty.
    struct Case {
        const char* s;
        const char* find;
        const char* replace;
        const char* expected;
    } cases[] = {
        {"$(pakdir)/x/$(pakdir)", "$(pakdir)", "/data", "/data/x//data"},
        {"aXa", "a", "aa", "aaXaa"}, // the replacement holds find and is not searched again
        {"text", "", "zzz", "text"},
        {"font.pc.pc", ".pc", ".lps", "font.lps.lps"},
        {"aaa", "aa", "b", "ba"}, // left to right, no overlap
        {"abc", "abc", "", ""},
        {"", "a", "b", ""},
        {"Case", "case", "x", "Case"}, // exact case
    };
    for (const auto& c : cases)
        EXPECT_EQ(findAndReplace(c.s, c.find, c.replace), c.expected)
            << "'" << c.s << "' '" << c.find << "' -> '" << c.replace << "'";
}

TEST(Strings, PathElements) {
    // Slash and backslash both split elements. With no separator, both functions return the whole
    // string ("x"). A trailing separator gives an empty last element, and a leading one leaves an
    // empty remainder ("/x" gives "" and "x").
    struct Case {
        const char* s;
        const char* removed;
        const char* last;
    } cases[] = {
        {"a/b/c", "a/b", "c"},  {"a/b/", "a/b", ""},
        {"/x", "", "x"},        {"x", "x", "x"},
        {"", "", ""},           {"a\\b\\c", "a\\b", "c"},
        {"a/b\\c", "a/b", "c"}, {"a\\b/c", "a\\b", "c"},
        {"/", "", ""},          {"dir\\", "dir", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removeLastPathElement(c.s), c.removed) << "'" << c.s << "'";
        EXPECT_EQ(getLastPathElement(c.s), c.last) << "'" << c.s << "'";
    }
}

TEST(Strings, ConvertPathDelimiter) {
    // Each backslash becomes one slash: the C string a\\b\c/d gives a//b/c/d, because doubled
    // separators are not merged.
    EXPECT_EQ(convertPathDelimiter("a\\\\b\\c/d"), "a//b/c/d");
    EXPECT_EQ(convertPathDelimiter(""), "");
    EXPECT_EQ(convertPathDelimiter("plain"), "plain");
}

TEST(Strings, ExpandHomeDirectory) {
    HomeGuard guard;
    setenv("HOME", "/home/tester", 1);
    // Only a leading tilde is replaced, by HOME as it stands and with no user-name lookup, so "~x"
    // just appends x to the home path. A tilde anywhere else stays.
    struct Case {
        const char* s;
        const char* expected;
    } cases[] = {
        {"~", "/home/tester"},
        {"~/.Quillmoor", "/home/tester/.Quillmoor"},
        {"~x", "/home/testerx"},
        {"", ""},
        {"x~", "x~"},
        {"/abs/~/y", "/abs/~/y"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandHomeDirectory(c.s), c.expected) << "'" << c.s << "'";
}

TEST(Directories, HomeComesFromTheEnvironmentEachCall) {
    HomeGuard guard;
    // HOME is read again on each call, and its trailing slash is kept as given.
    setenv("HOME", "/first", 1);
    EXPECT_EQ(getHomeDirectory(), "/first");
    setenv("HOME", "/second/", 1);
    EXPECT_EQ(getHomeDirectory(), "/second/");
}

TEST(Directories, MissingOrEmptyHomeFallsBack) {
    HomeGuard guard;
    // With HOME unset or empty, both getHomeDirectory and tilde expansion fall back to the
    // password database entry.
    unsetenv("HOME");
    EXPECT_EQ(getHomeDirectory(), userDatabaseHome());
    EXPECT_EQ(expandHomeDirectory("~/x"), userDatabaseHome() + "/x");
    setenv("HOME", "", 1);
    EXPECT_EQ(getHomeDirectory(), userDatabaseHome());
}

TEST(Directories, WorkingDirectory) {
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof(buffer)), nullptr);
    EXPECT_EQ(getCurrentWorkingDirectory(), buffer);
}

TEST(Directories, RemovedWorkingDirectoryFallsBack) {
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof(old)), nullptr);
    // mkdtemp replaces the X's in place with a unique suffix, so name then holds the directory it
    // created.
    char name[] = "/tmp/quillmoor_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    ASSERT_EQ(chdir(name), 0);
    // On Linux, removing the current directory makes getcwd fail, which forces
    // getCurrentWorkingDirectory onto its fallback.
    ASSERT_EQ(rmdir(name), 0);
    std::string cwd = getCurrentWorkingDirectory();
    // The old directory is restored before the comparison, so a failed expectation does not leave
    // later tests in a removed directory.
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(cwd, userDatabaseHome());
}

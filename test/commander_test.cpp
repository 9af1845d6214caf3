/*
 * Tests the commander option parser through one command with a single config option, whose
 * callback records its argument and call count in two shared globals. The parse helper builds a
 * fresh command for every call (init, register the option, parse, free), so no state carries over
 * except those globals, which each table case resets first. Death tests check that help and
 * version exit with status 0 and that malformed lines exit with 1 and a matching message. A last
 * test checks the usage text.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander.h"

namespace {

// Together with configCalls this is the only state shared across parse calls, so each case must
// clear both before parsing.
std::string lastConfig;
int configCalls = 0;

void configCallback(command_t* self) {
    // A null argument is recorded as "(null)", which no expected value in the table uses, so a
    // missing argument fails instead of passing as "".
    lastConfig = (self->arg != nullptr) ? self->arg : "(null)";
    configCalls++;
}

// Parses `args` (program name first) with the program's own option set.
void parse(std::vector<std::string> args) {
    std::vector<char*> argv;
    // The pointers go into the strings of args, which is held by value and outlives command_parse.
    for (std::string& a : args)
        argv.push_back(&a[0]);
    // The trailing null mirrors a real argv; argc counts only the strings before it.
    argv.push_back(nullptr);

    command_t cmd;
    command_init(&cmd, "quillmoor", "Quillmoor-test");
    command_option(&cmd, "-c", "--config <file>", "select config file to use", configCallback);
    command_parse(&cmd, static_cast<int>(args.size()), argv.data());
    command_free(&cmd);
}

} // namespace

TEST(Commander, ConfigOptionFormsPassTheirArgument) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
        int calls;
    };
    // Each case gives the arguments, the last argument seen and the callback count; "-c x.ini -c
    // y.ini" calls twice and keeps "y.ini".
    const Case cases[] = {
        {{"quillmoor"}, "", 0},
        {{"quillmoor", "-c", "a.ini"}, "a.ini", 1},
        {{"quillmoor", "--config", "b.ini"}, "b.ini", 1},
        {{"quillmoor", "--config=c.ini"}, "c.ini", 1},
        {{"quillmoor", "-c", ""}, "", 1},
        {{"quillmoor", "-c", "x.ini", "-c", "y.ini"}, "y.ini", 2},
        {{"quillmoor", "--", "-c"}, "", 0}, // options end at "--"
    };
    for (const Case& c : cases) {
        lastConfig.clear();
        configCalls = 0;
        parse(c.args);
        std::string line;
        for (const std::string& a : c.args)
            line += a + " ";
        EXPECT_EQ(c.expected, lastConfig) << line;
        EXPECT_EQ(c.calls, configCalls) << line;
    }
}

TEST(CommanderDeathTest, HelpAndVersionPrintAndExitWithZero) {
    // EXPECT_EXIT runs parse in a child process, so its exit does not end the test binary; the
    // empty pattern accepts any output.
    EXPECT_EXIT(parse({"quillmoor", "-V"}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(parse({"quillmoor", "--version"}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(parse({"quillmoor", "-h"}), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(parse({"quillmoor", "--help"}), testing::ExitedWithCode(0), "");
    // Help wins over a later malformed option: it ends parsing at once.
    EXPECT_EXIT(parse({"quillmoor", "-h", "--bogus"}), testing::ExitedWithCode(0), "");
}

TEST(CommanderDeathTest, MalformedCommandLinesExitWithOne) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"quillmoor", "-x"}, "unknown option \"-x\""},
        {{"quillmoor", "--bogus"}, "unknown option \"--bogus\""},
        {{"quillmoor", "-c"}, "requires an argument"},
        {{"quillmoor", "--config"}, "requires an argument"},
        {{"quillmoor", "-c", "-V"}, "requires an argument"},
        {{"quillmoor", "--version=1"}, "takes no argument"},
    };
    for (const auto& c : cases)
        EXPECT_EXIT(parse(c.first), testing::ExitedWithCode(1), c.second) << c.first.back();
}

TEST(Commander, UsageListsEveryOptionWithItsDescription) {
    command_t cmd;
    command_init(&cmd, "quillmoor", "v");
    command_option(&cmd, "-c", "--config <file>", "select config file to use", configCallback);
    // The text is copied into a std::string before command_free, so the searches below do not read
    // the freed command.
    std::string usage = command_usage(&cmd);
    command_free(&cmd);

    EXPECT_NE(std::string::npos, usage.find("quillmoor [options]")) << usage;
    for (const char* line :
         {"-V, --version", "output program version", "-h, --help", "output help information",
          "-c, --config <file>", "select config file to use"})
        EXPECT_NE(std::string::npos, usage.find(line)) << line << "\n" << usage;
}

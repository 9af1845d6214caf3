#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <imgui.h>

#include "global/global.h"

// What the C library's assert calls; declared by <assert.h> only without NDEBUG.
extern "C" void __assert_fail(const char* assertion, const char* file, unsigned int line,
                              const char* function) noexcept __attribute__((noreturn));

// Included again after our header, as library headers do: this puts the C
// library's assert back, which must still report through our routine.
#include <cassert>

namespace {

struct Outcome {
    std::vector<std::string> lines; // standard output of the child, split at '\n'
    bool aborted = false;
};

// Runs f in a child process and collects what it printed on standard output.
Outcome runChild(const std::function<void()>& f) {
    Outcome outcome;
    int fds[2];
    if (pipe(fds) != 0)
        return outcome;
    fflush(stdout);
    std::cout.flush();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        f();
        std::cout.flush();
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof(buffer))) > 0)
        text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    outcome.aborted = WIFSIGNALED(status) && (WTERMSIG(status) == SIGABRT);

    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        outcome.lines.push_back(line);
    return outcome;
}

std::string here(int line) {
    return std::string("in ") + __FILE__ + ":" + std::to_string(line);
}

enum class Scoped : unsigned char { First = 3, Second = 65 };

// Kept out of line so each level is a frame of its own.
__attribute__((noinline)) int recurse(int depth) {
    if (depth == 0) {
        assertTrue(depth != 0);
        return 0;
    }
    volatile int keep = recurse(depth - 1);
    return keep + 1;
}

} // namespace

TEST(Assertions, PassingAssertionsDoNothing) {
    int evaluations = 0;
    assertTrue(++evaluations == 1);
    assertEqual(++evaluations, 2);
    assertLessThan(++evaluations, 4);
    assertLessThanEqual(++evaluations, 4);
    assertGreaterThan(++evaluations, 4);
    assertGreaterThanEqual(++evaluations, 6);
    assert(++evaluations == 7);
#ifdef NDEBUG
    EXPECT_EQ(evaluations, 6); // the C library's assert is off in release builds
#else
    EXPECT_EQ(evaluations, 7); // every operand evaluated exactly once
#endif
}

TEST(Assertions, OperandsAreEvaluatedLeftToRight) {
    std::string order;
    auto first = [&] { return order += "1", 1; };
    auto second = [&] { return order += "2", 1; };
    assertEqual(first(), second());
    assertLessThanEqual(first(), second());
    EXPECT_EQ(order, "1212");
}

TEST(Assertions, PlainReportHasFiveLinesBeforeTheFrames) {
    const int line = __LINE__ + 3; // the line of the assertion below
    Outcome out = runChild([] {
        int value = 0;
        assertTrue(value == 1);
    });
    EXPECT_TRUE(out.aborted);
    ASSERT_GE(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[0], "");
    EXPECT_EQ(out.lines[1], "assertion failed:");
    EXPECT_EQ(out.lines[2], "\tvalue == 1");
    EXPECT_EQ(out.lines[3], here(line));
    EXPECT_EQ(out.lines[4], "");
    EXPECT_FALSE(out.lines[5].empty()); // first frame
}

TEST(Assertions, ComparisonReportsTheRelationThatHeld) {
    struct Case {
        std::function<void()> fail;
        const char* expression;
        const char* values;
    } cases[] = {
        {[] { assertEqual(2, 3); }, "\t2 == 3", "\t(2 != 3)"},
        {[] { assertLessThan(5, 5); }, "\t5 < 5", "\t(5 >= 5)"},
        {[] { assertLessThanEqual(6, 5); }, "\t6 <= 5", "\t(6 > 5)"},
        {[] { assertGreaterThan(5, 5); }, "\t5 > 5", "\t(5 <= 5)"},
        {[] { assertGreaterThanEqual(-4, 5); }, "\t-4 >= 5", "\t(-4 < 5)"},
        // Mixed signs follow the usual conversions; values print in their own type.
        {[] { assertLessThan(-1, sizeof(int)); }, "\t-1 < sizeof(int)", "\t(-1 >= 4)"},
        {[] { assertEqual(true, false); }, "\ttrue == false", "\t(1 != 0)"},
        {[] { assertEqual(ActionWalk, ActionEventCount); }, "\tActionWalk == ActionEventCount",
         "\t(11 != 12)"},
        {[] { assertEqual(Scoped::First, Scoped::Second); }, "\tScoped::First == Scoped::Second",
         "\t(3 != 65)"},
    };
    for (const auto& c : cases) {
        Outcome out = runChild(c.fail);
        EXPECT_TRUE(out.aborted) << c.expression;
        ASSERT_GE(out.lines.size(), 7u) << c.expression;
        EXPECT_EQ(out.lines[0], "");
        EXPECT_EQ(out.lines[1], "assertion failed:");
        EXPECT_EQ(out.lines[2], c.expression);
        EXPECT_EQ(out.lines[3], c.values);
        EXPECT_EQ(out.lines[4].rfind(std::string("in ") + __FILE__ + ":", 0), 0u);
        EXPECT_EQ(out.lines[5], "");
    }
}

TEST(Assertions, TextPointersPrintAsTexts) {
    Outcome out = runChild([] {
        char text[] = "abc";
        char* a = text;
        char* b = nullptr;
        assertEqual(a, b);
    });
    EXPECT_TRUE(out.aborted);
    ASSERT_GE(out.lines.size(), 4u);
    EXPECT_EQ(out.lines[3], "\t(abc != )");
}

TEST(Assertions, StandardAssertReportsTheSameWay) {
    // The C library's assert where it is compiled in (prebuilt libraries, or
    // headers after ours in builds without NDEBUG) ends in __assert_fail.
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string expression;
        std::string position; // what the source position line starts with
    } cases[] = {
        {"__assert_fail", [] { __assert_fail("count == 4", __FILE__, 12, __func__); },
         "\tcount == 4", here(12)},
#ifndef NDEBUG
        {"C assert",
         [] {
             int count = 3;
             assert(count == 4);
         },
         "\tcount == 4", std::string("in ") + __FILE__ + ":"},
#endif
        {"GUI library",
         [] {
             // An internal check of the prebuilt GUI library: End() with no window open.
             ImGui::CreateContext();
             ImGui::End();
         },
         "\tg.CurrentWindowStack.Size > 0", "in "},
    };
    for (const auto& c : cases) {
        Outcome out = runChild(c.fail);
        EXPECT_TRUE(out.aborted) << c.name;
        ASSERT_GE(out.lines.size(), 6u) << c.name;
        EXPECT_EQ(out.lines[1], "assertion failed:") << c.name;
        EXPECT_EQ(out.lines[2], c.expression) << c.name;
        EXPECT_EQ(out.lines[3].rfind(c.position, 0), 0u) << c.name << ": " << out.lines[3];
        EXPECT_EQ(out.lines[4], "") << c.name;
        EXPECT_FALSE(out.lines[5].empty()) << c.name; // first frame of the call stack
    }
}

TEST(Assertions, AtMost128FramesArePrinted) {
    Outcome out = runChild([] { recurse(200); });
    EXPECT_TRUE(out.aborted);
    ASSERT_GE(out.lines.size(), 5u);
    EXPECT_EQ(out.lines.size(), 5u + 128u);
}

#ifndef QUILLMOOR_GLOBAL_ASSERTIONS_H
#define QUILLMOOR_GLOBAL_ASSERTIONS_H

// Assertions guard programming contracts only. A failure prints a report with
// the condition, the values of a comparison, the source position and the call
// stack on standard output, then aborts. Data read from files must never reach
// an assertion: check it and fail the load instead.

#include <cassert>
#include <cstdlib>
#include <execinfo.h>
#include <iostream>
#include <type_traits>

namespace assertions_detail {
// Values print as the standard stream prints them; enumerations (scoped ones
// too) as their number, never as a character.
template <typename T> inline void printValue(std::ostream& out, const T& v) {
    if constexpr (std::is_enum<T>::value)
        out << +static_cast<typename std::underlying_type<T>::type>(v);
    else
        out << v;
}
inline void printValue(std::ostream& out, char* v) {
    if (v != nullptr)
        out << v;
}
inline void printValue(std::ostream& out, const char* v) {
    if (v != nullptr)
        out << v;
}
} // namespace assertions_detail

template <typename A, typename B>
[[noreturn]] void assertEqualImplementation(const char* exp, A a, B b, const char* file, int line,
                                            const char* op) {
    void* frames[128];
    int count = backtrace(frames, 128);
    char** symbols = backtrace_symbols(frames, count);

    std::cout << std::endl << "assertion failed:" << std::endl;
    std::cout << "\t" << exp << std::endl;
    if (op != nullptr) {
        std::cout << "\t(";
        assertions_detail::printValue(std::cout, a);
        std::cout << " " << op << " ";
        assertions_detail::printValue(std::cout, b);
        std::cout << ")" << std::endl;
    }
    std::cout << "in " << file << ":" << line << std::endl << std::endl;
    if (symbols != nullptr) {
        for (int i = 0; i < count; i++)
            std::cout << symbols[i] << std::endl;
        free(symbols);
    }
    std::cout.flush();
    abort();
}

// Each operand is evaluated once, left to right (a braced list fixes the order,
// function arguments would not), and tested in its own type; the usual
// arithmetic conversions apply to mixed signed/unsigned comparisons, by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
namespace assertions_detail {
template <typename A>
inline void checkTrue(const A& a, const char* exp, const char* file, int line) {
    if (!a)
        assertEqualImplementation(exp, a, true, file, line, nullptr);
}
template <typename A, typename B> struct Operands {
    const A& a;
    const B& b;
};
template <typename A, typename B> Operands(const A&, const B&) -> Operands<A, B>;
#define QUILLMOOR_ASSERT_RELATION(name, test, held)                                                \
    template <typename A, typename B>                                                              \
    inline void name(const Operands<A, B>& o, const char* exp, const char* file, int line) {       \
        if (!(o.a test o.b))                                                                       \
            assertEqualImplementation(exp, o.a, o.b, file, line, held);                            \
    }
QUILLMOOR_ASSERT_RELATION(checkEqual, ==, "!=")
QUILLMOOR_ASSERT_RELATION(checkLessThan, <, ">=")
QUILLMOOR_ASSERT_RELATION(checkLessThanEqual, <=, ">")
QUILLMOOR_ASSERT_RELATION(checkGreaterThan, >, "<=")
QUILLMOOR_ASSERT_RELATION(checkGreaterThanEqual, >=, "<")
#undef QUILLMOOR_ASSERT_RELATION
} // namespace assertions_detail
#pragma GCC diagnostic pop

#define QUILLMOOR_ASSERT_COMPARE(check, x, y, text)                                                \
    assertions_detail::check(assertions_detail::Operands{(x), (y)}, text, __FILE__, __LINE__)
#define assertTrue(x) assertions_detail::checkTrue((x), #x, __FILE__, __LINE__)
#define assertEqual(x, y) QUILLMOOR_ASSERT_COMPARE(checkEqual, x, y, #x " == " #y)
#define assertLessThan(x, y) QUILLMOOR_ASSERT_COMPARE(checkLessThan, x, y, #x " < " #y)
#define assertLessThanEqual(x, y) QUILLMOOR_ASSERT_COMPARE(checkLessThanEqual, x, y, #x " <= " #y)
#define assertGreaterThan(x, y) QUILLMOOR_ASSERT_COMPARE(checkGreaterThan, x, y, #x " > " #y)
#define assertGreaterThanEqual(x, y)                                                               \
    QUILLMOOR_ASSERT_COMPARE(checkGreaterThanEqual, x, y, #x " >= " #y)

// Route the standard assert (and with it glm's) through the same report. A
// header that includes <cassert> again restores the C library's macro; its
// failures still arrive here, through __assert_fail (src/utils/assert_fail.cpp).
#undef assert
#define assert(x) assertTrue(x)

#endif

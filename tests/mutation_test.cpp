// Seeded random edits of valid inputs: stackpoly never crashes or hangs on them, writes one line
// of error for the first fault, and before it the programs of exactly the cases the test's own
// reading of the edited input finds whole, each right at its points.
#include "support.hpp"

#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// True for one line "stackpoly: line N: expected ..., found ...".
bool is_error_line(const std::string &err) {
    const std::string head = "stackpoly: line ";
    std::size_t digits_end = err.find_first_not_of("0123456789", head.size());
    return err.compare(0, head.size(), head) == 0 && digits_end > head.size() &&
           err.compare(digits_end, 11, ": expected ") == 0 &&
           err.find(", found ") != std::string::npos && err.find('\n') == err.size() - 1;
}

// The cases of an input, read here from the format's rules alone, up to the first word that
// breaks them or the terminating 0: each count, x and y an optional sign and digits, the count
// 1 to 5, each x 0 to 10 and new in its case, each y a signed 32-bit integer.
std::vector<Points> whole_cases(const std::string &input) {
    std::vector<std::string> words;
    std::string word;
    for (char c : input + " ") {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    // An optional sign and one or more digits.
    auto number = [](const std::string &w) {
        const std::size_t digits = w[0] == '+' || w[0] == '-';
        return w.size() > digits && w.find_first_not_of("0123456789", digits) == std::string::npos;
    };
    std::size_t at = 0;
    // The next word as a number within [low, high], or false.
    auto next = [&](long long low, long long high, long long &value) {
        if (at == words.size() || !number(words[at])) return false;
        const std::string digits = words[at].substr(words[at][0] == '+' || words[at][0] == '-');
        const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size());
        if (digits.size() - first > 12) return false; // beyond every bound here
        value = std::stoll(words[at++]);
        return value >= low && value <= high;
    };
    std::vector<Points> cases;
    for (long long n; next(0, 5, n) && n > 0;) {
        Points points;
        for (long long i = 0, x, y; i < n; ++i) {
            if (!next(0, 10, x)) return cases;
            for (const auto &p : points)
                if (p.first == x) return cases;
            if (!next(INT32_MIN, INT32_MAX, y)) return cases;
            points.push_back({static_cast<int>(x), y});
        }
        cases.push_back(points);
    }
    return cases;
}

// Seeded random byte edits of valid inputs never crash or hang stackpoly, and never leave
// a partial program on standard output.
TEST(Mutation, EditedInputsEndCleanly) {
    const std::string bytes = {'0', '1', '5', '9', '-', '+', ' ', '\n', '\r', '\t', 'x', '.', '\0'};
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
        std::vector<Points> cases;
        for (int i = 0; i < 4; ++i) cases.push_back(random_case(rng));
        std::string input = format_input(cases);
        edit_randomly(input, rng, bytes);
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunResult r = run_stackpoly(input);
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.signal, 0);
        ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
        EXPECT_EQ(r.exit_code == 0, r.err.empty()) << r.err;
        if (!r.err.empty()) {
            EXPECT_TRUE(is_error_line(r.err)) << r.err;
        }
        // The programs of the whole cases, read from the edited input, not from the programs.
        std::string rest;
        const auto programs = split_programs(r.out, &rest);
        const std::vector<Points> cases_read = whole_cases(input);
        ASSERT_EQ(programs.size(), cases_read.size()) << input;
        for (std::size_t k = 0; k < programs.size(); ++k)
            expect_interpolates(programs[k], complete(cases_read[k]));
        EXPECT_EQ(rest, "");
    }
}

} // namespace

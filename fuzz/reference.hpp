// A plain reader of cases, written from the rules in the README alone, against which the fuzz
// targets hold stackpoly's reader and stackvm --check's reader of cases: it reads the whole text
// at once, word by word, with no chunks, sentinels or short paths.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A case completed to five points: the given ones, then the smallest free x with y = 0.
struct Points {
    std::array<std::int64_t, 5> x;
    std::array<std::int64_t, 5> y;
};

// What a text of cases holds: the cases before the end or the first fault, and the fault:
// its line and what the message says after "line N: ".
struct Reading {
    std::vector<Points> cases;
    bool ok = true;
    std::uint64_t line = 0;
    std::string what;
};

Reading read_cases(const std::string &text);

// The value at x of the polynomial through the five points, truncated toward zero, computed in
// fractions of 128-bit integers: for |x| up to 1000 nothing overflows.
std::int64_t truncated_value(const Points &points, std::int64_t x);

} // namespace fuzz

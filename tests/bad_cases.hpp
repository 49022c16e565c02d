// The table of inputs that break the format of cases, shared by the tests of both readers of
// cases, stackpoly's and stackvm --check's, so that their rules and their words are held equal
// row by row.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct BadInput {
    const char *name;
    std::string input;
    std::string kept; // the complete cases before the fault, whose programs are written
    std::uint64_t line;
    std::string what; // the message after "line N: " (program) or "FILE:N: " (machine)
};

inline void PrintTo(const BadInput &row, std::ostream *os) {
    *os << row.name;
}

// Every row: each reader must read the kept cases and then stop at `line` with `what`.
const std::vector<BadInput> &bad_inputs();

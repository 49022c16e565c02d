// What a check of programs against their cases counts: the checker keeps it, and the report's
// last line prints it.  It stands apart from both so that neither needs the other.
#pragma once

#include <cstdint>

namespace check {

// What a check found, counted for the summary line.
struct Tally {
    std::uint64_t programs = 0;      // programs read
    std::uint64_t wrong = 0;         // programs paired with a case and wrong, or faulty text
    std::uint64_t wrong_at_x = 0;    // of those, right at their case's points, wrong at an X
    std::uint64_t lone_cases = 0;    // cases without a program
    std::uint64_t lone_programs = 0; // programs without a case

    bool all_right() const { return wrong == 0 && lone_cases == 0 && lone_programs == 0; }
};

} // namespace check

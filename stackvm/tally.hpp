// What a check of programs against their cases counts: the checker keeps it, and the report's
// last line prints it.  It stands apart from both so that neither needs the other.
#pragma once

#include <cstdint>

namespace check {

// The runs of lone programs or of lone cases where the streams slipped apart.
struct Runs {
    std::uint64_t count = 0; // runs
    std::uint64_t after = 0; // the program before the first run; 0: it is before program 1
};

// What the summary says of a check in which no program fits its case: nothing, that the
// programs fit no case near them, or that they overflow the word.
enum class Hint { NONE, NOTHING_FITS, OVERFLOW };

// What a check found, counted for the summary line.
struct Tally {
    std::uint64_t programs = 0;      // programs read
    std::uint64_t wrong = 0;         // programs paired with a case and wrong, or faulty text
    std::uint64_t wrong_at_x = 0;    // of those, right at their case's points, wrong at an X
    std::uint64_t default_at_x = 0;  // of those, laid out as stackpoly's default form
    std::uint64_t swaps = 0;         // of those, pairs that fit each other's cases
    std::uint64_t lone_cases = 0;    // cases without a program
    std::uint64_t lone_programs = 0; // programs without a case
    Runs case_runs, program_runs;    // where they slipped apart, lone cases or programs
    bool cases_left = false;         // cases without a program after the last program
    bool programs_left = false;      // programs without a case after the last case
    Hint hint = Hint::NONE;

    bool all_right() const { return wrong == 0 && lone_cases == 0 && lone_programs == 0; }
};

} // namespace check

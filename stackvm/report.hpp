// The text stackvm writes, all of it formatted here: the line of results of each
// program, the lines of a trace, the messages of faulty programs, and the report of --check.
#pragma once

#include "machine.hpp"
#include "tally.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace report {

// ---- Results ----

// The most bytes the line of results of a program run at n x takes: each result in 20 digits
// and a sign at most, its separator, and the statistics.
constexpr std::size_t results_size(std::size_t n) {
    return 21 * n + 2 * 21 + 4;
}

// Writes at o the line of results of a program run at n x, where there is room for
// results_size(n) bytes: each x's result, separated by single spaces, or '?' where the run
// faulted; with `stats`, " |" and the program's command lines and the most values its stack
// held; and a newline.  Returns the end.
char *results(char *o, const machine::Outcome &outcome, const machine::Program *stats);

// Writes at o the line of a program whose text is at fault, run at n x: '?' for each, and for
// its statistics with `stats`.  Returns the end.
char *unknown_results(char *o, std::size_t n, bool stats);

// ---- Traces ----

// The line that heads the trace of program `count` at x.
std::string trace_head(std::uint64_t count, std::int64_t x);

// The width of the line field in the trace of `program`: 7 columns, or more for a program
// whose lines run past 9,999,999, so that all of its trace lines line up.
int trace_line_width(const machine::Program &program);

// Appends one trace line to `out`: the input line, right-aligned in `line_width` columns, the
// command and the stack after it, bottom to top, in fixed columns so that the stacks of a
// program's lines line up.
void trace_step(std::string &out, std::uint64_t line, int line_width, const machine::Instr &instr,
                const std::int64_t *stack, std::size_t depth);

// ---- Faults ----

// "program K, line N: " and the reason of a fault of program `count`, with `where` (such as
// "at x = 7: ") before the reason.
std::string fault(std::uint64_t count, const machine::Fault &fault, const std::string &where = "");

// "at x = X: ", where a fault of a run happened.
std::string at_x(std::int64_t x);

// ---- Checking ----

// A program paired with a case that is wrong at x: it faulted there for `reason`, or it gave
// `got` where the case has `want`.
std::string faulted_at(std::uint64_t program, std::int64_t x, const std::string &reason);
std::string wrong_at(std::uint64_t program, std::int64_t x, std::int64_t got, std::int64_t want);

// Slips between the programs and the cases: a case or a program without its pair.
std::string lone_case(std::uint64_t number);
std::string lone_program(std::uint64_t number);

// The cases first..last left after the last program, or the programs left after the last case.
std::string cases_left(std::uint64_t first, std::uint64_t last);
std::string programs_left(std::uint64_t first, std::uint64_t last);

// The line that ends a report in which anything was wrong, such as
// "3 of 100000 programs wrong; 1 case without a program".
std::string summary(const check::Tally &tally);

} // namespace report

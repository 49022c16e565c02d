// The text stackvm writes, all of it formatted here: the line of results of each
// program, the lines of a trace, the messages of faulty programs, and the report of --check.
#pragma once

#include "machine.hpp"
#include "polynomial.hpp"
#include "tally.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace report {

// ---- Results ----

// The most bytes the line of results of a program run at n x takes: each result in 20 digits
// and a sign at most, its separator, and the statistics; results() may write seven bytes past
// a result, which the statistics' room holds after the last.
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

// Appends one step of the trace of program `count` at x as a line of JSON (--trace --json):
// the input line, the command, what it popped and what it pushed (bottom to top, from its
// stack effect in the table of commands and the stacks `before` and `after` it), and the
// stack after it.  Values are decimal strings, which no reader rounds.
void trace_json_step(std::string &out, std::uint64_t count, std::int64_t x, std::uint64_t line,
                     const machine::Instr &instr, const std::int64_t *before,
                     std::size_t before_depth, const std::int64_t *after, std::size_t depth);

// The line of JSON that ends the trace of program `count` where it faults: at *x for a fault
// of its run, or before any run (x null) for a fault of its text.
std::string trace_json_fault(std::uint64_t count, const std::int64_t *x,
                             const machine::Fault &fault);

// ---- Faults ----

// "program K, line N: " and the reason of a fault of program `count`, with `where` (such as
// "at x = 7: ") before the reason.
std::string fault(std::uint64_t count, const machine::Fault &fault, const std::string &where = "");

// "at x = X: ", where a fault of a run happened.
std::string at_x(std::int64_t x);

// The hint that follows the fault of program `count` when it is an unknown command at
// `first_line`, the program's first command line, and that line is a number or a line of
// numbers: program 1 so begun is most likely the start of a file of cases, given where
// programs are read.  Empty for any other fault.
std::string cases_hint(std::uint64_t count, const machine::Fault &fault, std::uint64_t first_line);

// ---- Checking ----

// A point of a case, or an X beside them, where a program is wrong: it faulted there (`fault`
// has a line) or it gave `got` where the case has want / over: at a point its y (over is 1),
// at an X the exact value of its polynomial, which the program must give truncated toward zero.
// At a point, `cause` is the first division that left a remainder there, if one did: the
// likely cause of a wrong value, and a fault of its own in a program that must divide exactly.
struct Miss {
    std::int64_t x;
    std::int64_t got;
    polynomial::Wide want;
    const machine::Fault *fault;
    std::int64_t over = 1;
    const machine::Fault *cause = nullptr;
};

// The most x a finding names; it counts the others.
inline constexpr std::size_t NAMED_X = 5;

// A program paired with a case and wrong at `missed` (its points, then the X, each in
// increasing order), in one line: "program K: x = 1: got 40, want 5; x = 2: fault; x = 3: got
// 7 as wanted, but not by exact division", up to NAMED_X of them, then "… and N more x"; then
// the line of each fault and remainder among them, once each, with the first x it met there:
// "line 27: at x = 2: 7 DIV 0 is a division by zero".  An exact value that is not whole is
// named after the one wanted, in lowest terms: "x = 5: got 10, want 4 (the polynomial is 94/21
// there)".
std::string wrong_program(std::uint64_t program, const std::vector<Miss> &missed);

// A program whose text stops at an empty line: its END was lost before it.
std::string end_missing(std::uint64_t program, std::uint64_t line);

// Programs `first` and `first + 1` each fit the other's case.
std::string swapped(std::uint64_t first);

// Slips between the programs and the cases: cases or programs first..last without their pair.
std::string lone_cases(std::uint64_t first, std::uint64_t last);
std::string lone_programs(std::uint64_t first, std::uint64_t last);

// The cases first..last left after the last program, or the programs left after the last case.
std::string cases_left(std::uint64_t first, std::uint64_t last);
std::string programs_left(std::uint64_t first, std::uint64_t last);

// The count of findings past the limit, not written.
std::string not_shown(std::uint64_t hidden);

// The line that ends a report in which anything was wrong, such as "809 of 1000 programs
// wrong in place, no slip" or "0 of 997 programs wrong in place; 3 cases without a program after
// program 41": the wrong programs; the swaps; the lone cases and programs and where they stand;
// when programs right at their points were wrong at an X, how many, with what stackpoly's
// forms promise there for those in its default form; and the hint of the tally, what it may
// mean for programs checked against the file of cases `cases_name`, in words of `bits` bits.
std::string summary(const check::Tally &tally, const std::string &cases_name, int bits);

} // namespace report

// Checking a stream of programs against the cases they were made from, for `stackvm --check`:
// the K-th program goes with the K-th case, runs at the case's five points, and must give each
// point's y; with X given, it runs at them too and must give there the exact value of the
// case's polynomial truncated toward zero.  A program wrong for the case at its place is
// written as wrong there.  Where a program is wrong for the case at its place, the planner in
// plan.hpp says how the streams pair up from there, as the least-cost alignment of the two: a
// slip (programs or cases lost or added), a swap, or the program wrong in place.  Which program
// pairs with which case is judged at the points alone.
#pragma once

#include "cases.hpp"
#include "index.hpp"
#include "layout.hpp"
#include "machine.hpp"
#include "plan.hpp"
#include "report.hpp"
#include "tally.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace check {

class Checker {
  public:
    // Takes each line of the report, without its newline.
    using Writer = std::function<void(const std::string &line)>;

    // `limit`: the findings written, 0 for all.  `exact`: whether every program's divisions at
    // its points must be exact (--exact, --no-exact); by default those of programs laid out as
    // stackpoly's default and Horner forms, which promise it, and any other program is held to
    // its values alone.  `programs` runs under exact rules, whatever `exact` says: the checker
    // knows so where a division left a remainder, the likely cause of a wrong value.
    Checker(machine::Machine &programs, cases::Reader &cases, Writer write, std::uint64_t limit,
            std::optional<bool> exact = std::nullopt);

    // Checks each program at `xs` too, each X once (|X| up to polynomial::LARGEST_X), beside the
    // points of its case (an X that is one of them is that point): there a division may leave a
    // remainder, and a fault is no finding where the exact value does not fit the word.
    // `again` runs a program read ahead once more, from a copy of its text, at the X of the case
    // it is paired with.
    void also_at(const std::vector<std::int64_t> &xs, machine::Machine &again);

    // Checks every program, writing a line for each finding: a wrong program, a fault of a
    // program's text, a run of programs or cases left without their pair, two programs that fit
    // each other's cases; up to the limit, then one line that counts those not written.  The
    // tally tells the summary what kind of damage was seen.  Throws cases::BadCase for cases
    // that break the format, after the lines of everything before it.
    Tally run();

  private:
    // A division that left a remainder: its line (0: none) and its operands.
    struct Inexact {
        std::uint64_t line = 0;
        std::int64_t a = 0, b = 0;
    };
    // A program read, and what it gives at the x where it ran: at the five x of its case, or
    // at every x a case can have once it looked out of place.
    struct Seen {
        std::uint64_t number = 0;
        bool faulty = false;          // its text is at fault: see `fault`
        machine::Fault fault;         // the fault of its text
        std::uint64_t first_line = 0; // the input line of its first command
        layout::Layout layout = layout::Layout::OTHER;
        bool held = true; // its divisions at the points must be exact
        // With X beyond 0..10, what it gave there, in the order of ahead_ past the eleven: its
        // results and its faults by their place; or, where its text takes less room, the text,
        // run at them again.  All empty: not kept.
        std::vector<std::int64_t> far;
        std::vector<std::pair<std::uint32_t, machine::Fault>> far_faults;
        std::string text;
        std::uint16_t known = 0;             // bit x: its result at x is known
        std::array<std::int64_t, 11> result; // result[x]: its result at x, unless it faulted there
        std::array<machine::Fault, 11> at;   // at[x]: the first fault of its run at x
        std::array<Inexact, 11> inexact;     // inexact[x]: the first remainder of its run at x
    };
    // A case read, numbered from 1.
    struct Given {
        std::uint64_t number = 0;
        cases::Case points;
    };
    class Ahead;
    // A program or case by its number, with a set of x.
    struct Numbered {
        std::uint64_t number;
        unsigned set;
    };

    static bool knows(const Seen &seen, const cases::Case &points);
    static bool right(const Seen &seen, const cases::Case &points);
    static int misses(const Seen &seen, const cases::Case &points);
    static bool usable(const Seen &seen, std::size_t x);
    static bool gives(const Seen &seen, std::int64_t x, std::int64_t y);
    static unsigned zeros(const Seen &seen);
    bool fast_step();
    bool read_case(Given &given);
    bool read_program(Seen &seen);
    void note_run(Seen &seen, const std::int64_t *xs, std::size_t n);
    void fill(std::size_t size);
    void index_case(const Given &given);
    void add_keys(const Given &given);
    void drop_reported();
    void realign();
    void note_runs(Runs &runs);
    layout::Layout last_layout(std::optional<layout::Layout> &known) const;
    bool held(layout::Layout shape) const;
    void lay_out(Seen &seen, std::optional<layout::Layout> &known);
    void note_pair(const cases::Case &points, bool fits);
    bool shown();
    void finding(const std::string &line);
    void report_pair(const Seen &seen, const Given &given);
    std::size_t beside(const cases::Case &points, std::int64_t *out) const;
    bool right_at_points(const cases::Case &points, std::optional<layout::Layout> &shape);
    void miss_beside(const cases::Case &points, const machine::Outcome &outcome,
                     const std::int64_t *xs, std::size_t first, std::size_t n);
    void run_beside(const Seen &seen, const cases::Case &points);
    void keep_beside(Seen &seen);
    void report_left();

    machine::Machine &machine_;
    cases::Reader &reader_;
    Writer write_;
    std::uint64_t limit_;
    machine::Program program_;
    machine::Outcome outcome_;
    std::vector<std::int64_t> xs_;      // the X, each once, in the order given
    machine::Machine *again_ = nullptr; // with X, runs a program read ahead at them
    machine::Program again_program_;    // and what it gave
    machine::Outcome again_outcome_;
    std::vector<std::int64_t> lanes_;   // the x a program runs at: points, then the X beside
    std::vector<std::int64_t> ahead_;   // the x a program read ahead runs at: 0..10, the X beyond
    std::vector<report::Miss> missed_;  // where the program being reported is wrong
    std::deque<Seen> programs_;         // programs read ahead, not yet reported
    std::deque<Given> cases_;           // cases read ahead, not yet reported
    bool programs_ended_ = false;       // no program is left to read
    bool cases_ended_ = false;          // no case is left to read: the 0, or a case at fault
    std::optional<cases::BadCase> bad_; // the case at fault that ended the cases
    std::uint64_t cases_read_ = 0;
    // The cases read ahead by the points they hold: a key of an x and its value (see key() in
    // check.cpp) to the case's number.  Entries of those already reported stay until the index
    // is made again.
    Index case_index_;
    std::deque<Numbered> zero_cases_; // cases read ahead whose y are all 0, with their x
    std::uint64_t shown_ = 0;         // findings written
    std::uint64_t hidden_ = 0;        // findings past the limit
    std::optional<bool> exact_;       // as the command line forces it
    std::uint64_t overflowing_ = 0;   // wrong programs that overflow the word
    std::uint64_t paired_ = 0;        // programs paired with a case whose y are not all 0
    std::uint64_t paired_right_ = 0;  // of those, right for it
    plan::Planner planner_;
    Tally tally_;
};

} // namespace check

// Checking a stream of programs against the cases they were made from, for `stackvm --check`:
// the K-th program goes with the K-th case, runs at the case's five points, and must give each
// point's y.  When programs and cases slip apart (a program or a case lost or added), the
// checker finds the slip, names it, and pairs the programs after it with their own cases again.
#pragma once

#include "cases.hpp"
#include "machine.hpp"
#include "tally.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace check {

class Checker {
  public:
    // Takes each line of the report, without its newline.
    using Writer = std::function<void(const std::string &line)>;

    Checker(machine::Machine &programs, cases::Reader &cases, Writer write);

    // Checks every program, writing a line for each point where one is wrong, for each fault of
    // a program's text, and for each program or case left without its pair.  Throws
    // cases::BadCase for cases that break the format, after the lines of everything before it.
    Tally run();

  private:
    // A program read, and what it gives at the x where it ran: at the five x of its case, or
    // at every x a case can have once it looked out of place.
    struct Seen {
        std::uint64_t number = 0;
        bool faulty = false;                 // its text is at fault: see `fault`
        machine::Fault fault;                // the fault of its text
        std::uint16_t known = 0;             // bit x: its result at x is known
        std::array<std::int64_t, 11> result; // result[x]: its result at x, unless it faulted there
        std::array<machine::Fault, 11> at;   // at[x]: the first fault of its run at x
    };
    // A case read, numbered from 1.
    struct Given {
        std::uint64_t number = 0;
        cases::Case points;
    };

    static bool knows(const Seen &seen, const cases::Case &points);
    static bool right(const Seen &seen, const cases::Case &points);
    bool fast_step();
    bool read_case(Given &given);
    bool read_program(Seen &seen);
    void note_run(Seen &seen, const std::int64_t *xs, std::size_t n);
    void fill(std::size_t size);
    void realign();
    void report_pair(const Seen &seen, const Given &given);
    void report_left();

    machine::Machine &machine_;
    cases::Reader &reader_;
    Writer write_;
    machine::Program program_;
    machine::Outcome outcome_;
    std::deque<Seen> programs_;         // programs read ahead, not yet reported
    std::deque<Given> cases_;           // cases read ahead, not yet reported
    bool programs_ended_ = false;       // no program is left to read
    bool cases_ended_ = false;          // no case is left to read: the 0, or a case at fault
    std::optional<cases::BadCase> bad_; // the case at fault that ended the cases
    std::uint64_t cases_read_ = 0;
    Tally tally_;
};

} // namespace check

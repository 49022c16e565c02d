// stackvm's command line: what it asks for, read from one table of options.
#pragma once

#include "machine.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace tool {

// What the command line asks for.
struct Options {
    machine::Rules rules;      // under --check, exact: --check decides where that matters
    std::optional<bool> exact; // --exact or --no-exact, the last given
    bool trace = false;
    bool json = false; // the trace as JSON Lines
    bool stats = false;
    bool keep_going = false;   // a faulty program is reported, and the next one runs
    std::uint64_t program = 0; // the one program to run, from 1; 0: every program
    std::vector<std::int64_t> xs;
    // The files of cases to check the programs against, read in order as one stream; none: no
    // check.
    std::vector<const char *> check_files;
    std::uint64_t max_findings = 20; // the findings --check writes; 0 for all

    bool checking() const { return !check_files.empty(); }
};

// Reads the command line with getopt_long, as coreutils tools read theirs: --help (-h) and
// --version (-V) answer at once, the first of them that comes; a long option's value follows
// it or is joined to it by '='; "--" ends the options.  Every other argument is an X, or a range
// of them (FIRST..LAST), in order, wherever it stands: one that starts with '-' and a digit is a
// negative X, not an option.  A bad command line ends the run with a usage hint and exit status
// 2, having read nothing.
Options parse_arguments(int argc, char **argv);

} // namespace tool

// A reference emulator of the integer stack machine that runs the generated programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Raised for any fault of a program; the message names the line that caused it.
struct MachineFault : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a program left behind.
struct MachineResult {
    std::int64_t value = 0;    // the one value on the stack at END
    std::size_t max_depth = 0; // the most values the stack held, x included
};

// Runs `program` (one command per element, END last) starting with x alone on the stack, in
// exact 64-bit arithmetic.  Throws MachineFault for an unknown or malformed line, a command
// without the values it needs, an overflow, a zero or inexact division, a program without END,
// or anything but exactly one value at END.
MachineResult run_machine(const std::vector<std::string> &program, std::int64_t x);

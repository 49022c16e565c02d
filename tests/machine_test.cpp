// The emulator is the oracle of every other test, so its own faults are checked first.
#include "machine.hpp"

#include <gtest/gtest.h>

namespace {

// The braces choose vector's iterator-range constructor, since the iterators themselves cannot
// convert to std::string; each literal becomes one line.
std::vector<std::string> lines(std::initializer_list<const char *> text) {
    return {text.begin(), text.end()};
}

// From 5 the first eight commands leave 5 and -2: 5 - 3 = 2, times -2 is -4, halved is -2. SWP and
// DUP make that -2 5 5, and the two ADDs give 10 and then 8.
TEST(Machine, RunsEachCommandAsTheGeneratedProgramsUseIt) {
    // ((x - 3) * -(2)) / 2 + x, duplicated and swapped: 2x - (x - 3) = x + 3 at x = 5.
    auto program = lines({"DUP", "NUM 3", "SUB", "NUM 2", "INV", "MUL", "NUM 2", "DIV", "SWP",
                          "DUP", "ADD", "ADD", "END"});
    MachineResult r = run_machine(program, 5);
    EXPECT_EQ(r.value, 8);
    EXPECT_EQ(r.max_depth, 3u);
}

struct FaultCase {
    const char *name;
    std::vector<std::string> program;
    const char *message; // part of the expected fault message
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of its raw bytes.
void PrintTo(const FaultCase &row, std::ostream *os) {
    *os << row.name;
}

class MachineFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(MachineFaults, NameTheLineThatCausedThem) {
    try {
        run_machine(GetParam().program, 7);
        // Records a failure when run_machine returns normally, as the catch block would then never
        // run.
        ADD_FAILURE() << "no fault reported";
    } catch (const MachineFault &fault) {
        EXPECT_NE(std::string(fault.what()).find(GetParam().message), std::string::npos)
            << fault.what();
    }
}

// Each program starts with 7 on the stack, so NUM 2 and DIV leave a remainder of 1. 3037000500
// squared is 9223372037000250000, just above the 64-bit maximum of 9223372036854775807. The lambda
// turns each row's name into the test's name, so names must be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, MachineFaults,
    testing::Values(
        FaultCase{"UnknownLine", lines({"NOP", "END"}), "line 1 \"NOP\": unknown command"},
        FaultCase{"LowerCase", lines({"dup", "END"}), "line 1 \"dup\": unknown command"},
        FaultCase{"TrailingBlank", lines({"DUP ", "END"}), "line 1"},
        FaultCase{"SignedOperand", lines({"NUM -1", "END"}), "line 1 \"NUM -1\": malformed"},
        FaultCase{"LeadingZero", lines({"NUM 07", "END"}), "malformed"},
        FaultCase{"MissingOperand", lines({"NUM ", "END"}), "malformed"},
        FaultCase{"GluedOperand", lines({"NUM 1x", "END"}), "malformed"},
        FaultCase{"MissingValue", lines({"ADD", "END"}), "line 1 \"ADD\": needs a value"},
        FaultCase{"SwapAlone", lines({"SWP", "END"}), "needs a value"},
        FaultCase{"ZeroDivision", lines({"NUM 0", "DIV", "END"}),
                  "line 2 \"DIV\": division by zero"},
        FaultCase{"InexactDivision", lines({"NUM 2", "DIV", "END"}), "not a multiple"},
        FaultCase{"Overflow", lines({"NUM 3037000500", "DUP", "MUL", "END"}),
                  "line 3 \"MUL\": 64-bit overflow"},
        FaultCase{"TwoValuesAtEnd", lines({"DUP", "END"}), "2 values"},
        FaultCase{"NoValueAtEnd", lines({"NUM 1", "ADD", "ADD", "END"}), "needs a value"},
        FaultCase{"CommandAfterEnd", lines({"END", "DUP"}), "commands follow END"},
        FaultCase{"NoEnd", lines({"DUP", "ADD"}), "no END"}),
    [](const auto &row) { return row.param.name; });

} // namespace

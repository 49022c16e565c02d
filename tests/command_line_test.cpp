// Both tools' command lines, and their standard streams at the edges: descriptors left
// non-blocking, and a regular file left after the terminating 0.
#include "support.hpp"

#include <gtest/gtest.h>

namespace {

struct ArgumentCase {
    const char *name;
    const char *path;
    std::vector<std::string> args;
    int exit_code;
    std::string out; // the start of standard output
    std::string err; // the whole of standard error
};

void PrintTo(const ArgumentCase &row, std::ostream *os) {
    *os << row.name;
}

class Arguments : public testing::TestWithParam<ArgumentCase> {};

// Help, version and usage errors answer at once: nothing is read from standard input.
TEST_P(Arguments, AnswerWithoutReadingInput) {
    const ArgumentCase &row = GetParam();
    Invocation how;
    how.path = row.path;
    how.args = row.args;
    how.in = Stdin::File;
    RunResult r = run_tool(how, "1 0 7\n0\n");
    EXPECT_EQ(r.exit_code, row.exit_code);
    if (row.out.empty()) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_EQ(r.out.substr(0, row.out.size()), row.out);
    }
    EXPECT_EQ(r.err, row.err);
    EXPECT_EQ(r.input_offset, 0);
}

const std::string program_usage = "Usage: program < FILE\n";
const std::string machine_usage = "Usage: machine [OPTION]... X...\n";
const std::string try_program = "Try 'program --help'.\n";
const std::string try_machine = "Try 'machine --help'.\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Arguments,
    testing::Values(
        ArgumentCase{"ProgramHelp", PROGRAM_PATH, {"--help"}, 0, program_usage, ""},
        ArgumentCase{
            "ProgramVersion", PROGRAM_PATH, {"--version"}, 0, "program " TOOLS_VERSION "\n", ""},
        ArgumentCase{"ProgramFileName",
                     PROGRAM_PATH,
                     {"examples/road.in"},
                     2,
                     "",
                     "program: unexpected argument 'examples/road.in' (cases are read from "
                     "standard input: program < FILE)\n" +
                         try_program},
        ArgumentCase{"ProgramShortHelp",
                     PROGRAM_PATH,
                     {"-h"},
                     2,
                     "",
                     "program: unrecognized option '-h'\n" + try_program},
        ArgumentCase{"ProgramHelpAndMore",
                     PROGRAM_PATH,
                     {"--help", "x"},
                     2,
                     "",
                     "program: unexpected argument 'x' (cases are read from standard input: "
                     "program < FILE)\n" +
                         try_program},
        ArgumentCase{"MachineHelp", MACHINE_PATH, {"--help"}, 0, machine_usage, ""},
        ArgumentCase{
            "MachineVersion", MACHINE_PATH, {"--version"}, 0, "machine " TOOLS_VERSION "\n", ""},
        ArgumentCase{"MachineWithoutX",
                     MACHINE_PATH,
                     {},
                     2,
                     "",
                     "machine: no X given: the values of x to run each program at\n" + try_machine},
        ArgumentCase{"MachineFileName",
                     MACHINE_PATH,
                     {"programs.txt"},
                     2,
                     "",
                     "machine: invalid X 'programs.txt' (a signed 64-bit decimal integer)\n" +
                         try_machine},
        ArgumentCase{"MachineXBeyond64Bits",
                     MACHINE_PATH,
                     {"9223372036854775808"},
                     2,
                     "",
                     "machine: invalid X '9223372036854775808' (a signed 64-bit decimal "
                     "integer)\n" +
                         try_machine},
        ArgumentCase{"MachineUnknownOption",
                     MACHINE_PATH,
                     {"--fast", "1"},
                     2,
                     "",
                     "machine: unrecognized option '--fast'\n" + try_machine},
        ArgumentCase{"MachineOddWidth",
                     MACHINE_PATH,
                     {"--bits", "16", "1"},
                     2,
                     "",
                     "machine: invalid word width '16' for --bits (32 or 64)\n" + try_machine},
        ArgumentCase{"MachineWidthMissing",
                     MACHINE_PATH,
                     {"1", "--bits"},
                     2,
                     "",
                     "machine: option '--bits' needs a value: 32 or 64\n" + try_machine},
        ArgumentCase{"MachineXBeyond32Bits",
                     MACHINE_PATH,
                     {"--bits", "32", "2147483648"},
                     2,
                     "",
                     "machine: X 2147483648 does not fit in a 32-bit word (--bits 32)\n" +
                         try_machine},
        ArgumentCase{"MachineCheckWithX",
                     MACHINE_PATH,
                     {"--check", "cases.txt", "3"},
                     2,
                     "",
                     "machine: --check takes no X: each program runs at the x of its case\n" +
                         try_machine},
        ArgumentCase{"MachineCheckWithTrace",
                     MACHINE_PATH,
                     {"--trace", "--check=cases.txt"},
                     2,
                     "",
                     "machine: --check does not go with --trace: it writes only what is wrong\n" +
                         try_machine},
        ArgumentCase{"MachineCheckWithoutFile",
                     MACHINE_PATH,
                     {"--check"},
                     2,
                     "",
                     "machine: option '--check' needs a value: the file of cases\n" + try_machine},
        ArgumentCase{"MachineTraceAndStats",
                     MACHINE_PATH,
                     {"--trace", "--stats", "1"},
                     2,
                     "",
                     "machine: --trace and --stats do not go together: the trace shows every "
                     "stack\n" +
                         try_machine}),
    [](const auto &row) { return row.param.name; });

// A descriptor left non-blocking says EAGAIN when its pipe is full or empty for a moment;
// both tools wait for it and go on, and their output is the same as on a blocking pipe.
TEST(Streams, NonBlockingPipesFullOrEmptyForAMoment) {
    std::mt19937_64 rng(11);
    std::vector<Points> cases;
    for (int i = 0; i < 400; ++i) cases.push_back(random_case(rng)); // 230 KB of programs
    std::string input = format_input(cases);
    std::string programs = run_program(input).out;
    std::string results = run_machine({"0", "5", "10"}, programs).out;
    ASSERT_FALSE(results.empty());

    Invocation how;
    how.nonblocking = true;
    how.stall_ms = 300;
    RunResult r = run_tool(how, input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, programs);

    how.path = MACHINE_PATH;
    how.args = {"0", "5", "10"};
    r = run_tool(how, programs);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, results);
}

// A regular file on standard input is left right after the terminating 0, however the 0 was
// read, so that the next command sharing the descriptor reads the rest.
TEST(Streams, RegularFileIsLeftRightAfterTheTerminatingZero) {
    const std::string rest = "\n" + std::string(200000, 'R');
    const std::string filler(65536 - 8, ' '); // then "1 0 5 " ends 2 bytes before 64 KiB
    struct {
        const char *name;
        std::string input;
        long offset; // the byte after the 0
    } const inputs[] = {
        {"newline after", "1 0 5\n0" + rest, 7},
        {"at the end of the file", "1 0 5\n0", 7},
        {"signed and padded", "1 0 5 -00" + rest, 9},
        {"0 ending the first chunk", filler + "1 0 5 0" + rest, 65535},
        {"0 across two chunks", filler + "1 0 5 000" + rest, 65537},
    };
    for (const auto &row : inputs) {
        Invocation how;
        how.in = Stdin::File;
        RunResult r = run_tool(how, row.input);
        EXPECT_EQ(r.exit_code, 0) << row.name << ": " << r.err;
        EXPECT_EQ(r.input_offset, row.offset) << row.name;
    }
}

} // namespace

// machine --check: programs checked against the cases they were made from, by pairs, with one
// line for each point where a program is wrong, and exit statuses as comparison tools give.
#include "support.hpp"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Replaces the first `from` in text by `to`.
std::string replace_first(std::string text, const std::string &from, const std::string &to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" to replace");
    return text.replace(at, from.size(), to);
}

struct CheckCase {
    const char *name;
    std::vector<std::string> args; // besides --check FILE
    std::string cases;             // the file's text
    // The programs on standard input, made from what `program` writes for `cases`.
    std::function<std::string(const std::string &)> programs;
    std::string out;
    std::string err; // "FILE" stands for the file's path
    int exit_code;
};

void PrintTo(const CheckCase &row, std::ostream *os) {
    *os << row.name;
}

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, WriteWhatIsWrongAndExitAsCmpDoes) {
    const CheckCase &row = GetParam();
    TempFile file(row.cases);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--check", file.path});
    RunResult r = run_machine(args, row.programs(run_program(row.cases).out));
    std::string err = row.err;
    for (std::size_t at; (at = err.find("FILE")) != std::string::npos;)
        err.replace(at, 4, file.path);
    EXPECT_EQ(r.out, row.out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.exit_code, row.exit_code);
}

const std::string two_cases = "2\n1 5\n3 -7\n1 4 9\n0\n";
std::string as_written(const std::string &programs) {
    return programs;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Checks,
    testing::Values(
        CheckCase{"AllRight", {}, two_cases, as_written, "", "", 0},
        // The value of the point (4, 9) is the last NUM 9 of program 2.
        CheckCase{"WrongValue",
                  {},
                  two_cases,
                  [](const std::string &p) { return replace_first(p, "NUM 9\nMUL", "NUM 8\nMUL"); },
                  "program 2: x = 4: got 8, want 9\n",
                  "",
                  1},
        // Term 1 is the completion point (0, 0): its value 0 made 3 is wrong at x = 0 alone.
        CheckCase{"WrongAtACompletionPoint",
                  {},
                  "1 4 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 0\nMUL", "NUM 3\nMUL"); },
                  "program 1: x = 0: got 3, want 0\n",
                  "",
                  1},
        CheckCase{"OverflowAtAPointIn32Bits",
                  {"--bits", "32"},
                  "1 0 7\n0\n",
                  [](const std::string &) { return "NUM 65536\nMUL\nNUM 65536\nMUL\nEND\n"; },
                  "program 1: x = 0: got 0, want 7\n"
                  "program 1: x = 1: 65536 MUL 65536 overflows a 32-bit word\n"
                  "program 1: x = 2: 131072 MUL 65536 overflows a 32-bit word\n"
                  "program 1: x = 3: 196608 MUL 65536 overflows a 32-bit word\n"
                  "program 1: x = 4: 262144 MUL 65536 overflows a 32-bit word\n",
                  "",
                  1},
        // The one value whose program a 32-bit machine cannot run: its literal does not fit.
        CheckCase{"SmallestValueIn32Bits",
                  {"--bits", "32"},
                  "1 0 -2147483648\n1 0 2147483647\n0\n",
                  as_written,
                  "program 1, line 21: NUM operand \"2147483648\" does not fit in a 32-bit word\n",
                  "",
                  1},
        CheckCase{"TextFaultThenARightProgram",
                  {},
                  two_cases,
                  [](const std::string &p) { return replace_first(p, "SWP\n", "SWP\nNOP\n"); },
                  "program 1, line 6: unknown command \"NOP\"\n",
                  "",
                  1},
        CheckCase{"FewerProgramsThanCases",
                  {},
                  "1 0 1\n1 0 2\n1 0 3\n0\n",
                  [](const std::string &p) { return p.substr(0, p.find("END\n\n") + 5); },
                  "cases 2 to 3: no programs left for them\n",
                  "",
                  1},
        // Program 2, from line 122, is cut after nine lines: it is paired with case 2, and case
        // 3 is left.
        CheckCase{"InputEndsInsideAProgram",
                  {},
                  "1 0 1\n1 0 2\n1 0 3\n0\n",
                  [](const std::string &p) { return p.substr(0, p.find("END\n\n") + 5 + 40); },
                  "program 2, line 130: the input ends inside the program, before END\n"
                  "case 3: no program left for it\n",
                  "",
                  1},
        CheckCase{"MoreProgramsThanCases",
                  {},
                  two_cases,
                  [](const std::string &p) { return p + p; },
                  "programs 3 to 4: no cases left for them\n",
                  "",
                  1},
        CheckCase{"OneProgramMore",
                  {},
                  "1 0 1\n0\n",
                  [](const std::string &p) { return p + "END\n"; },
                  "program 2: no case left for it\n",
                  "",
                  1},
        // The programs before a bad case are checked; the bad case is trouble.
        CheckCase{"ValueNotANumber",
                  {},
                  "1 0 7\n1 0 x\n0\n",
                  [](const std::string &) { return run_program("1 0 7\n1 0 8\n0\n").out; },
                  "",
                  "machine: FILE:2: expected the value of point 1 of 1 (a signed 32-bit "
                  "integer), found \"x\"\n",
                  2},
        CheckCase{"RepeatedX",
                  {},
                  "2 1 5\n1 3\n0\n",
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "machine: FILE:2: expected a new x for point 2 of 2 (the x of a case are "
                  "distinct), found \"1\", already the x of point 1\n",
                  2},
        CheckCase{"XAboveTen",
                  {},
                  "\n\n1 11 5\n0\n",
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "machine: FILE:3: expected the x of point 1 of 1 (a whole number from 0 to "
                  "10), found \"11\"\n",
                  2},
        CheckCase{"Utf16Cases",
                  {},
                  std::string("\xFF\xFE"
                              "1\0 \0"
                              "0\0",
                              8),
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "machine: FILE:1: the input is UTF-16 text (it starts with the bytes FF FE); "
                  "cases are read as ASCII or UTF-8\n",
                  2},
        CheckCase{"CasesEndBeforeTheZero",
                  {},
                  "1 0 7\n",
                  [](const std::string &) { return run_program("1 0 7\n1 0 7\n0\n").out; },
                  "",
                  "machine: FILE:1: expected a point count from 1 to 5, or 0 to end the input, "
                  "found the end of input\n",
                  2}),
    [](const auto &row) { return row.param.name; });

// The case reader words its faults as the program does: the same bad inputs give the same
// line and the same words after each tool's prefix.
TEST(Check, BadCasesWordedAsTheProgramWordsThem) {
    const std::string inputs[] = {"1 0 7\n2 1 5\nx 3\n0\n",
                                  "1 0 -\n",
                                  "1 0 " + std::string(30, '9') + "\n0\n",
                                  "3 1 1 4 2 1\n3\n0\n",
                                  "1 0 7\n6 0 1\n",
                                  "1 0 7\n2 1 5 3",
                                  "1 0 7\n1 1 1\n\n",
                                  "\xEF\xBB\xBF"
                                  "1 0 a\"b\\c\xc3\xa9\n0\n"};
    for (const std::string &input : inputs) {
        RunResult program = run_program(input);
        TempFile file(input);
        RunResult check = run_machine({"--check", file.path}, program.out);
        const std::string program_head = "program: line ",
                          check_head = "machine: " + file.path + ":";
        ASSERT_EQ(program.err.rfind(program_head, 0), 0u) << program.err;
        ASSERT_EQ(check.err.rfind(check_head, 0), 0u) << check.err;
        std::string tail = program.err.substr(program_head.size());
        EXPECT_EQ(check.err.substr(check_head.size()), tail) << input;
        EXPECT_EQ(check.exit_code, 2);
        EXPECT_EQ(check.out, "");
    }
}

TEST(Check, MissingFileIsTrouble) {
    RunResult r = run_machine({"--check", "/nonexistent/cases"}, "END\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "machine: /nonexistent/cases: No such file or directory\n");
    EXPECT_EQ(r.exit_code, 2);
}

// The cases may come through a pipe, such as the shell's <(...), and are read as a stream.
TEST(Check, CasesThroughAPipe) {
    const std::string cases = "2 1 5 3 -7\n1 4 9\n0\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], cases.data(), cases.size()), static_cast<ssize_t>(cases.size()));
    close(fds[1]);
    RunResult r = run_machine({"--check", "/dev/fd/" + std::to_string(fds[0])},
                              replace_first(run_program(cases).out, "NUM 5\nMUL", "NUM 6\nMUL"));
    close(fds[0]);
    EXPECT_EQ(r.out, "program 1: x = 1: got 6, want 5\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
}

} // namespace

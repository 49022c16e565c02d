// Bad input, early end and failed writes: one clear line on standard error, exit status 1, and
// every program of the cases before the fault kept whole on standard output.
#include "support.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

struct RejectCase {
    const char *name;
    std::string input;
    std::string kept;  // the complete cases before the fault, whose programs must be kept
    std::string error; // the whole line expected on standard error
};

void PrintTo(const RejectCase &row, std::ostream *os) {
    *os << row.name;
}

const std::string count_wanted = "expected a point count from 1 to 5, or 0 to end the input";
std::string x_wanted(int i, int n) {
    return "expected the x of point " + std::to_string(i) + " of " + std::to_string(n) +
           " (a whole number from 0 to 10)";
}
std::string value_wanted(int i, int n) {
    return "expected the value of point " + std::to_string(i) + " of " + std::to_string(n) +
           " (a signed 32-bit integer)";
}

class Rejected : public testing::TestWithParam<RejectCase> {};

TEST_P(Rejected, ReportsOneLineAndKeepsTheCasesBefore) {
    const RejectCase &row = GetParam();
    RunResult r = run_program(row.input);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "program: " + row.error + "\n");
    EXPECT_EQ(r.out, run_program(row.kept + "0\n").out);
}

const std::string million_ones(1000000, '1');

INSTANTIATE_TEST_SUITE_P(
    Table, Rejected,
    testing::Values(
        RejectCase{"Letters", "abc\n", "", "line 1: " + count_wanted + ", found \"abc\""},
        RejectCase{"LettersAfterACase", "1 0 7\n2 1 5\nx 3\n0\n", "1 0 7\n",
                   "line 3: " + x_wanted(2, 2) + ", found \"x\""},
        RejectCase{"Fraction", "1 0 7\n1 2 1.5\n0\n", "1 0 7\n",
                   "line 2: " + value_wanted(1, 1) + ", found \"1.5\""},
        RejectCase{"LoneSign", "1 0 -\n0\n", "", "line 1: " + value_wanted(1, 1) + ", found \"-\""},
        RejectCase{"TwoSigns", "1 0 --3\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"--3\""},
        RejectCase{"SignAfterDigits", "1 0 3-\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"3-\""},
        RejectCase{"DigitsGluedToLetters", "1 5x 3\n0\n", "",
                   "line 1: " + x_wanted(1, 1) + ", found \"5x\""},
        RejectCase{"NulByte", std::string("1 0 7\n1 0 \0\n0\n", 13), "1 0 7\n",
                   "line 2: " + value_wanted(1, 1) + ", found \"\\x00\""},
        RejectCase{"QuotesBackslashesAndHighBytes", "1 0 a\"b\\c\xc3\xa9\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"a\\\"b\\\\c\\xc3\\xa9\""},
        RejectCase{"CountAboveFive", "1 0 7\n6 0 1\n", "1 0 7\n",
                   "line 2: " + count_wanted + ", found \"6\""},
        RejectCase{"NegativeCount", "-1 0 1\n0\n", "",
                   "line 1: " + count_wanted + ", found \"-1\""},
        RejectCase{"XAboveTen", "2 1 1 11 2\n0\n", "",
                   "line 1: " + x_wanted(2, 2) + ", found \"11\""},
        RejectCase{"NegativeX", "1 -1 2\n0\n", "", "line 1: " + x_wanted(1, 1) + ", found \"-1\""},
        RejectCase{"ValueAboveInt32", "1 0 2147483648\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"2147483648\""},
        RejectCase{"ValueBelowInt32", "1 0 -2147483649\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"-2147483649\""},
        RejectCase{"MillionDigits", "1 0 7\n1 0 " + million_ones + "\n0\n", "1 0 7\n",
                   "line 2: " + value_wanted(1, 1) +
                       ", found \"11111111111111111111\"... (1000000 bytes)"},
        RejectCase{"RepeatedX", "1 0 7\n3 1 1\n4 2\n1 3\n0\n", "1 0 7\n",
                   "line 4: expected a new x for point 3 of 3 (the x of a case are distinct), "
                   "found \"1\", already the x of point 1"},
        RejectCase{"RepeatedXAtEndOfLine", "3 1 1 4 2 1\n3\n0\n", "",
                   "line 1: expected a new x for point 3 of 3 (the x of a case are distinct), "
                   "found \"1\", already the x of point 1"},
        RejectCase{"EndsInsideACase", "1 0 7\n2 1 5\n", "1 0 7\n",
                   "line 2: " + x_wanted(2, 2) + ", found the end of input"},
        RejectCase{"EndsAfterAnX", "1 0 7\n2 1 5 3", "1 0 7\n",
                   "line 2: " + value_wanted(2, 2) + ", found the end of input"},
        RejectCase{"EndsBeforeTheTerminator", "1 0 7\n1 1 1\n\n", "1 0 7\n1 1 1\n",
                   "line 3: " + count_wanted + ", found the end of input"},
        RejectCase{"EmptyInput", "", "", "line 1: " + count_wanted + ", found the end of input"},
        RejectCase{"ByteOrderMarkAfterTheStart",
                   "1 0 7\n\xEF\xBB\xBF"
                   "1 0 7\n0\n",
                   "1 0 7\n", "line 2: " + count_wanted + ", found \"\\xef\\xbb\\xbf1\""},
        // A word of up to 24 bytes is shown whole; a longer one, cut to 20 and its length.
        RejectCase{"WordOf24Bytes", "1 0 " + std::string(23, '1') + "x\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"" + std::string(23, '1') + "x\""},
        RejectCase{"WordOf25Bytes", "1 0 " + std::string(24, '1') + "x\n0\n", "",
                   "line 1: " + value_wanted(1, 1) + ", found \"" + std::string(20, '1') +
                       "\"... (25 bytes)"},
        RejectCase{"CrLfLines", "1 0 7\r\n1 0 x\r\n0\r\n", "1 0 7\n",
                   "line 2: " + value_wanted(1, 1) + ", found \"x\""},
        RejectCase{"Utf16LittleEndian",
                   std::string("\xFF\xFE"
                               "1\0 \0"
                               "0\0",
                               8),
                   "",
                   "line 1: the input is UTF-16 text (it starts with the bytes FF FE); cases are "
                   "read as ASCII or UTF-8"},
        RejectCase{"Utf16BigEndian",
                   std::string("\xFE\xFF\0"
                               "1\0 \0"
                               "0",
                               8),
                   "",
                   "line 1: the input is UTF-16 text (it starts with the bytes FE FF); cases are "
                   "read as ASCII or UTF-8"}),
    [](const auto &row) { return row.param.name; });

// Output that cannot be written is reported, never success: by both tools alike.
TEST(WriteErrors, AreReportedAndNotSuccess) {
    const struct {
        Stdout out;
        const char *reason;
    } outputs[] = {{Stdout::DevFull, "No space left on device"},
                   {Stdout::Closed, "Bad file descriptor"}};
    const std::pair<const char *, std::vector<std::string>> tools[] = {{"program", {}},
                                                                       {"machine", {"1"}}};
    for (const auto &[out, reason] : outputs) {
        for (const auto &[tool, args] : tools) {
            Invocation how;
            how.path = tool == std::string("program") ? PROGRAM_PATH : MACHINE_PATH;
            how.args = args;
            how.out = out;
            RunResult r = run_tool(how, tool == std::string("program") ? "2 1 5 3 -7\n0\n"
                                                                       : "DUP\nADD\nEND\n");
            EXPECT_EQ(r.exit_code, 1) << tool << ", " << reason;
            EXPECT_EQ(r.err, std::string(tool) + ": write error: " + reason + "\n");
        }
    }
}

// A program driving this one through pipes gets each answer without closing its input.
TEST(Interactive, AnswersEachCaseBeforeWaitingForMore) {
    Child child = spawn_program();
    for (const char *c : {"1\n0 7\n", "2 1 5\n3 -7\n"}) {
        ASSERT_GT(write(child.in, c, std::strlen(c)), 0);
        std::string program = read_until(child.out, "END\n\n", 10000);
        std::string rest;
        auto programs = split_programs(program, &rest);
        ASSERT_EQ(programs.size(), 1u) << "no whole program within 10 s after: " << c;
        EXPECT_EQ(rest, "");
    }
    ASSERT_EQ(write(child.in, "0\n", 2), 2);
    EXPECT_EQ(wait_child(child), 0);
}

// True for one line "program: line N: expected ..., found ...".
bool is_error_line(const std::string &err) {
    const std::string head = "program: line ";
    std::size_t digits_end = err.find_first_not_of("0123456789", head.size());
    return err.compare(0, head.size(), head) == 0 && digits_end > head.size() &&
           err.compare(digits_end, 11, ": expected ") == 0 &&
           err.find(", found ") != std::string::npos && err.find('\n') == err.size() - 1;
}

// Seeded random byte edits of valid inputs never crash or hang the program, and never leave
// a partial program on standard output.
TEST(Mutation, EditedInputsEndCleanly) {
    const std::string bytes = {'0', '1', '5', '9', '-', '+', ' ', '\n', '\r', '\t', 'x', '.', '\0'};
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
        std::vector<Points> cases;
        for (int i = 0; i < 4; ++i) cases.push_back(random_case(rng));
        std::string input = format_input(cases);
        edit_randomly(input, rng, bytes);
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunResult r = run_program(input);
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.signal, 0);
        ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
        EXPECT_EQ(r.exit_code == 0, r.err.empty()) << r.err;
        if (!r.err.empty()) {
            EXPECT_TRUE(is_error_line(r.err)) << r.err;
        }
        std::string rest;
        for (const auto &program : split_programs(r.out, &rest)) {
            Points points = decode_points(program);
            expect_interpolates(program, points);
        }
        EXPECT_EQ(rest, "");
    }
}

} // namespace

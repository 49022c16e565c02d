// The programs written for valid input: exact text, term order and, on the emulator, exact
// values at every point.
#include "support.hpp"

#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

TEST(Output, RoadExampleMatchesItsFixtureByteForByte) {
    RunResult r = run_stackpoly(read_file(EXAMPLES_DIR "/road.in"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(FIXTURES_DIR "/road.expected"));
}

// The second form, chosen by --form horner, as the README shows it; --form lagrange, in any
// spelling getopt_long takes, is the default byte for byte.
TEST(Output, EachFormOfTheRoadExample) {
    const std::string input = read_file(EXAMPLES_DIR "/road.in");
    const std::pair<std::vector<std::string>, const char *> rows[] = {
        {{"--form", "horner"}, "/road.horner"},
        {{"--fo=horner"}, "/road.horner"},
        {{"--form=lagrange"}, "/road.expected"},
        {{"--form", "horner", "--form", "lagrange"}, "/road.expected"},
    };
    for (const auto &[args, fixture] : rows) {
        RunResult r = run_tool({STACKPOLY_PATH, args}, input);
        EXPECT_EQ(r.exit_code, 0) << args[0];
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, read_file(FIXTURES_DIR + std::string(fixture))) << args[0];
    }
}

struct OrderCase {
    const char *name;
    const char *input;
    std::vector<Points> programs; // the points each program interpolates, in term order
};

void PrintTo(const OrderCase &row, std::ostream *os) {
    *os << row.name;
}

class TermOrder : public testing::TestWithParam<OrderCase> {};

// Given points keep their input order; the completion takes free x in increasing order.
TEST_P(TermOrder, FollowsTheCompletionRule) {
    RunResult r = run_stackpoly(GetParam().input);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    std::string rest;
    auto programs = split_programs(r.out, &rest);
    EXPECT_EQ(rest, "");
    ASSERT_EQ(programs.size(), GetParam().programs.size());
    for (std::size_t i = 0; i < programs.size(); ++i) {
        EXPECT_EQ(decode_points(programs[i]), GetParam().programs[i]) << "program " << i;
        expect_interpolates(programs[i], GetParam().programs[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TermOrder,
    testing::Values(
        OrderCase{"OnlyTheTerminator", "0\n", {}},
        OrderCase{"OnePointAtZero", "1\n0 7\n0\n", {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"FreeXFollowInIncreasingOrder",
                  "2\n1 5\n3 -7\n0\n",
                  {{{1, 5}, {3, -7}, {0, 0}, {2, 0}, {4, 0}}}},
        OrderCase{"FivePointsKeepInputOrder",
                  "5 4 1 3 2 2 3 1 4 0 5 0",
                  {{{4, 1}, {3, 2}, {2, 3}, {1, 4}, {0, 5}}}},
        OrderCase{"HighXLeaveZeroFree",
                  "4 10 1 9 2 8 3 7 4 0",
                  {{{10, 1}, {9, 2}, {8, 3}, {7, 4}, {0, 0}}}},
        OrderCase{"LargestDenominator",
                  "5 0 1 7 2 8 3 9 4 10 5 0",
                  {{{0, 1}, {7, 2}, {8, 3}, {9, 4}, {10, 5}}}},
        // Values at the edges of the operand forms: up to eight digits, nine, ten.
        OrderCase{
            "ValuesAroundNineAndTenDigits",
            "5 0 99999999 1 -100000000 2 999999999 3 -1000000000 4 1000000001\n0\n",
            {{{0, 99999999}, {1, -100000000}, {2, 999999999}, {3, -1000000000}, {4, 1000000001}}}},
        OrderCase{
            "EachCaseStartsWithNoXTaken",
            "2 0 1 1 2\n1 4 9\n0\n",
            {{{0, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 0}}, {{4, 9}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
        OrderCase{
            "OneNumberPerLine",
            "2\n1\n5\n3\n-7\n1\n6\n-1\n0\n",
            {{{1, 5}, {3, -7}, {0, 0}, {2, 0}, {4, 0}}, {{6, -1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}}},
        OrderCase{"CasesOnOneLine",
                  "2 1 5 3 -7 1 6 -1 0",
                  {{{1, 5}, {3, -7}, {0, 0}, {2, 0}, {4, 0}},
                   {{6, -1}, {0, 0}, {1, 0}, {2, 0}, {3, 0}}}}),
    [](const auto &row) { return row.param.name; });

// Inputs that look odd but are valid read like their plain forms.
INSTANTIATE_TEST_SUITE_P(
    OddButValid, TermOrder,
    testing::Values(
        OrderCase{
            "SignsAndLeadingZeros",
            "+1 +00 -0007\n02 0010 +0 01 -00\n0",
            {{{0, -7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{10, 0}, {1, 0}, {0, 0}, {2, 0}, {3, 0}}}},
        OrderCase{"NegativeZeroEndsTheRun",
                  "1 -0 7\n-0\n1 1 1\n",
                  {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"LongLeadingZeros",
                  "2 0 -000000000000000000000000042 +0000000000000009 "
                  "00000000000000000000000000001\n0",
                  {{{0, -42}, {9, 1}, {1, 0}, {2, 0}, {3, 0}}}},
        OrderCase{"EightDigitValues",
                  "3 0 12345678 1 -00000000 2 -87654321\n0",
                  {{{0, 12345678}, {1, 0}, {2, -87654321}, {3, 0}, {4, 0}}}},
        OrderCase{"CrLfLines", "1\r\n0 7\r\n0\r\n", {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"ByteOrderMarkAtTheStart",
                  "\xEF\xBB\xBF"
                  "1 0 7\n0\n",
                  {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"TabsFormFeedsVerticalTabs",
                  "\t1\f0\v7\t\t0",
                  {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"NoFinalNewline", "1 0 7\n0", {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"TextAfterTheTerminator",
                  "1 0 7\n0\ngarbage 5x --",
                  {{{0, 7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}}},
        OrderCase{"Int32Extremes",
                  "3 0 -2147483648 10 2147483647 5 -2147483647\n0\n",
                  {{{0, INT32_MIN}, {10, INT32_MAX}, {5, -INT32_MAX}, {1, 0}, {2, 0}}}}),
    [](const auto &row) { return row.param.name; });

// A byte-order mark that a pipe delivers over several reads is still skipped.
TEST(Output, ByteOrderMarkOverSeveralReads) {
    Child child = spawn_stackpoly();
    ASSERT_EQ(write(child.in, "\xEF", 1), 1);
    usleep(200 * 1000);
    const std::string rest = "\xBB\xBF"
                             "1 0 7\n0\n";
    ASSERT_EQ(write(child.in, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(child.in);
    child.in = -1;
    std::string out = read_until(child.out, "END\n\n", 10000);
    EXPECT_EQ(wait_child(child), 0);
    EXPECT_EQ(out, run_stackpoly("1 0 7\n0\n").out);
}

TEST(Output, LineBreaksHaveNoMeaning) {
    RunResult one_per_case = run_stackpoly("3 2 -4 0 9 10 2147483647\n2 5 5 6 6\n0\n");
    RunResult scattered = run_stackpoly("3\n2\n-4 0\n9 10\n\n2147483647 2\n5\n5 6 6 0");
    EXPECT_EQ(one_per_case.exit_code, 0);
    EXPECT_EQ(scattered.exit_code, 0);
    EXPECT_EQ(scattered.out, one_per_case.out);
}

// Every operand the size of an x or a denominator, of either sign, prints exactly, and so do
// operands of every length at its edges.
TEST(Output, EveryOperandPrintsExactly) {
    std::vector<Points> cases;
    for (int y = -6000; y <= 6000; y += 5)
        cases.push_back({{0, y}, {1, y + 1}, {2, y + 2}, {3, y + 3}, {4, y + 4}});
    for (std::int64_t ten = 1000; ten <= 1000000000; ten *= 10)
        for (std::int64_t y : {ten - 1, ten, ten + 1, 2 * ten - 1})
            cases.push_back({{0, y}, {1, -y}, {2, y / 3}, {3, -y / 7}, {4, y - ten / 2}});
    RunResult r = run_stackpoly(format_input(cases));
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::string rest;
    auto programs = split_programs(r.out, &rest);
    ASSERT_EQ(programs.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_EQ(decode_points(programs[i]), cases[i]);
        expect_interpolates(programs[i], cases[i]);
    }
}

// Every ordered choice of 1 to 5 distinct x from 0..10, with distinct non-zero values near the
// ends of a 32-bit word: each program, run on the machine with 32-bit words and exact division
// at its five points, returns each point's value.  A program divides before it multiplies by a
// value, so whether its divisions are exact depends on its x alone: this one pass covers every
// input.
TEST(Output, EveryArrangementOfXIsExactIn32BitWords) {
    const std::int64_t values[] = {2147483647, -2147483647, 2147483646, -2147483646, 1};
    std::vector<Points> cases;
    std::array<int, 5> xs{};
    // Appends every arrangement that extends the first `n` x chosen so far.
    auto arrange = [&](auto &self, std::size_t n) -> void {
        if (n > 0) {
            Points points;
            for (std::size_t i = 0; i < n; ++i) points.push_back({xs[i], values[i]});
            cases.push_back(points);
        }
        if (n == 5) return;
        for (int x = 0; x <= 10; ++x) {
            if (std::find(xs.begin(), xs.begin() + static_cast<long>(n), x) !=
                xs.begin() + static_cast<long>(n))
                continue;
            xs[n] = x;
            self(self, n + 1);
        }
    };
    arrange(arrange, 0);
    ASSERT_EQ(cases.size(), 64471u); // 11 + 11*10 + 11*10*9 + 11*10*9*8 + 11*10*9*8*7

    RunResult r = run_stackpoly(format_input(cases), Stdout::Pipe, 300);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    machine::Rules rules;
    rules.bits = 32;
    rules.exact = true;
    machine::Machine m = text_machine(r.out, rules);
    machine::Program program;
    for (const Points &given : cases) {
        SCOPED_TRACE(testing::PrintToString(given));
        try {
            ASSERT_TRUE(m.read_next(program)) << "missing program";
        } catch (const machine::Fault &fault) {
            FAIL() << "line " << fault.line << ": " << fault.reason();
        }
        expect_interpolates(m, program, complete(given));
        if (testing::Test::HasFailure()) return; // one case tells; 64,471 would drown it
    }
    EXPECT_FALSE(m.read_next(program)) << "more programs than cases";

    // The tool agrees, checking the same stream against the same cases.
    TempFile file(format_input(cases));
    RunResult check = run_stackvm({"--bits", "32", "--exact", "--check", file.path}, r.out);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, "");
    EXPECT_EQ(check.exit_code, 0);
}

} // namespace

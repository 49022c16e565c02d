// Bad input, early end and failed writes: one clear line on standard error, exit status 1, and
// every program of the cases before the fault kept whole on standard output.
#include "bad_cases.hpp"
#include "support.hpp"

#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

class Rejected : public testing::TestWithParam<BadInput> {};

TEST_P(Rejected, ReportsOneLineAndKeepsTheCasesBefore) {
    const BadInput &row = GetParam();
    RunResult r = run_stackpoly(row.input);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "stackpoly: line " + std::to_string(row.line) + ": " + row.what + "\n");
    EXPECT_EQ(r.out, run_stackpoly(row.kept + "0\n").out);
}

INSTANTIATE_TEST_SUITE_P(Table, Rejected, testing::ValuesIn(bad_inputs()),
                         [](const auto &row) { return row.param.name; });

// Output that cannot be written is reported, never success: by both tools alike.
TEST(WriteErrors, AreReportedAndNotSuccess) {
    const struct {
        Stdout out;
        const char *reason;
    } outputs[] = {{Stdout::DevFull, "No space left on device"},
                   {Stdout::Closed, "Bad file descriptor"}};
    const std::pair<const char *, std::vector<std::string>> tools[] = {{"stackpoly", {}},
                                                                       {"stackvm", {"1"}}};
    for (const auto &[out, reason] : outputs) {
        for (const auto &[tool, args] : tools) {
            Invocation how;
            how.path = tool == std::string("stackpoly") ? STACKPOLY_PATH : STACKVM_PATH;
            how.args = args;
            how.out = out;
            RunResult r = run_tool(how, tool == std::string("stackpoly") ? "2 1 5 3 -7\n0\n"
                                                                         : "DUP\nADD\nEND\n");
            EXPECT_EQ(r.exit_code, 1) << tool << ", " << reason;
            EXPECT_EQ(r.err, std::string(tool) + ": write error: " + reason + "\n");
        }
    }
}

// A program driving this one through pipes gets each answer without closing its input.
TEST(Interactive, AnswersEachCaseBeforeWaitingForMore) {
    Child child = spawn_stackpoly();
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

// True for one line "stackpoly: line N: expected ..., found ...".
bool is_error_line(const std::string &err) {
    const std::string head = "stackpoly: line ";
    std::size_t digits_end = err.find_first_not_of("0123456789", head.size());
    return err.compare(0, head.size(), head) == 0 && digits_end > head.size() &&
           err.compare(digits_end, 11, ": expected ") == 0 &&
           err.find(", found ") != std::string::npos && err.find('\n') == err.size() - 1;
}

// Seeded random byte edits of valid inputs never crash or hang stackpoly, and never leave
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
        RunResult r = run_stackpoly(input);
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

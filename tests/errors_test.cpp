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

} // namespace

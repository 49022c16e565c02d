// The planner of realignment, in-process: what it chooses from tables of which program fits
// which case, one row per rule.
#include "plan.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// A table of programs against cases: row a, column b is '=' where program a fits case b, a
// digit for the points a wrong pair misses, '?' where the program cannot be held against the
// case.  A stream that does not end goes on beyond the table.
struct Table : plan::View {
    std::vector<std::string> rows;
    bool programs_ended, cases_ended;

    std::size_t programs() const override { return rows.size(); }
    std::size_t cases() const override { return rows.empty() ? 0 : rows[0].size(); }
    bool programs_end() const override { return programs_ended; }
    bool cases_end() const override { return cases_ended; }
    bool fits(std::size_t a, std::size_t b) const override { return rows[a][b] == '='; }
    int misses(std::size_t a, std::size_t b) const override {
        char c = rows[a][b];
        return c == '=' ? 0 : c == '?' ? plan::NOT_KNOWN : c - '0';
    }
    void cases_near(std::size_t a, std::vector<std::size_t> &out) const override {
        for (std::size_t b = 0; b < cases(); ++b)
            if (fits(a, b)) out.push_back(b);
    }
    void programs_near(std::size_t b, std::vector<std::size_t> &out) const override {
        for (std::size_t a = 0; a < programs(); ++a)
            if (fits(a, b)) out.push_back(a);
    }
};

// Programs and cases that fit along one diagonal: program a fits case a + shift (a program
// lost, or a case added, for each one of shift), wrong for the others at five points; with
// program `bad` wrong at one point for its case.
std::vector<std::string> diagonal(std::size_t programs, std::size_t cases, long shift,
                                  long bad = -1) {
    std::vector<std::string> rows(programs, std::string(cases, '5'));
    for (std::size_t a = 0; a < programs; ++a) {
        long b = static_cast<long>(a) + shift;
        if (b >= 0 && b < static_cast<long>(cases))
            rows[a][static_cast<std::size_t>(b)] = static_cast<long>(a) == bad ? '1' : '=';
    }
    return rows;
}

// The plan in words: its steps, then where they lead.
std::string describe(const plan::Plan &plan) {
    std::string text;
    for (const plan::Step &step : plan.steps) {
        switch (step.kind) {
        case plan::Kind::PAIR: text += "pair "; break;
        case plan::Kind::SWAP: text += "swap "; break;
        case plan::Kind::LONE_PROGRAMS: text += std::to_string(step.count) + " programs "; break;
        case plan::Kind::LONE_CASES: text += std::to_string(step.count) + " cases "; break;
        }
    }
    switch (plan.end) {
    case plan::End::STEP: return text + "| in step";
    case plan::End::EDGE: return text + "| to the end";
    case plan::End::LOST: return text + "| lost";
    }
    return text;
}

struct PlanCase {
    const char *name;
    std::vector<std::string> rows;
    bool programs_end, cases_end;
    std::size_t evidence;
    std::string plan;
};

void PrintTo(const PlanCase &row, std::ostream *os) {
    *os << row.name;
}

class Plans : public testing::TestWithParam<PlanCase> {};

TEST_P(Plans, AlignAsTheRuleSays) {
    const PlanCase &row = GetParam();
    Table table;
    table.rows = row.rows;
    table.programs_ended = row.programs_end;
    table.cases_ended = row.cases_end;
    EXPECT_EQ(describe(plan::realign(table, row.evidence)), row.plan);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Plans,
    testing::Values(
        // A wrong program before right ones is paired with its case.
        PlanCase{
            "WrongProgram", {"1555", "5=55", "55=5", "555="}, false, false, 2, "pair | in step"},
        PlanCase{"LostProgram", {"5=55", "55=5", "555="}, false, false, 2, "1 cases | in step"},
        PlanCase{"ExtraProgram",
                 {"5555", "=555", "5=55", "55=5"},
                 false,
                 false,
                 2,
                 "1 programs | in step"},
        // To the planner, a lost case is a program without its case, and an added case a case
        // without its program.
        PlanCase{"LostCase", {"5555", "=555", "5=55"}, false, false, 2, "1 programs | in step"},
        PlanCase{"ExtraCase", {"5=55", "55=5"}, false, false, 2, "1 cases | in step"},
        PlanCase{"Swap", {"5=55", "=555", "55=5"}, false, false, 2, "swap | in step"},
        PlanCase{"SwapAtTheEnd", {"5=", "=5"}, true, true, 2, "swap | in step"},
        // A run of alike cases (each program fits each of them): four programs added before it
        // are lone, not one paired wrong and three lone.
        PlanCase{"AddedBeforeAlikeCases",
                 {"55555", "55555", "55555", "55555",
                  "=====", "=====", "=====", "=====", "=====", "====="},
                 false,
                 true,
                 2,
                 "4 programs | in step"},
        // Near the end of the programs, the cases left over are lone, after the place in step.
        PlanCase{"EndOfThePrograms", {"5=55", "55=5"}, true, false, 2, "1 cases | in step"},
        PlanCase{"EndOfTheCases", {"55", "=5", "5=", "55"}, false, true, 2, "1 programs | in step"},
        PlanCase{"EndOfBothStreams", {"55", "55"}, true, true, 2, "pair pair | to the end"},
        // Past NEAR, through the index: nine programs lost, and three hundred cases lost.
        PlanCase{"NineLost", diagonal(20, 30, 9), false, false, 2, "9 cases | in step"},
        PlanCase{"ThreeHundredAdded", diagonal(320, 20, -300), false, false, 2,
                 "300 programs | in step"},
        // A wrong program beside a long slip is paired with the case it misses least of, and
        // the slip named where it is.
        PlanCase{"WrongAfterALongSlip", diagonal(20, 40, 15, 0), false, false, 2,
                 "15 cases pair | in step"},
        PlanCase{"WrongBeforeALongSlip",
                 [] {
                     std::vector<std::string> rows = diagonal(20, 40, 15);
                     rows[0] = std::string(40, '5');
                     rows[0][0] = '1';
                     return rows;
                 }(),
                 false, false, 2, "pair 15 cases | in step"},
        // Among alike cases, two pairs that fit by chance make a near alignment cheap; the
        // slip after which ten pairs are right is taken.
        PlanCase{"ChancePairsBeforeASlip",
                 [] {
                     std::vector<std::string> rows = diagonal(20, 30, 6);
                     rows[1][0] = rows[2][1] = '=';
                     return rows;
                 }(),
                 false, false, 2, "6 cases | in step"},
        // Nothing in step in reach: the head pair, and the planner is asked again.
        PlanCase{"NothingInStep", diagonal(20, 20, 100), false, false, 2, "pair | lost"},
        PlanCase{"HeadNotKnown", {"?5", "55"}, false, false, 2, "1 programs | lost"},
        // Out of step, two alike pairs in a row are not believed; ten are.
        PlanCase{"OutOfStepTwoAlike",
                 [] {
                     std::vector<std::string> rows = diagonal(20, 20, 100);
                     rows[0][5] = rows[1][6] = '=';
                     return rows;
                 }(),
                 false, false, 10, "pair | lost"},
        PlanCase{"OutOfStepTen", diagonal(20, 20, 3), false, false, 10, "3 cases | in step"}),
    [](const auto &row) { return row.param.name; });

} // namespace

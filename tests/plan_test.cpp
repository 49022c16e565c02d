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
    // Cases are alike when their columns are, programs when their rows are.
    bool alike_cases(std::size_t b, std::size_t c) const override {
        for (const std::string &row : rows)
            if (row[b] != row[c]) return false;
        return true;
    }
    bool alike_programs(std::size_t a, std::size_t c) const override { return rows[a] == rows[c]; }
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

// The plan in words: its steps, or how far it asks to see.
std::string describe(const plan::Plan &plan) {
    std::string text;
    for (const plan::Step &step : plan.steps) {
        switch (step.kind) {
        case plan::Kind::PAIR: text += " pair"; break;
        case plan::Kind::SWAP: text += " swap"; break;
        case plan::Kind::LONE_PROGRAMS:
            text += " " + std::to_string(step.count) + " programs";
            break;
        case plan::Kind::LONE_CASES: text += " " + std::to_string(step.count) + " cases"; break;
        }
    }
    if (plan.steps.empty()) text = " wants " + std::to_string(plan.wants);
    return text.substr(1);
}

struct PlanCase {
    const char *name;
    std::vector<std::string> rows;
    bool programs_end, cases_end;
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
    EXPECT_EQ(describe(plan::realign(table)), row.plan);
}

// Rows where program a fits case b exactly when `fit(a, b)`, wrong at five points elsewhere.
template <typename Fit>
std::vector<std::string> table(std::size_t programs, std::size_t cases, Fit fit) {
    std::vector<std::string> rows(programs, std::string(cases, '5'));
    for (std::size_t a = 0; a < programs; ++a)
        for (std::size_t b = 0; b < cases; ++b)
            if (fit(a, b)) rows[a][b] = '=';
    return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Plans,
    testing::Values(
        // A wrong program before right ones is paired with its case.
        PlanCase{"WrongProgram", {"1555", "5=55", "55=5", "555="}, true, true, "pair"},
        PlanCase{"LostProgram", {"5=55", "55=5", "555="}, true, true, "1 cases"},
        PlanCase{"ExtraProgram", {"5555", "=555", "5=55", "55=5"}, true, true, "1 programs"},
        // To the planner, a lost case is a program without its case, and an added case a case
        // without its program.
        PlanCase{"LostCase", diagonal(20, 20, -1), true, true, "1 programs"},
        PlanCase{"ExtraCase", {"5=55", "55=5"}, true, true, "1 cases"},
        PlanCase{"Swap", {"5=55", "=555", "55=5"}, false, false, "swap"},
        PlanCase{"SwapAtTheEnd", {"5=", "=5"}, true, true, "swap"},
        // A program right in place is no half of a swap, though it fits the case before it.
        PlanCase{"NoSwapWithARightProgram", {"5=5", "==5", "55="}, true, true, "pair"},
        // A run of alike cases (each program fits each of them): four programs added before it
        // are lone, not one paired wrong and three lone.
        PlanCase{"AddedBeforeAlikeCases",
                 {"55555", "55555", "55555", "55555",
                  "=====", "=====", "=====", "=====", "=====", "====="},
                 true,
                 true,
                 "4 programs"},
        // Near the end, a slip is weighed by what the ends leave: the case the programs lack
        // there would be left after the last program anyway.
        PlanCase{"NearTheEndOfThePrograms", {"5=55", "55=5"}, true, true, "1 cases"},
        PlanCase{"NearTheEndOfTheCases", {"55", "=5", "5=", "55"}, true, true, "1 programs"},
        PlanCase{"EndOfBothStreams", {"55", "55"}, true, true, "pair"},
        // Past NEAR, through the index: nine programs lost, and three hundred cases lost, each
        // believed once the view holds more right pairs after it than it leaves out.
        PlanCase{"NineLost", diagonal(40, 50, 9), false, false, "9 cases"},
        PlanCase{"ThreeHundredAdded", diagonal(620, 320, -300), false, true, "300 programs"},
        PlanCase{"SlipTooLongForTheView", diagonal(40, 50, 30), false, false, "wants 70"},
        // A wrong program beside a long slip is paired with the case it misses least of: after
        // the slip, or in place, the slip met at the next head.
        PlanCase{"WrongAfterALongSlip", diagonal(40, 60, 15, 0), false, false, "15 cases pair"},
        PlanCase{"WrongBeforeALongSlip",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 60, 15);
                     rows[0] = std::string(60, '5');
                     rows[0][0] = '1';
                     return rows;
                 }(),
                 false, false, "pair"},
        // Among alike cases, two pairs that fit by chance are no slip; the slip whose pairs
        // are right is.
        PlanCase{"ChancePairsBeforeASlip",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 50, 6);
                     rows[1][0] = rows[2][1] = '=';
                     return rows;
                 }(),
                 false, false, "6 cases"},
        // A slip at the head is believed beside the wrong programs that follow it.
        PlanCase{"SlipBeforeWrongPrograms",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 50, 1);
                     for (std::size_t a = 1; a < 4; ++a) rows[a] = std::string(50, '5');
                     return rows;
                 }(),
                 false, false, "1 cases"},
        // A writer's bug: every program wrong in step, or the first alone, or all but one in
        // ten; and a file of cases that is not theirs.  Each is a program wrong in place.
        PlanCase{"AllWrongInStep", table(30, 30, [](std::size_t, std::size_t) { return false; }),
                 true, true, "pair"},
        PlanCase{"FirstWrongTheRestRight", diagonal(30, 30, 0, 0), true, true, "pair"},
        PlanCase{"OneRightInTen",
                 table(40, 40, [](std::size_t a, std::size_t b) { return a == b && a % 10 == 9; }),
                 true, true, "pair"},
        PlanCase{"AnotherFileOfCases",
                 table(30, 60, [](std::size_t a, std::size_t b) { return (7 * a + 3) % 60 == b; }),
                 true, true, "pair"},
        // A run of alike cases after the head's: shifting by one makes as many pairs right as
        // position does, and a tie goes to position.
        PlanCase{"AlikeCasesAfterAWrongProgram",
                 table(9, 9, [](std::size_t, std::size_t b) { return b > 0; }), true, true, "pair"},
        // Nothing in sight: the planner asks for a view long enough to see the longest slip,
        // and with the ends in view pairs the head in place.
        PlanCase{"NothingInSightAsksForMore", diagonal(20, 20, 100), false, false, "wants 1002"},
        PlanCase{"NothingInStepToTheEnd", diagonal(20, 20, 100), true, true, "pair"},
        PlanCase{"HeadNotKnown", {"?5", "55"}, true, true, "1 programs"}),
    [](const auto &row) { return row.param.name; });

} // namespace

// The planner of realignment, in-process: what it chooses from tables of which program fits
// which case, one row per rule, and the cost of the alignment it makes held to a plain dynamic
// program over the whole streams.
#include "plan.hpp"

#include <algorithm>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// A table of programs against cases: row a, column b is '=' where program a fits case b, a
// digit for the points a wrong pair misses, '?' where the program cannot be held against the
// case.  A stream that does not end goes on beyond the table.  The view starts at program
// `head_program` and case `head_case`.
struct Table : plan::View {
    std::vector<std::string> rows;
    bool programs_ended = true, cases_ended = true;
    std::size_t head_program = 0, head_case = 0;

    std::uint64_t first_program() const override { return head_program; }
    std::uint64_t first_case() const override { return head_case; }
    std::size_t programs() const override { return rows.size() - head_program; }
    std::size_t cases() const override { return rows.empty() ? 0 : rows[0].size() - head_case; }
    bool programs_end() const override { return programs_ended; }
    bool cases_end() const override { return cases_ended; }
    bool cases_blocked() const override { return false; }
    char at(std::size_t a, std::size_t b) const { return rows[head_program + a][head_case + b]; }
    bool fits(std::size_t a, std::size_t b) const override { return at(a, b) == '='; }
    int misses(std::size_t a, std::size_t b) const override {
        char c = at(a, b);
        return c == '=' ? 0 : c == '?' ? plan::NOT_KNOWN : c - '0';
    }
    void fitting(std::size_t a, std::vector<std::size_t> &out) const override {
        for (std::size_t b = 0; b < cases(); ++b)
            if (fits(a, b)) out.push_back(b);
    }
};

// Rows where program a fits case b exactly when `fit(a, b)`, wrong at five points elsewhere.
std::vector<std::string> table(std::size_t programs, std::size_t cases,
                               const std::function<bool(std::size_t, std::size_t)> &fit) {
    std::vector<std::string> rows(programs, std::string(cases, '5'));
    for (std::size_t a = 0; a < programs; ++a)
        for (std::size_t b = 0; b < cases; ++b)
            if (fit(a, b)) rows[a][b] = '=';
    return rows;
}

// Programs and cases that fit along one diagonal: program a fits case a + shift (a program
// lost, or a case added, for each one of shift), with program `bad` wrong at one point for its
// case.
std::vector<std::string> diagonal(std::size_t programs, std::size_t cases, long shift,
                                  long bad = -1) {
    std::vector<std::string> rows = table(programs, cases, [shift](std::size_t a, std::size_t b) {
        return static_cast<long>(b) == static_cast<long>(a) + shift;
    });
    if (bad >= 0 && bad + shift >= 0 && bad + shift < static_cast<long>(cases))
        rows[static_cast<std::size_t>(bad)][static_cast<std::size_t>(bad + shift)] = '1';
    return rows;
}

// The plan in words: its step, or how far it asks to see.
std::string describe(const plan::Plan &plan) {
    if (plan.wants != 0) return "wants " + std::to_string(plan.wants);
    switch (plan.step.kind) {
    case plan::Kind::PAIR: return "pair";
    case plan::Kind::SWAP: return "swap";
    case plan::Kind::LONE_PROGRAMS: return std::to_string(plan.step.count) + " programs";
    case plan::Kind::LONE_CASES: return std::to_string(plan.step.count) + " cases";
    }
    return "";
}

struct PlanCase {
    const char *name;
    std::vector<std::string> rows;
    bool ends; // both streams end with the table
    std::string plan;
};

void PrintTo(const PlanCase &row, std::ostream *os) {
    *os << row.name;
}

class Plans : public testing::TestWithParam<PlanCase> {};

TEST_P(Plans, AlignAsTheRuleSays) {
    const PlanCase &row = GetParam();
    Table view;
    view.rows = row.rows;
    view.programs_ended = view.cases_ended = row.ends;
    plan::Planner planner;
    EXPECT_EQ(describe(planner.next(view)), row.plan);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Plans,
    testing::Values(
        // A wrong program before right ones is paired with its case.
        PlanCase{"WrongProgram", {"1555", "5=55", "55=5", "555="}, true, "pair"},
        PlanCase{"LostProgram", {"5=55", "55=5", "555="}, true, "1 cases"},
        PlanCase{"ExtraProgram", {"5555", "=555", "5=55", "55=5"}, true, "1 programs"},
        PlanCase{"LostCase", diagonal(20, 20, -1), true, "1 programs"},
        PlanCase{"ExtraCase", {"5=55", "55=5"}, true, "1 cases"},
        PlanCase{"Swap", {"5=55", "=555", "55=5"}, true, "swap"},
        PlanCase{"SwapAtTheEnd", {"5=", "=5"}, true, "swap"},
        // A program right in place is no half of a swap, though it fits the case before it.
        PlanCase{"NoSwapWithARightProgram", {"5=5", "==5", "55="}, true, "pair"},
        // Before a run of alike cases, four programs added are lone; so would five be, the fifth
        // paired with the last case instead of the fourth, at the same cost: the shorter run.
        PlanCase{"AddedBeforeAlikeCases",
                 {"55555", "55555", "55555", "55555",
                  "=====", "=====", "=====", "=====", "=====", "====="},
                 true,
                 "4 programs"},
        PlanCase{"EndOfBothStreams", {"55", "55"}, true, "pair"},
        PlanCase{"NineLost", diagonal(40, 50, 9), true, "9 cases"},
        PlanCase{"ThreeHundredAdded", diagonal(620, 320, -300), true, "300 programs"},
        // A wrong program beside a slip: the program paired wrong with the case after the run
        // costs as much as with its own and the run met at the next head; position goes first.
        PlanCase{"WrongAfterASlip", diagonal(40, 60, 15, 0), true, "pair"},
        PlanCase{"WrongBeforeASlip",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 60, 15);
                     rows[0] = std::string(60, '5');
                     return rows;
                 }(),
                 true, "pair"},
        // Two pairs that fit by chance are no slip; the slip whose pairs are right is.
        PlanCase{"ChancePairsBeforeASlip",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 50, 6);
                     rows[1][0] = rows[2][1] = '=';
                     return rows;
                 }(),
                 true, "6 cases"},
        PlanCase{"SlipBeforeWrongPrograms",
                 [] {
                     std::vector<std::string> rows = diagonal(40, 50, 1);
                     for (std::size_t a = 1; a < 4; ++a) rows[a] = std::string(50, '5');
                     return rows;
                 }(),
                 true, "1 cases"},
        // A writer's bug: every program wrong in step, or the first alone, or all but one in
        // ten; and a file of cases that is not theirs.  Each is a program wrong in place.
        PlanCase{"AllWrongInStep", table(30, 30, [](std::size_t, std::size_t) { return false; }),
                 true, "pair"},
        PlanCase{"FirstWrongTheRestRight", diagonal(30, 30, 0, 0), true, "pair"},
        PlanCase{"OneRightInTen",
                 table(40, 40, [](std::size_t a, std::size_t b) { return a == b && a % 10 == 9; }),
                 true, "pair"},
        PlanCase{"AnotherFileOfCases",
                 table(30, 30, [](std::size_t a, std::size_t b) { return (7 * a + 3) % 30 == b; }),
                 true, "pair"},
        PlanCase{"AlikeCasesAfterAWrongProgram",
                 table(9, 9, [](std::size_t, std::size_t b) { return b > 0; }), true, "pair"},
        // A stream that goes on past the view: the planner asks to see a window first.
        PlanCase{"AsksForAWindow", diagonal(20, 20, 3), false, "wants 4020"},
        PlanCase{"HeadNotKnown", {"?5", "55"}, true, "1 programs"}),
    [](const auto &row) { return row.param.name; });

// With the whole window in view and streams that go on, a slip of up to HORIZON / 2 is found at
// once, and one past the reach of the window is not.
TEST(Plans, SlipsWithinTheHorizon) {
    for (const auto &[shift, want] : std::vector<std::pair<long, std::string>>{
             {1000, "1000 cases"}, {-1000, "1000 programs"}, {2100, "pair"}}) {
        Table view;
        view.rows = diagonal(plan::WINDOW, plan::WINDOW, shift);
        view.programs_ended = view.cases_ended = false;
        plan::Planner planner;
        EXPECT_EQ(describe(planner.next(view)), want) << "slip of " << shift;
    }
}

// The least cost of aligning the whole tables, from the definition: each program paired with a
// case in order (0 when it fits, 2 when not) or left out (3), each case the same, and two
// neighbours that fit each other's cases and not their own swapped for 1.
long least_cost(const std::vector<std::string> &rows, std::size_t A, std::size_t B) {
    std::vector<std::vector<long>> cost(A + 3, std::vector<long>(B + 3, 0));
    auto fit = [&](std::size_t a, std::size_t b) { return rows[a][b] == '='; };
    for (std::size_t i = A + 1; i-- > 0;)
        for (std::size_t j = B + 1; j-- > 0;) {
            if (i == A && j == B) continue;
            long best = LONG_MAX;
            if (i < A) best = std::min(best, 3 + cost[i + 1][j]);
            if (j < B) best = std::min(best, 3 + cost[i][j + 1]);
            if (i < A && j < B) best = std::min(best, (fit(i, j) ? 0 : 2) + cost[i + 1][j + 1]);
            if (i + 1 < A && j + 1 < B && fit(i, j + 1) && fit(i + 1, j) && !fit(i, j) &&
                !fit(i + 1, j + 1))
                best = std::min(best, 1 + cost[i + 2][j + 2]);
            cost[i][j] = best;
        }
    return cost[0][0];
}

// What the checker does with the planner: a program right for its case is paired with it, and
// the planner decides each other head.  Returns the cost of the alignment made.
long planned_cost(const std::vector<std::string> &rows, std::size_t A, std::size_t B) {
    if (A == 0 || B == 0) return plan::LONE * static_cast<long>(A + B);
    Table view;
    view.rows = rows;
    plan::Planner planner;
    long cost = 0;
    std::size_t &i = view.head_program, &j = view.head_case;
    while (i < A && j < B) {
        if (rows[i][j] == '=') {
            ++i, ++j;
            continue;
        }
        const plan::Plan plan = planner.next(view);
        EXPECT_EQ(plan.wants, 0u);
        switch (plan.step.kind) {
        case plan::Kind::PAIR: cost += plan::WRONG, ++i, ++j; break;
        case plan::Kind::SWAP: cost += plan::SWAPPED, i += 2, j += 2; break;
        case plan::Kind::LONE_PROGRAMS:
            cost += plan::LONE * static_cast<long>(plan.step.count), i += plan.step.count;
            break;
        case plan::Kind::LONE_CASES:
            cost += plan::LONE * static_cast<long>(plan.step.count), j += plan.step.count;
            break;
        }
    }
    return cost + plan::LONE * static_cast<long>((A - i) + (B - j));
}

// Random small tables, of few fitting pairs, of many, and of alike cases (equal columns): the
// alignment the planner makes costs the least there is.
TEST(Plans, CostTheLeastThereIs) {
    std::mt19937 random(20261218);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t A = random() % 12, B = random() % 12;
        const unsigned density = 1 + random() % 6, kinds = 1 + random() % 8;
        std::vector<std::string> rows(A, std::string(B, '5'));
        std::vector<unsigned> kind(B);
        for (unsigned &k : kind) k = random() % kinds;
        for (std::size_t a = 0; a < A; ++a) {
            const unsigned wanted = random() % kinds;
            for (std::size_t b = 0; b < B; ++b)
                if (round % 2 == 0 ? kind[b] == wanted : random() % (3 * density) == 0)
                    rows[a][b] = '=';
        }
        ASSERT_EQ(planned_cost(rows, A, B), least_cost(rows, A, B)) << [&] {
            std::string text;
            for (const std::string &row : rows) text += row + "\n";
            return text;
        }();
    }
}

} // namespace

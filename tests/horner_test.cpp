// stackpoly --form horner: the program of five points holds D times their polynomial P, which
// has whole coefficients c0..c4 (D is the least common multiple of the Lagrange denominators'
// magnitudes, and depends on the five x alone), evaluates it by Horner's rule and divides by D.
// Every value it holds (x, a coefficient, c4*x, c4*x + c3, ..., D*P(x), D, P(x) truncated) is,
// at a given x and for a given set of five x, linear in the points' y, so over all y of the
// 32-bit range it is largest and smallest where each y is at one end of the range.  Running the
// programs of every set of x at every such pattern of extreme y, at every x, is then a proof,
// for all y, of where the programs fit their word: in 64 bits at every x from -40 to 50, and in
// 32 bits at every x of 0..10 for values up to 3,381 in magnitude (3,524 at the case's own x).
#include "support.hpp"

#include <bitset>
#include <climits>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numeric>
#include <optional>
#include <set>

namespace {

// Wide enough for D times P(x) at every x the tests run, and for the coefficients' sums.
__extension__ typedef __int128 Wide;

// The interpolation polynomial P through five points, worked out here with exact fractions
// and not as stackpoly works it out: P(x) is the sum, over each point k, of y_k times the
// product of (x - x_j) over the other points, divided by d_k, the product of (x_k - x_j).
class Polynomial {
  public:
    explicit Polynomial(const Points &points) : points_(points) {
        for (std::size_t k = 0; k < 5; ++k) {
            den_[k] = 1;
            for (std::size_t j = 0; j < 5; ++j)
                if (j != k) den_[k] *= points_[k].first - points_[j].first;
            d_ = std::lcm(d_, std::abs(den_[k]));
        }
    }

    // D: the least common multiple of the magnitudes of the d_k.
    std::int64_t denominator() const { return d_; }

    // D times P(x), a whole number.
    Wide scaled(std::int64_t x) const {
        Wide sum = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            Wide term = static_cast<Wide>(points_[k].second) * (d_ / den_[k]);
            for (std::size_t j = 0; j < 5; ++j)
                if (j != k) term *= x - points_[j].first;
            sum += term;
        }
        return sum;
    }

    // P(x) truncated toward zero, where it fits 64 bits.
    std::int64_t truncated(std::int64_t x) const {
        return static_cast<std::int64_t>(scaled(x) / d_);
    }

  private:
    Points points_;
    std::int64_t den_[5];
    std::int64_t d_ = 1;
};

// What a program of the Horner form holds: its coefficients, c[i] that of x^i, and its divisor.
struct Horner {
    std::int64_t c[5];
    std::int64_t d;
};

// Reads a program's lines as the Horner form: DUP three times; c4 pushed, MUL; c3, c2 and c1
// each pushed, ADD, MUL; c0 pushed, ADD; then NUM D, DIV, END.  A coefficient is pushed as NUM
// of its magnitude, followed by INV when it is negative.  Nothing when the lines are anything
// else.
std::optional<Horner> read_horner(const std::vector<std::string> &lines) {
    std::size_t at = 0;
    auto take = [&](const char *word) {
        if (at == lines.size() || lines[at] != word) return false;
        ++at;
        return true;
    };
    auto number = [&](std::int64_t &value) {
        if (at == lines.size() || lines[at].compare(0, 4, "NUM ") != 0) return false;
        std::string digits = lines[at++].substr(4);
        if (digits.empty() || digits.size() > 18 ||
            digits.find_first_not_of("0123456789") != std::string::npos ||
            (digits[0] == '0' && digits.size() > 1))
            return false;
        value = std::stoll(digits);
        if (take("INV")) {
            if (value == 0) return false; // a zero is never negated
            value = -value;
        }
        return true;
    };
    Horner h{};
    if (!take("DUP") || !take("DUP") || !take("DUP") || !number(h.c[4]) || !take("MUL"))
        return std::nullopt;
    for (int i = 3; i >= 1; --i)
        if (!number(h.c[i]) || !take("ADD") || !take("MUL")) return std::nullopt;
    if (!number(h.c[0]) || !take("ADD") || !number(h.d) || h.d <= 0 || !take("DIV") ||
        !take("END") || at != lines.size())
        return std::nullopt;
    return h;
}

// Fails the test unless `lines` are the Horner form of the polynomial through `points`: its
// divisor is D, and its coefficients are those of D*P, since at each of the five x they give
// D times the point's y, which only one polynomial of degree four does.
void expect_horner_form(const std::vector<std::string> &lines, const Points &points) {
    std::optional<Horner> h = read_horner(lines);
    ASSERT_TRUE(h) << "not of the Horner form:\n" << testing::PrintToString(lines);
    Polynomial p(points);
    EXPECT_EQ(h->d, p.denominator());
    for (const auto &[x, y] : points) {
        Wide value = 0;
        for (int i = 4; i >= 0; --i) value = value * x + h->c[i];
        EXPECT_TRUE(value == static_cast<Wide>(h->d) * y)
            << "at the point (" << x << ", " << y << ")";
    }
}

// Runs stackpoly --form horner on `cases`.
RunResult run_horner(const std::vector<Points> &cases) {
    Invocation how;
    how.args = {"--form", "horner"};
    return run_tool(how, format_input(cases));
}

std::vector<std::int64_t> range(std::int64_t first, std::int64_t last) {
    std::vector<std::int64_t> xs;
    for (std::int64_t x = first; x <= last; ++x) xs.push_back(x);
    return xs;
}

// Runs stackpoly --form horner on `cases` and checks each program: it is the Horner form of its
// case's points, completed to five, and the machine, in words of `rules`, runs it at every x of
// `xs` (at its own five x when `xs` is empty) without a fault, to P(x) truncated toward zero.
// Stops at the first program that fails: one tells, thousands would drown it.  Returns what
// stackpoly wrote.
std::string expect_horner_programs(const std::vector<Points> &cases, machine::Rules rules,
                                   const std::vector<std::int64_t> &xs) {
    RunResult r = run_horner(cases);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string rest;
    std::vector<std::vector<std::string>> programs = split_programs(r.out, &rest);
    EXPECT_EQ(rest, "");
    EXPECT_EQ(programs.size(), cases.size());
    machine::Machine m = text_machine(r.out, rules);
    machine::Program program;
    for (std::size_t i = 0; i < std::min(programs.size(), cases.size()); ++i) {
        Points points = complete(cases[i]);
        SCOPED_TRACE(testing::PrintToString(points));
        expect_horner_form(programs[i], points);
        try {
            if (!m.read_next(program)) {
                ADD_FAILURE() << "no program";
                break;
            }
        } catch (const machine::Fault &fault) {
            ADD_FAILURE() << "line " << fault.line << ": " << fault.reason();
            break;
        }
        std::vector<std::int64_t> at = xs;
        if (at.empty())
            for (const auto &point : points) at.push_back(point.first);
        machine::Outcome outcome;
        m.run(program, at.data(), at.size(), outcome);
        if (const machine::Fault *fault = outcome.first()) {
            ADD_FAILURE() << "line " << fault->line << ": " << fault->reason();
        } else {
            Polynomial p(points);
            std::vector<std::int64_t> expected;
            for (std::int64_t x : at) expected.push_back(p.truncated(x));
            EXPECT_EQ(outcome.results, expected) << "at x = " << testing::PrintToString(at);
        }
        if (testing::Test::HasFailure()) break;
    }
    return r.out;
}

// Every set of five x from 0..10, in increasing order, with each of the 32 patterns of `low`
// and `high` as their values: 462 sets, 14,784 cases.
std::vector<Points> extreme_cases(std::int64_t low, std::int64_t high) {
    std::vector<Points> cases;
    for (unsigned set = 0; set < 1u << 11; ++set) {
        if (std::bitset<11>(set).count() != 5) continue;
        for (unsigned pattern = 0; pattern < 32; ++pattern) {
            Points points;
            for (int x = 0; x <= 10; ++x)
                if (set >> x & 1) points.push_back({x, pattern >> points.size() & 1 ? high : low});
            cases.push_back(points);
        }
    }
    return cases;
}

// In 64-bit words every program runs at every x from -40 to 50, whatever its points' y, and
// gives P(x) truncated there; the range is the widest, as at -41 and at 51 a program of one set
// of x overflows (at the last MUL, which makes x times c4*x^3 + c3*x^2 + c2*x + c1).
TEST(Horner, EveryProgramFitsSixtyFourBitsFromMinus40To50) {
    std::vector<Points> cases = extreme_cases(INT32_MIN, INT32_MAX);
    ASSERT_EQ(cases.size(), 462u * 32);
    std::string out = expect_horner_programs(cases, {}, range(-40, 50));
    if (testing::Test::HasFailure()) return;

    machine::Machine m = text_machine(out);
    machine::Program program;
    const std::int64_t ends[] = {-41, 51};
    std::set<std::vector<int>> overflowing[2]; // the sets of x whose programs overflow there
    for (const Points &points : cases) {
        ASSERT_TRUE(m.read_next(program));
        machine::Outcome outcome;
        m.run(program, ends, 2, outcome);
        for (std::size_t end = 0; end < 2; ++end) {
            if (outcome.faults[end].line == 0) continue;
            EXPECT_EQ(outcome.faults[end].trouble, machine::Trouble::TOO_LARGE);
            std::vector<int> xs;
            for (const auto &point : points) xs.push_back(point.first);
            overflowing[end].insert(xs);
        }
    }
    EXPECT_EQ(overflowing[0], (std::set<std::vector<int>>{{1, 6, 7, 8, 10}}));
    EXPECT_EQ(overflowing[1], (std::set<std::vector<int>>{{0, 2, 3, 4, 9}}));
}

struct SameSet {
    const char *name;
    std::vector<Points> cases; // each completes to the same five points, in some order
};

void PrintTo(const SameSet &row, std::ostream *os) {
    *os << row.name;
}

class SamePoints : public testing::TestWithParam<SameSet> {};

// The program depends on the five points alone: not on the order they come in, nor on which of
// them the case gives and which the completion adds.
TEST_P(SamePoints, GiveTheSameProgramInAnyOrder) {
    std::string out = expect_horner_programs(GetParam().cases, {}, range(0, 10));
    std::string rest;
    std::vector<std::vector<std::string>> programs = split_programs(out, &rest);
    ASSERT_EQ(programs.size(), GetParam().cases.size());
    for (std::size_t i = 1; i < programs.size(); ++i)
        EXPECT_EQ(programs[i], programs[0]) << "case " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SamePoints,
    testing::Values(
        // The largest D, 60480, with values at both ends of the range.
        SameSet{"FivePointsInFourOrders",
                {{{0, INT32_MIN}, {1, INT32_MAX}, {4, -5}, {8, 7}, {10, INT32_MAX}},
                 {{10, INT32_MAX}, {8, 7}, {4, -5}, {1, INT32_MAX}, {0, INT32_MIN}},
                 {{4, -5}, {0, INT32_MIN}, {10, INT32_MAX}, {1, INT32_MAX}, {8, 7}},
                 {{8, 7}, {10, INT32_MAX}, {1, INT32_MAX}, {0, INT32_MIN}, {4, -5}}}},
        SameSet{"OnePointOrAllFive",
                {{{3, -9}},
                 {{1, 0}, {3, -9}},
                 {{4, 0}, {3, -9}, {0, 0}},
                 {{4, 0}, {3, -9}, {2, 0}, {1, 0}, {0, 0}}}},
        SameSet{"HighXCompletedFromZero",
                {{{10, 5}, {9, -6}, {8, 7}},
                 {{1, 0}, {10, 5}, {8, 7}, {9, -6}},
                 {{9, -6}, {0, 0}, {8, 7}, {1, 0}, {10, 5}}}},
        // Every coefficient is 0, pushed without INV.
        SameSet{"AllZero", {{{5, 0}}, {{2, 0}, {5, 0}}, {{5, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}}}),
    [](const auto &row) { return row.param.name; });

struct Bound {
    const char *name;
    std::int64_t most; // the largest magnitude of y that 32-bit words take
    bool own_x;        // at the case's own five x alone, rather than at every x of 0..10
    Points past;       // a case just past the bound
    const char *fault; // what stackvm --bits 32 says of its program there
};

void PrintTo(const Bound &row, std::ostream *os) {
    *os << row.name;
}

class ThirtyTwoBits : public testing::TestWithParam<Bound> {};

// Values of magnitude up to the bound give programs that run in 32-bit words, for every set of
// x; a case just past it faults, reported as such, where 64-bit words run it to the right
// values.
TEST_P(ThirtyTwoBits, HoldUpToTheBoundAndFaultJustPastIt) {
    const Bound &bound = GetParam();
    machine::Rules rules;
    rules.bits = 32;
    rules.exact = bound.own_x; // at its own x every division is exact
    expect_horner_programs(extreme_cases(-bound.most, bound.most), rules,
                           bound.own_x ? std::vector<std::int64_t>{} : range(0, 10));

    RunResult program = run_horner({bound.past});
    ASSERT_EQ(program.exit_code, 0) << program.err;
    Polynomial p(bound.past);
    std::vector<std::string> xs;
    std::string expected;
    if (bound.own_x)
        for (const auto &point : bound.past) xs.push_back(std::to_string(point.first));
    else
        for (std::int64_t x = 0; x <= 10; ++x) xs.push_back(std::to_string(x));
    for (const std::string &x : xs)
        expected += (expected.empty() ? "" : " ") + std::to_string(p.truncated(std::stoll(x)));

    RunResult wide = run_stackvm(xs, program.out);
    EXPECT_EQ(wide.exit_code, 0) << wide.err;
    EXPECT_EQ(wide.out, expected + "\n");
    xs.insert(xs.begin(), {"--bits", "32"});
    RunResult narrow = run_stackvm(xs, program.out);
    EXPECT_EQ(narrow.exit_code, 1);
    EXPECT_EQ(narrow.out, "");
    EXPECT_EQ(narrow.err, bound.fault);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThirtyTwoBits,
    testing::Values(
        // At x = 3 alone, the last MUL makes 3 times 715901760.
        Bound{"EveryXOfTheDomain",
              3381,
              false,
              {{1, -3382}, {6, 3382}, {7, -3382}, {8, 3382}, {10, -3382}},
              "stackvm: program 1, line 16: at x = 3: 3 MUL 715901760 overflows a 32-bit word\n"},
        // Here it is c1 itself, pushed at any x, that leaves the word.
        Bound{"TheCasesOwnX",
              3524,
              true,
              {{1, -3525}, {6, 3525}, {7, -3525}, {8, 3525}, {10, -3525}},
              "stackvm: program 1, line 14: NUM operand \"2147528700\" does not fit in a 32-bit "
              "word\n"}),
    [](const auto &row) { return row.param.name; });

} // namespace

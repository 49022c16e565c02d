// stackpoly --form exact, in either word: every program gives the polynomial's value truncated
// toward zero at every x of its range where that value fits the word, and faults everywhere
// else; run here by stackvm and held to the value computed from the points by the test's own
// exact arithmetic.  And a proof that no step of a 64-bit program leaves the word, for every set
// of five x and every y, from bounds on each step.
#include "support.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

__extension__ typedef __int128 Wide;

// Every set of five x of 0..10, in increasing order.
std::vector<std::array<int, 5>> every_set() {
    std::vector<std::array<int, 5>> sets;
    for (int bits = 0; bits < 1 << 11; ++bits) {
        if (__builtin_popcount(static_cast<unsigned>(bits)) != 5) continue;
        std::array<int, 5> set{};
        for (int x = 0, n = 0; x <= 10; ++x)
            if (bits >> x & 1) set[static_cast<std::size_t>(n++)] = x;
        sets.push_back(set);
    }
    return sets;
}

// The polynomial through five points at x, truncated toward zero: the sum of y_k times the
// product of (x - x_j) / (x_k - x_j), over one common denominator.
Wide truncated(const Points &points, std::int64_t x) {
    Wide den[5], common = 1;
    for (std::size_t k = 0; k < 5; ++k) {
        den[k] = 1;
        for (std::size_t j = 0; j < 5; ++j)
            if (j != k) den[k] *= points[k].first - points[j].first;
        const auto d = static_cast<std::int64_t>(den[k] < 0 ? -den[k] : den[k]);
        common = std::lcm(static_cast<std::int64_t>(common), d);
    }
    Wide num = 0;
    for (std::size_t k = 0; k < 5; ++k) {
        Wide term = points[k].second * (common / den[k]);
        for (std::size_t j = 0; j < 5; ++j)
            if (j != k) term *= x - points[j].first;
        num += term;
    }
    return num / common; // truncates toward zero, as DIV does
}

// The four values of y at the edges of the word and at 0.
constexpr std::int64_t EDGES[] = {INT32_MIN, INT32_MIN + 1, 0, INT32_MAX};

// Every set of five x with eight patterns of y at the edges, and random cases of one to five
// points: their points completed to five, and the input that gives them.
std::vector<Points> edge_cases() {
    std::vector<Points> cases;
    std::mt19937_64 rng(17);
    for (const auto &set : every_set()) {
        for (int pattern = 0; pattern < 8; ++pattern) {
            Points points;
            std::uniform_int_distribution<std::size_t> pick(0, 3);
            for (int x : set) points.push_back({x, EDGES[pick(rng)]});
            cases.push_back(points);
        }
    }
    for (int i = 0; i < 400; ++i) cases.push_back(random_case(rng));
    return cases;
}

// The program of each case, in the exact form for `bits`, run at each of xs by stackvm with
// --keep-going: each value right where it fits the word and x lies in the range, a fault
// elsewhere.
void expect_exact(int bits, const std::vector<std::int64_t> &xs, std::int64_t low,
                  std::int64_t high) {
    const std::vector<Points> cases = edge_cases();
    Invocation how;
    how.args = {"--form", "exact", "--bits", std::to_string(bits)};
    RunResult made = run_tool(how, format_input(cases));
    ASSERT_EQ(made.exit_code, 0) << made.err;
    std::vector<std::string> args = {"--keep-going", "--bits", std::to_string(bits)};
    for (std::int64_t x : xs) args.push_back(std::to_string(x));
    RunResult ran = run_stackvm(args, made.out);
    std::istringstream lines(ran.out);
    const Wide least = bits == 32 ? INT32_MIN : INT64_MIN,
               most = bits == 32 ? INT32_MAX : INT64_MAX;
    std::size_t wrong = 0;
    for (const Points &given : cases) {
        const Points points = complete(given);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::istringstream values(line);
        for (std::int64_t x : xs) {
            std::string got;
            values >> got;
            // Beyond the range a fault is wanted, whatever the value (too large, far out, for
            // the test's own 128 bits).
            const bool inside = x >= low && x <= high;
            const Wide want = inside ? truncated(points, x) : 0;
            const bool fits = inside && want >= least && want <= most;
            const std::string expected =
                fits ? std::to_string(static_cast<std::int64_t>(want)) : std::string("?");
            if (got != expected && ++wrong <= 5)
                ADD_FAILURE() << bits << " bits, case " << format_input({given}) << "x = " << x
                              << ": got " << got << ", want " << expected;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

TEST(Exact, In64BitWordsEveryValueOfTheRangeAndAFaultBeyond) {
    std::vector<std::int64_t> xs = {-276, 286, -1000000, 1000000};
    for (std::int64_t x = -285; x <= 295; x += 10) xs.push_back(x);
    for (std::int64_t x = 0; x <= 10; ++x) xs.push_back(x);
    expect_exact(64, xs, -275, 285);
}

TEST(Exact, In32BitWordsEveryValueThatFitsAndAFaultElsewhere) {
    std::vector<std::int64_t> xs = {-5, 15, -2147483648, 2147483647};
    for (std::int64_t x = -1; x <= 11; ++x) xs.push_back(x);
    expect_exact(32, xs, 0, 10);
}

// stackvm --check holds the exact form to its values (its layout is neither of the other
// forms'), and passes it at every X of its range.
TEST(Exact, CheckPassesItAtEveryXOfItsRange) {
    const std::vector<Points> cases = edge_cases();
    const std::string input = format_input(cases);
    TempFile file(input);
    for (const char *bits : {"64", "32"}) {
        Invocation how;
        how.args = {"--form", "exact", "--bits", bits};
        RunResult r = run_stackvm(
            {"--bits", bits, "--check", file.path, bits[0] == '6' ? "-275..285" : "0..10"},
            run_tool(how, input).out);
        EXPECT_EQ(r.out, "") << bits;
        EXPECT_EQ(r.exit_code, 0) << bits;
    }
}

// ---- The proof, in 64-bit words ----
//
// A program of the 64-bit form computes, at u = x - 5 from -280 to 280: the guard u u C; Q(u)
// by Horner's rule; R(u) by Horner's rule; where P changes sign, T(u) = K - S(u) by Horner's
// rule, T DIV (K + 1), times D - 1, plus R; that DIV D; plus Q.  Each coefficient of Q is
// A_i = floor(c_i / D), c_i linear in y, so each step of Q's Horner is a linear form in y, over
// D, plus rounding: less than 1 for each coefficient in it, and for A_0 the lift that makes R
// nonnegative, at most 280^3 + 281.  The bound of a linear form a . y over |y| <= 2^31 is
// 2^31 sum |a_k|.  R's coefficients lie in [0, D), its constant lifted by at most
// D (280^3 + 281); S is a product of at most four factors 2u - m with odd m of -559..559.

constexpr std::int64_t EDGE = 280;

// Coefficients in u of D / d_k times the product of (5 + u - x_j) over j != k, for each k: D
// times the Lagrange basis polynomials of the set around 5, and D.
struct Basis {
    Wide w[5][5];
    std::int64_t d;
};

Basis basis_of(const std::array<int, 5> &set) {
    Basis b{};
    std::int64_t den[5];
    b.d = 1;
    for (std::size_t k = 0; k < 5; ++k) {
        den[k] = 1;
        for (std::size_t j = 0; j < 5; ++j)
            if (j != k) den[k] *= set[k] - set[j];
        b.d = std::lcm(b.d, den[k] < 0 ? -den[k] : den[k]);
    }
    for (std::size_t k = 0; k < 5; ++k) {
        Wide poly[5] = {b.d / den[k], 0, 0, 0, 0}; // times (u + 5 - x_j), one j at a time
        for (std::size_t j = 0, deg = 0; j < 5; ++j) {
            if (j == k) continue;
            const std::int64_t shift = 5 - set[j];
            ++deg;
            for (std::size_t i = deg; i > 0; --i) poly[i] = poly[i - 1] + shift * poly[i];
            poly[0] *= shift;
        }
        for (std::size_t i = 0; i < 5; ++i) b.w[k][i] = poly[i];
    }
    return b;
}

TEST(Exact, EveryStepOfA64BitProgramFitsTheWord) {
    const Wide y = Wide{1} << 31;                    // the most |y| of a point
    const Wide lift = EDGE * EDGE * EDGE + EDGE + 1; // the most A_0 gives up to R
    // S's factors 2u - m, m odd in -559..559, and K, the most |S| reaches.
    const Wide factor = 2 * EDGE + 559, k_most = Wide{1119} * 1119 * 1119 * 1119;
    Wide worst = 0; // the largest bound of a step
    for (const auto &set : every_set()) {
        const Basis b = basis_of(set);
        for (std::int64_t u = -EDGE; u <= EDGE; ++u) {
            const Wide au = u < 0 ? -u : u;
            // Q: h_j = sum over i >= j of A_i u^(i - j), D h_j = sum_k y_k l_k + rounding, the
            // forms l_k = sum over i >= j of w_ki u^(i - j), each floor less than 1 by itself.
            Wide l[5] = {0, 0, 0, 0, 0}, rounding = 0;
            // R: its steps, each coefficient below D, its constant lifted.
            Wide r = 0;
            for (int j = 4; j >= 0; --j) {
                Wide sum = 0;
                for (std::size_t k = 0; k < 5; ++k) {
                    l[k] = l[k] * u + b.w[k][static_cast<std::size_t>(j)];
                    sum += l[k] < 0 ? -l[k] : l[k];
                }
                rounding = rounding * au + 1 + (j == 0 ? lift : 0);
                const Wide h = sum * y / b.d + 1 + rounding;
                r = r * au + b.d + (j == 0 ? b.d * lift : 0);
                // The step and, but for the last, the product by u after it.
                worst = std::max({worst, h, j > 0 ? h * au : 0, r, j > 0 ? r * au : 0});
            }
            // R + sigma (D - 1); Q plus its quotient by D, the value truncated.
            worst = std::max(worst, r + b.d);
            // T = K - S by Horner's rule: each step at most |S| + K, and the product by u.
            const Wide t = factor * factor * factor * factor + k_most + 1;
            worst = std::max({worst, t * (au + 1)});
            // The guard, which the word holds on the range alone.
            EXPECT_LE(Wide{u * u} * (INT64_MAX / (EDGE * EDGE)), Wide{INT64_MAX});
        }
    }
    EXPECT_GT(Wide{(EDGE + 1) * (EDGE + 1)} * (INT64_MAX / (EDGE * EDGE)), Wide{INT64_MAX});
    EXPECT_LE(worst, Wide{INT64_MAX});
    std::printf("The largest bound of a step: %.4f of the 64-bit word.\n",
                static_cast<double>(worst) / static_cast<double>(INT64_MAX));
}

} // namespace

// The polynomial of a case in integers, from a table made by the compiler for every set of five
// x from 0 to 10.  stackpoly --form horner makes the same table at start-up in program.cpp,
// which stands alone.
#include "polynomial.hpp"

namespace polynomial {

namespace {

// What the polynomial through five x is made of, whatever their y: D, and for the point of rank
// r (its place among the five x in increasing order) the coefficients of
// (D / d_r) · (x - x_j) for every other x_j, d_r being the product of (x_r - x_j) for them.  Then
// D·P(x) is the sum over the points of y_r times that product.
struct Basis {
    std::int32_t d;
    std::int32_t m[5][5];  // m[r][k]: of x^k, for the point of rank r
    std::uint8_t rank[11]; // by x: its rank, for the five x of the set
};

// The sets of five x from 0 to 10: 11 choose 5.
constexpr std::size_t SETS = 462;

struct Table {
    std::uint16_t index[1 << 11] = {}; // by set, bit x for each x: its place in `bases`
    Basis bases[SETS] = {};
    std::int64_t weight = 0;  // the largest sum over a set's points of D / |d_r|
    std::int64_t largest = 0; // the largest |m[r][k]|
};

constexpr std::int64_t magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

constexpr std::int64_t gcd(std::int64_t a, std::int64_t b) {
    while (b != 0) {
        const std::int64_t rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

constexpr Table make_table() {
    Table table;
    std::size_t n = 0;
    for (unsigned set = 0; set < 1u << 11; ++set) {
        if (__builtin_popcount(set) != 5) continue;
        Basis &basis = table.bases[n];
        std::int64_t x[5] = {};
        for (std::int64_t v = 0, k = 0; v <= 10; ++v) {
            if (!(set >> v & 1)) continue;
            basis.rank[v] = static_cast<std::uint8_t>(k);
            x[k++] = v;
        }
        std::int64_t den[5] = {}, d = 1;
        for (int r = 0; r < 5; ++r) {
            den[r] = 1;
            for (int j = 0; j < 5; ++j)
                if (j != r) den[r] *= x[r] - x[j];
            d = d / gcd(d, magnitude(den[r])) * magnitude(den[r]);
        }
        basis.d = static_cast<std::int32_t>(d);
        std::int64_t weight = 0;
        for (int r = 0; r < 5; ++r) {
            // The product of (x - x_j), one factor at a time, p[k] of x^k.
            std::int64_t p[5] = {1, 0, 0, 0, 0};
            for (int j = 0, degree = 0; j < 5; ++j) {
                if (j == r) continue;
                for (int k = ++degree; k > 0; --k) p[k] = p[k - 1] - x[j] * p[k];
                p[0] *= -x[j];
            }
            const std::int64_t w = d / den[r];
            weight += magnitude(w);
            for (int k = 0; k < 5; ++k) {
                basis.m[r][k] = static_cast<std::int32_t>(w * p[k]);
                if (magnitude(w * p[k]) > table.largest) table.largest = magnitude(w * p[k]);
            }
        }
        if (weight > table.weight) table.weight = weight;
        table.index[set] = static_cast<std::uint16_t>(n++);
    }
    return table;
}

constexpr Table TABLE = make_table();

// Why LARGEST_X is safe.  A y lies within 2^31, and the coefficients of (x - x_j) over four x_j
// from 0 to 10 are those of (x + x_j) up to sign, so every step of Horner's rule at x, and the
// sum it ends with, stays within 2^31 · weight · (|x| + 10)^4: weight is 918, and at
// |x| = 10^6 that is below 2^121.  truncates_to adds |got · d|, below 2^63 · 2^16.  Both stay far
// inside the 127 bits of a Wide; the coefficients, within 5 · 2^31 · largest, fit in 64 bits.
__extension__ typedef unsigned __int128 Unsigned;
constexpr Unsigned bound(std::int64_t x) {
    const Unsigned reach = static_cast<Unsigned>(x) + 10;
    return (Unsigned{1} << 31) * static_cast<Unsigned>(TABLE.weight) * reach * reach * reach *
           reach;
}
static_assert(bound(LARGEST_X) < Unsigned{1} << 121, "D·P(x) may leave a Wide at LARGEST_X");
static_assert(TABLE.largest < std::int64_t{1} << 28, "the coefficients may leave 64 bits");
static_assert(
    [] {
        for (const Basis &basis : TABLE.bases)
            if (basis.d <= 0 || basis.d >= 1 << 16) return false;
        return true;
    }(),
    "a D outside 16 bits");

} // namespace

Scaled of(const cases::Case &points) {
    unsigned set = 0;
    for (std::int64_t x : points.x) set |= 1u << x;
    const Basis &basis = TABLE.bases[TABLE.index[set]];
    Scaled scaled{{}, basis.d};
    for (std::size_t i = 0; i < 5; ++i) {
        // The points a case is completed with have y 0, and add nothing.
        if (points.y[i] == 0) continue;
        const std::int32_t *m = basis.m[basis.rank[points.x[i]]];
        for (std::size_t k = 0; k < 5; ++k) scaled.c[k] += points.y[i] * m[k];
    }
    return scaled;
}

} // namespace polynomial

// The exact value of a case's interpolation polynomial at any x that `stackvm --check CASES X...`
// takes, in integers: P(x) is D·P(x) / D, where D, the least common multiple of the five
// Lagrange denominators, makes every coefficient of D·P whole.  A program checked at an X must
// give P(X) truncated toward zero.
#pragma once

#include "cases.hpp"

#include <array>
#include <cstdint>

namespace polynomial {

// Integers of 128 bits, which hold D·P(x) at every x up to LARGEST_X (see polynomial.cpp).
__extension__ typedef __int128 Wide;

// The largest |x| at which --check runs a program beside its points.
inline constexpr std::int64_t LARGEST_X = 1000000;

// The polynomial of a case, scaled: P(x) = (c[4] x^4 + c[3] x^3 + ... + c[0]) / d, d > 0.
struct Scaled {
    std::array<std::int64_t, 5> c;
    std::int64_t d;

    // D·P(x), by Horner's rule, for |x| <= LARGEST_X.  The steps are taken in 64 bits while
    // they fit, as they do at most X of most cases: a step of 128 bits takes three
    // multiplications.
    Wide at(std::int64_t x) const {
        std::int64_t n = c[4];
        int k = 3;
        for (; k >= 0; --k)
            if (__builtin_mul_overflow(n, x, &n) || __builtin_add_overflow(n, c[k], &n)) break;
        if (k < 0) return n;
        Wide v = c[4];
        for (k = 3; k >= 0; --k) v = v * x + c[k];
        return v;
    }
};

// The polynomial through the five points of a case.
Scaled of(const cases::Case &points);

// Whether `got` is n / d truncated toward zero, for d > 0, told without dividing: the remainder
// it leaves lies between 0 and d, on the side of n's sign.
inline bool truncates_to(Wide n, std::int64_t d, std::int64_t got) {
    // In 64 bits where n and the remainder fit, as at at().
    std::int64_t product, left;
    if (n == static_cast<std::int64_t>(n) && !__builtin_mul_overflow(got, d, &product) &&
        !__builtin_sub_overflow(static_cast<std::int64_t>(n), product, &left))
        return n >= 0 ? left >= 0 && left < d : left <= 0 && left > -d;
    const Wide rest = n - static_cast<Wide>(got) * d;
    return n >= 0 ? rest >= 0 && rest < d : rest <= 0 && rest > -d;
}

} // namespace polynomial

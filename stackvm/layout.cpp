// Telling stackpoly's layouts from the commands of a program.
#include "layout.hpp"

#include "machine.hpp"

#include <array>
#include <cstring>
#include <string>

namespace layout {

namespace {

using machine::Op;

// stackpoly's default form for five points: each term a product of four factors x - x_j,
// divided by its denominator and multiplied by its y, the first four each between a DUP and a
// SWP; then the four ADD and END.  A NUM stands for its INV too, if one follows it.
std::basic_string<Op> default_form() {
    std::basic_string<Op> term;
    for (int j = 0; j < 3; ++j) term += {Op::DUP, Op::NUM, Op::SUB, Op::SWP};
    term += {Op::NUM, Op::SUB, Op::MUL, Op::MUL, Op::MUL, Op::NUM, Op::DIV, Op::NUM, Op::MUL};
    std::basic_string<Op> all;
    for (int k = 0; k < 4; ++k) all += Op::DUP + term + Op::SWP;
    all += term;
    all.append(4, Op::ADD);
    return all + Op::END;
}

// stackpoly's Horner form: three copies of x, the five coefficients by Horner's rule, the
// common denominator's DIV, END.
std::basic_string<Op> horner_form() {
    std::basic_string<Op> all(3, Op::DUP);
    all += {Op::NUM, Op::MUL};
    for (int i = 0; i < 3; ++i) all += {Op::NUM, Op::ADD, Op::MUL};
    return all + std::basic_string<Op>{Op::NUM, Op::ADD, Op::NUM, Op::DIV, Op::END};
}

// The command of a line that the machine has read, by its first two bytes, from the machine's
// table of commands.
struct ByTwo {
    std::array<Op, 1 << 16> op{};
    std::array<bool, 1 << 16> known{};
    ByTwo() {
        for (const machine::Command &c : machine::commands) {
            const std::size_t at =
                static_cast<unsigned char>(c.name[0]) << 8 | static_cast<unsigned char>(c.name[1]);
            op[at] = c.op;
            known[at] = true;
        }
    }
};

} // namespace

Layout of(std::string_view text) {
    static const std::basic_string<Op> DEFAULT = default_form();
    static const std::basic_string<Op> HORNER = horner_form();
    static const ByTwo by_two;
    // Each line's command held against both layouts at once, as long as either is left.
    bool is_default = true, is_horner = true;
    std::size_t n = 0; // commands so far, a NUM's INV left out
    bool after_num = false;
    const char *s = text.data(), *end = s + text.size();
    while (s + 2 <= end && (is_default || is_horner)) {
        const std::size_t at =
            static_cast<unsigned char>(s[0]) << 8 | static_cast<unsigned char>(s[1]);
        if (!by_two.known[at]) return Layout::OTHER;
        const Op op = by_two.op[at];
        if (!(op == Op::INV && after_num)) {
            is_default = is_default && n < DEFAULT.size() && DEFAULT[n] == op;
            is_horner = is_horner && n < HORNER.size() && HORNER[n] == op;
            ++n;
        }
        after_num = op == Op::NUM;
        // Most lines are a command alone; the rest, a NUM's operand or a CR, are searched.
        if (s + 3 < end && s[3] == '\n') {
            s += 4;
            continue;
        }
        const void *line_end = std::memchr(s, '\n', static_cast<std::size_t>(end - s));
        if (!line_end) break;
        s = static_cast<const char *>(line_end) + 1;
    }
    if (is_default && n == DEFAULT.size()) return Layout::DEFAULT;
    if (is_horner && n == HORNER.size()) return Layout::HORNER;
    return Layout::OTHER;
}

} // namespace layout

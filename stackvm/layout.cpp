// Telling stackpoly's layouts from the commands of a program.
#include "layout.hpp"

#include "machine.hpp"

#include <string>

namespace layout {

namespace {

// A program's commands as one letter each, from their rows in the machine's table, with the
// INV after a NUM left out: the operand's sign is not the layout's.
char letter(machine::Op op) {
    return static_cast<char>('a' + static_cast<int>(op));
}

// stackpoly's default form for five points: each term a product of four factors x - x_j,
// divided by its denominator and multiplied by its y, the first four each between a DUP and a
// SWP; then the four ADD and END.
std::string default_form() {
    using machine::Op;
    std::string term;
    for (int j = 0; j < 3; ++j)
        term += {letter(Op::DUP), letter(Op::NUM), letter(Op::SUB), letter(Op::SWP)};
    term += {letter(Op::NUM), letter(Op::SUB), letter(Op::MUL), letter(Op::MUL), letter(Op::MUL),
             letter(Op::NUM), letter(Op::DIV), letter(Op::NUM), letter(Op::MUL)};
    std::string all;
    for (int k = 0; k < 4; ++k) all += letter(Op::DUP) + term + letter(Op::SWP);
    all += term;
    all.append(4, letter(Op::ADD));
    return all + letter(Op::END);
}

// stackpoly's Horner form: three copies of x, the five coefficients by Horner's rule, the
// common denominator's DIV, END.
std::string horner_form() {
    using machine::Op;
    std::string all(3, letter(Op::DUP));
    all += {letter(Op::NUM), letter(Op::MUL)};
    for (int i = 0; i < 3; ++i) all += {letter(Op::NUM), letter(Op::ADD), letter(Op::MUL)};
    return all + std::string{letter(Op::NUM), letter(Op::ADD), letter(Op::NUM), letter(Op::DIV),
                             letter(Op::END)};
}

} // namespace

Layout of(std::string_view text) {
    static const std::string DEFAULT = default_form();
    static const std::string HORNER = horner_form();
    std::string letters;
    bool after_num = false;
    for (std::size_t at = 0; at + 3 <= text.size();) {
        const std::string_view name = text.substr(at, 3);
        for (const machine::Command &c : machine::commands) {
            if (name != c.name) continue;
            if (!(c.op == machine::Op::INV && after_num)) letters += letter(c.op);
            after_num = c.op == machine::Op::NUM;
            break;
        }
        if (letters.size() > DEFAULT.size()) return Layout::OTHER;
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) break;
        at = end + 1;
    }
    if (letters == DEFAULT) return Layout::DEFAULT;
    if (letters == HORNER) return Layout::HORNER;
    return Layout::OTHER;
}

} // namespace layout

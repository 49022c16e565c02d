/*
 * Interprets a program line by line against one stack of 64-bit integers that starts with x alone.
 * run_machine records the current line in a Machine, has decode turn it into an Op, and applies
 * that through push, pop and binary. Faults leave through fault, which throws with the recorded
 * line, so line_no and line must be set before decoding. Lines are decoded only when reached, so a
 * bad line goes unnoticed if an earlier one faults first.
 */
#include "machine.hpp"

#include <algorithm>

namespace {

enum class Op { DUP, SWP, MUL, DIV, SUB, ADD, NUM, INV, END };

// State of one run: the stack and the line being executed, for fault messages.
struct Machine {
    std::vector<std::int64_t> stack;
    std::size_t max_depth = 0;
    std::size_t line_no = 0;
    // Points into the caller's program; while it is null, fault says "end" in place of a line.
    const std::string *line = nullptr;

    [[noreturn]] void fault(const std::string &why) const {
        std::string where = line ? "line " + std::to_string(line_no) + " \"" + *line + "\"" : "end";
        throw MachineFault(where + ": " + why);
    }

    void push(std::int64_t value) {
        stack.push_back(value);
        max_depth = std::max(max_depth, stack.size());
    }

    std::int64_t pop() {
        if (stack.empty()) fault("needs a value, but the stack is empty");
        std::int64_t value = stack.back();
        stack.pop_back();
        return value;
    }

    // Pops b (the top) and a (below it) and pushes a op b.
    void binary(Op op) {
        // Declarators are evaluated left to right, so b gets the top value. In the other order SUB
        // and DIV would swap their operands.
        std::int64_t b = pop(), a = pop(), r = 0;
        bool overflow = false;
        switch (op) {
        case Op::ADD: overflow = __builtin_add_overflow(a, b, &r); break;
        case Op::SUB: overflow = __builtin_sub_overflow(a, b, &r); break;
        case Op::MUL: overflow = __builtin_mul_overflow(a, b, &r); break;
        case Op::DIV:
            if (b == 0) fault("division by zero");
            // INT64_MIN / -1 would be 2^63, one past the largest value, and a % b is undefined for
            // that pair too, so this test must come before the remainder.
            if (a == INT64_MIN && b == -1)
                overflow = true;
            else if (a % b != 0)
                fault(std::to_string(a) + " is not a multiple of " + std::to_string(b));
            else
                r = a / b;
            break;
        default: fault("not a binary operator");
        }
        if (overflow)
            fault("64-bit overflow on " + std::to_string(a) + " and " + std::to_string(b));
        push(r);
    }

    // Decodes one line; the operand of NUM goes to `operand`.
    Op decode(std::int64_t &operand) const {
        static const std::pair<const char *, Op> plain[] = {
            {"DUP", Op::DUP}, {"SWP", Op::SWP}, {"MUL", Op::MUL}, {"DIV", Op::DIV},
            {"SUB", Op::SUB}, {"ADD", Op::ADD}, {"INV", Op::INV}, {"END", Op::END}};
        for (const auto &[text, op] : plain)
            if (*line == text) return op;
        if (line->rfind("NUM ", 0) != 0) fault("unknown command");
        std::string digits = line->substr(4);
        // Eighteen digits stay below 2^63, so stoll cannot go out of range. A 19-digit operand
        // counts as malformed even where it would fit.
        bool well_formed = !digits.empty() && digits.size() <= 18 &&
                           std::all_of(digits.begin(), digits.end(),
                                       [](char c) { return c >= '0' && c <= '9'; }) &&
                           (digits == "0" || digits[0] != '0');
        if (!well_formed) fault("malformed operand");
        operand = std::stoll(digits);
        return Op::NUM;
    }
};

} // namespace

MachineResult run_machine(const std::vector<std::string> &program, std::int64_t x) {
    Machine m;
    m.push(x);
    for (std::size_t i = 0; i < program.size(); ++i) {
        m.line_no = i + 1;
        m.line = &program[i];
        std::int64_t operand = 0;
        Op op = m.decode(operand);
        switch (op) {
        case Op::NUM: m.push(operand); break;
        case Op::INV: {
            std::int64_t t = m.pop();
            if (t == INT64_MIN) m.fault("64-bit overflow on negating");
            m.push(-t);
            break;
        }
        case Op::DUP: {
            // Popping first gives DUP the empty-stack check; the two pushes then record the new
            // depth.
            std::int64_t t = m.pop();
            m.push(t);
            m.push(t);
            break;
        }
        case Op::SWP: {
            std::int64_t b = m.pop(), a = m.pop();
            m.push(b);
            m.push(a);
            break;
        }
        case Op::MUL:
        case Op::DIV:
        case Op::SUB:
        case Op::ADD: m.binary(op); break;
        case Op::END:
            if (i + 1 != program.size()) m.fault("commands follow END");
            if (m.stack.size() != 1)
                m.fault("ends with " + std::to_string(m.stack.size()) + " values on the stack");
            return {m.stack.back(), m.max_depth};
        }
    }
    // Reached when the lines run out, and at once for an empty program.
    m.line = nullptr;
    m.fault("the program has no END");
}

// The machine at work on one program: its stack, a row of values a level with one value for
// each x, and the one arithmetic of each operation.  Private to the machine (machine.cpp).
#pragma once

#include "machine.hpp"

#include <algorithm>
#include <charconv>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// ASSUME(cond) tells the compiler that cond holds, so that it drops the code for the other
// case.  The sanitizer build checks every assumption instead: UndefinedBehaviorSanitizer stops
// the program where one is false.
#define ASSUME(cond) ((cond) ? static_cast<void>(0) : __builtin_unreachable())

namespace machine {

// The machine's word, for messages.
inline const char *word_name(int bits) {
    return bits == 32 ? "a 32-bit word" : "a 64-bit word";
}

// Why a step of arithmetic gives no result.
enum class Trouble : std::uint8_t { NONE, TOO_LARGE, ZERO_DIVISOR, REMAINDER };

// The one arithmetic of each operation that computes: a op b, or for INV -a, exact, into r in
// the machine's word Word; or why there is no such r: a result outside the word, a division by
// zero, or under `exact` a division that leaves a remainder.  Division truncates toward zero.
// Every step runs here, plain or folded with the NUM before it.
template <Op op, typename Word>
[[gnu::always_inline]] inline Trouble compute(std::int64_t a, std::int64_t b, bool exact, Word &r) {
    auto fits = [](bool overflow) { return overflow ? Trouble::TOO_LARGE : Trouble::NONE; };
    switch (op) {
    case Op::ADD: return fits(__builtin_add_overflow(a, b, &r));
    case Op::SUB: return fits(__builtin_sub_overflow(a, b, &r));
    case Op::MUL: return fits(__builtin_mul_overflow(a, b, &r));
    case Op::DIV:
        // Dividing by -1 is negating, the one quotient that can leave the word.
        if (b == 0 || b == -1)
            return b == 0 ? Trouble::ZERO_DIVISOR
                          : fits(__builtin_sub_overflow(std::int64_t{0}, a, &r));
        r = static_cast<Word>(a / b);
        return exact && a % b != 0 ? Trouble::REMAINDER : Trouble::NONE;
    case Op::INV: return fits(__builtin_sub_overflow(std::int64_t{0}, a, &r));
    case Op::NUM:
    case Op::DUP:
    case Op::SWP:
    case Op::END: break; // they move values and compute none
    }
    return Trouble::NONE;
}

// Notes in `outcome` the trouble of `op` on a and b (for INV, on a alone) in `lane`, unless the
// lane ran past the n x or has faulted before.  It is given no run: a run whose address
// escaped could be aliased by any store, and its top of stack would leave its register.
[[gnu::cold, gnu::noinline]] inline void note(Outcome &outcome, std::size_t lane, std::size_t n,
                                              int bits, std::uint64_t line, Op op, std::int64_t a,
                                              std::int64_t b, Trouble trouble) {
    if (lane >= n || outcome.faults[lane].line != 0) return;
    // The reason is written into a buffer and made a string once: under --check, a program
    // that looks out of place runs at every x a case can have, and may fault at many.
    char text[128], *o = text;
    auto put = [&o](const char *s) {
        while (*s) *o++ = *s++;
    };
    auto number = [&o, &text](std::int64_t v) { o = std::to_chars(o, text + sizeof text, v).ptr; };
    if (op == Op::INV) {
        put("INV of ");
        number(a);
    } else {
        number(a);
        *o++ = ' ';
        put(command(op).name);
        *o++ = ' ';
        number(b);
    }
    switch (trouble) {
    case Trouble::NONE: return;
    case Trouble::TOO_LARGE:
        put(" overflows ");
        put(word_name(bits));
        break;
    case Trouble::ZERO_DIVISOR: put(" is a division by zero"); break;
    case Trouble::REMAINDER:
        put(" leaves a remainder of ");
        number(a % b);
        break;
    }
    std::string what(text, o);
    outcome.faults[lane] = {line, std::move(what)};
    ++outcome.faulted;
}

// The machine at work on one program for n x.  The x run in lanes, in groups of Lanes x whose
// loops the compiler knows the width of; more than eight x run in Grouped rows of eight lanes
// a group, and the lanes past the last x run along unseen.  Each lane depends on no other, so
// a lane that faults notes its first fault and goes on with whatever value it was left, which
// no operation trusts: each checks its operands again.  Word is the machine's word.
template <typename Word, std::size_t Lanes, bool Grouped>
class Run {
  public:
    Run(const Rules &rules, std::vector<std::int64_t> &stack, const std::int64_t *xs, std::size_t n,
        Outcome &outcome)
        : exact_(rules.exact), stack_(&stack), n_(n),
          groups_(Grouped ? (n + Lanes - 1) / Lanes : 1), outcome_(&outcome) {
        if (stack.size() < 16 * width()) stack.resize(16 * width());
        top_ = stack.data();
        for (std::size_t lane = 0; lane < width(); ++lane) top_[lane] = lane < n ? xs[lane] : 0;
    }

    // Makes room for `depth` rows; false when memory runs out.
    bool deeper(std::size_t depth) {
        if (depth <= stack_->size() / width()) return true;
        std::size_t top = static_cast<std::size_t>(top_ - stack_->data());
        try {
            stack_->resize(std::max(depth, 2 * stack_->size() / width()) * width());
        } catch (const std::bad_alloc &) {
            return false;
        } catch (const std::length_error &) {
            return false;
        }
        top_ = stack_->data() + top;
        return true;
    }

    // Executes the command of input line `line` at every x.
    [[gnu::always_inline]] void operator()(const Instr &instr, std::uint64_t line) {
        step<false>(instr, line);
    }

    // Executes an arithmetic command of input line `line` into which the reader folded the NUM
    // before it (and the INV after that NUM, negating its operand): its right operand is
    // instr.operand.
    [[gnu::always_inline]] void folded(const Instr &instr, std::uint64_t line, bool) {
        step<true>(instr, line);
    }

    // The stack, bottom row first, and its depth, for a trace of one x.
    const std::int64_t *bottom() const { return stack_->data(); }
    std::size_t depth() const {
        return static_cast<std::size_t>(top_ - stack_->data()) / width() + 1;
    }

  private:
    // The one switch over the operations, for a plain command and, with Immediate, for an
    // arithmetic command with its right operand folded in; the compiler drops the other cases
    // of that one.  END copies each x's result to the outcome.
    template <bool Immediate>
    [[gnu::always_inline]] void step(const Instr &instr, std::uint64_t line) {
        ASSUME(static_cast<std::size_t>(instr.op) < OPS);
        switch (instr.op) {
        case Op::NUM: {
            ASSUME(!Immediate);
            std::int64_t *row = push();
            for (std::size_t i = 0; i < width(); ++i) row[i] = instr.operand;
            break;
        }
        case Op::DUP: {
            ASSUME(!Immediate);
            const std::int64_t *top = peek(0);
            std::int64_t *row = push();
            for (std::size_t i = 0; i < width(); ++i) row[i] = top[i];
            break;
        }
        case Op::SWP: {
            ASSUME(!Immediate);
            std::int64_t *b = peek(0), *a = peek(1);
            for (std::size_t i = 0; i < width(); ++i) std::swap(a[i], b[i]);
            break;
        }
        case Op::INV:
            ASSUME(!Immediate);
            unary<Op::INV>(line);
            break;
        case Op::MUL: binary<Op::MUL, Immediate>(instr, line); break;
        case Op::DIV: binary<Op::DIV, Immediate>(instr, line); break;
        case Op::SUB: binary<Op::SUB, Immediate>(instr, line); break;
        case Op::ADD: binary<Op::ADD, Immediate>(instr, line); break;
        case Op::END:
            ASSUME(!Immediate);
            for (std::size_t lane = 0; lane < (Grouped ? n_ : Lanes); ++lane)
                outcome_->results[lane] = top_[lane];
            break;
        }
    }

    // Groups of lanes in a row, and values in a row: one per lane.
    std::size_t groups() const { return Grouped ? groups_ : 1; }
    std::size_t width() const { return Lanes * groups(); }
    // Adds a row on top and returns it.
    std::int64_t *push() { return top_ += width(); }
    // Drops the top row.
    void pop() { top_ -= width(); }
    // The row `below` levels under the top.  The reader has checked that every command finds
    // the rows it needs, so none of these checks again.
    std::int64_t *peek(std::size_t below) const { return top_ - below * width(); }

    // Replaces the two top rows, a and b (the top), by a op b at every x: each result is
    // computed and checked before b's row is popped.  With Immediate, b is instr.operand at
    // every x, and a the top row.
    template <Op op, bool Immediate>
    [[gnu::always_inline]] void binary(const Instr &instr, std::uint64_t line) {
        for (std::size_t group = 0; group < groups(); ++group) {
            std::int64_t *a = peek(Immediate ? 0 : 1) + group * Lanes;
            const std::int64_t *row_b = peek(0) + group * Lanes;
            for (std::size_t i = 0; i < Lanes; ++i) {
                const std::int64_t b = Immediate ? instr.operand : row_b[i];
                Word r = 0;
                Trouble trouble = compute<op>(a[i], b, exact_, r);
                if (trouble != Trouble::NONE)
                    note(*outcome_, group * Lanes + i, n_, BITS, line, op, a[i], b, trouble);
                a[i] = r;
            }
        }
        if (!Immediate) pop();
    }

    // Replaces the top row by op of it at every x.
    template <Op op>
    [[gnu::always_inline]] void unary(std::uint64_t line) {
        for (std::size_t group = 0; group < groups(); ++group) {
            std::int64_t *t = peek(0) + group * Lanes;
            for (std::size_t i = 0; i < Lanes; ++i) {
                Word r = 0;
                Trouble trouble = compute<op>(t[i], 0, exact_, r);
                if (trouble != Trouble::NONE)
                    note(*outcome_, group * Lanes + i, n_, BITS, line, op, t[i], 0, trouble);
                t[i] = r;
            }
        }
    }

    // The width of the word, for messages.
    static constexpr int BITS = 8 * sizeof(Word);
    bool exact_; // a division that leaves a remainder is a fault
    std::vector<std::int64_t> *stack_;
    std::size_t n_;      // the x run
    std::size_t groups_; // groups of Lanes lanes: 1 unless Grouped
    Outcome *outcome_;
    std::int64_t *top_; // the top row
};

} // namespace machine

// The machine at work on one program: its stack, a row of values a level with one value for
// each x, and the one arithmetic of each operation.  Private to the machine (machine.cpp).
#pragma once

#include "machine.hpp"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace machine {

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

// Notes in `outcome` the trouble of `op` on *left and b (for INV, on *left alone) in `lane`,
// unless the lane has faulted before: as its fault, or with `apart` a remainder as the lane's
// first remainder, which leaves the lane running with the quotient truncated.  The caller calls it
// only for a trouble to note, off the path of every run.  It is given no run: a run whose address
// escaped could be aliased by any store, and its top of stack would leave its register.  The left
// operand is read where it still stands in its row, so that the run need not keep a copy of it in a
// register beside the result.
[[gnu::cold, gnu::noinline]] inline void note(Outcome &outcome, std::size_t lane, int bits,
                                              std::uint64_t line, Op op, const std::int64_t *left,
                                              std::int64_t b, Trouble trouble) {
    Fault &fault = trouble == Trouble::REMAINDER && outcome.apart ? outcome.remainders[lane]
                                                                  : outcome.faults[lane];
    if (fault.line != 0 || outcome.faults[lane].line != 0) return;
    fault.line = line;
    fault.op = op;
    fault.a = *left;
    fault.b = b;
    fault.bits = bits;
    fault.trouble = trouble;
    ++(&fault == &outcome.faults[lane] ? outcome.faulted : outcome.inexact);
}

// A run whose number of lanes is known only when run.
inline constexpr std::size_t ANY_LANES = 0;
// The number of x of a case's points, the lanes of a run compiled for them.
inline constexpr std::size_t FIVE = 5;

// The machine at work on one program for n x.  The x run in lanes, one value of a row each:
// Lanes of them, known when compiled, or with ANY_LANES the n given, known when run.  Each lane
// depends on no other, so a lane that faults notes its first fault and goes on with whatever
// value it was left, which no operation trusts: each checks its operands again.  Word is the
// machine's word.
template <typename Word, std::size_t Lanes>
class Run {
  public:
    Run(const Rules &rules, std::vector<std::int64_t> &stack, const std::int64_t *xs, std::size_t n,
        Outcome &outcome)
        : exact_(rules.exact), stack_(&stack), width_(Lanes == ANY_LANES ? n : Lanes),
          outcome_(&outcome) {
        if (stack.size() < 16 * width()) stack.resize(16 * width());
        rows_ = stack.size() / width();
        top_ = stack.data();
        for (std::size_t lane = 0; lane < width(); ++lane) top_[lane] = xs[lane];
    }

    // Makes room for `depth` rows; false when memory runs out.
    bool deeper(std::size_t depth) {
        if (depth <= rows_) return true;
        std::int64_t *top = grow(*stack_, top_, depth, width());
        if (top == nullptr) return false;
        top_ = top;
        rows_ = stack_->size() / width();
        return true;
    }

    // Executes the command of input line `line` at every x; the operand is NUM's.  END copies
    // each x's result to the outcome.
    [[gnu::always_inline]] void step(Op op, std::int64_t operand, std::uint64_t line) {
        switch (op) {
        case Op::NUM: {
            std::int64_t *row = push();
            lanes([&](std::size_t i) { row[i] = operand; });
            break;
        }
        case Op::DUP: {
            const std::int64_t *top = peek(0);
            copy_row(push(), top);
            break;
        }
        case Op::SWP: {
            std::int64_t *b = peek(0), *a = peek(1);
            lanes([&](std::size_t i) {
                std::int64_t t = a[i];
                a[i] = b[i];
                b[i] = through_register(t);
            });
            break;
        }
        case Op::INV: negate(line); break;
        case Op::MUL: binary<Op::MUL, false>(0, line); break;
        case Op::DIV: binary<Op::DIV, false>(0, line); break;
        case Op::SUB: binary<Op::SUB, false>(0, line); break;
        case Op::ADD: binary<Op::ADD, false>(0, line); break;
        case Op::END: lanes([&](std::size_t i) { outcome_->results[i] = top_[i]; }); break;
        }
    }

    // Executes the arithmetic command `op` of input line `line` into which the reader folded
    // the NUM before it (and the INV after that NUM, negating its operand): its right operand
    // is `operand`.  The reader folds no other command.
    [[gnu::always_inline]] void folded(Op op, std::int64_t operand, std::uint64_t line, bool) {
        switch (op) {
        case Op::MUL: binary<Op::MUL, true>(operand, line); break;
        case Op::DIV: binary<Op::DIV, true>(operand, line); break;
        case Op::SUB: binary<Op::SUB, true>(operand, line); break;
        case Op::ADD: binary<Op::ADD, true>(operand, line); break;
        case Op::NUM:
        case Op::DUP:
        case Op::SWP:
        case Op::INV:
        case Op::END: __builtin_unreachable();
        }
    }

    // Executes a command of a kept program.
    void operator()(const Instr &instr, std::uint64_t line) { step(instr.op, instr.operand, line); }

    // The stack, bottom row first, and its depth, for a trace of one x.
    const std::int64_t *bottom() const { return stack_->data(); }
    std::size_t depth() const {
        return static_cast<std::size_t>(top_ - stack_->data()) / width() + 1;
    }

  private:
    // Rows copied a value at a time, 8 bytes through a register: the values of a row were just
    // stored 8 bytes at a time, and a wider load of them cannot be forwarded from those stores
    // but waits for them to reach the cache.  The empty asm holds each value in a register,
    // which keeps the compiler from merging the copies into 16-byte ones.
    static std::int64_t through_register(std::int64_t v) {
#if defined(__x86_64__) || defined(__i386__)
        asm("" : "+r"(v));
#endif
        return v;
    }
    void copy_row(std::int64_t *to, const std::int64_t *from) const {
        lanes([&](std::size_t i) { to[i] = through_register(from[i]); });
    }

    // Values in a row: one per lane.
    std::size_t width() const {
        return Lanes == ANY_LANES ? width_ : Lanes;
    }

    // Calls f(i) for each lane i of a row.  The pragma has the compiler write out the lanes of
    // a width known when compiled, one after the other, at -O2 as at -O3; lanes counted when run
    // are taken two at a time, written out here, as the compiler does not unroll a loop whose
    // lanes may call note().
    template <typename F>
    [[gnu::always_inline]] void lanes(F &&f) const {
        if (Lanes == ANY_LANES) {
            std::size_t i = 0;
            for (; i + 2 <= width_; i += 2) f(i), f(i + 1);
            if (i < width_) f(i);
        } else {
#pragma GCC unroll 16
            for (std::size_t i = 0; i < Lanes; ++i) f(i);
        }
    }

    // Adds a row on top and returns it.
    std::int64_t *push() {
        return top_ += width();
    }
    // Drops the top row.
    void pop() {
        top_ -= width();
    }
    // The row `below` levels under the top.  The reader has checked that every command finds
    // the rows it needs, so none of these checks again.
    std::int64_t *peek(std::size_t below) const {
        return top_ - below * width();
    }

    // Replaces the two top rows, a and b (the top), by a op b at every x: each result is
    // computed and checked before b's row is popped.  With Immediate, b is `operand` at
    // every x, and a the top row.
    template <Op op, bool Immediate>
    void binary(std::int64_t operand, std::uint64_t line) {
        std::int64_t *a = peek(Immediate ? 0 : 1);
        const std::int64_t *row_b = peek(0);
        lanes([&](std::size_t i) {
            const std::int64_t b = Immediate ? operand : row_b[i];
            Word r = 0;
            Trouble trouble = compute<op>(a[i], b, exact_, r);
            // A remainder in a lane past those the outcome holds to exact division, as at an X
            // beside a case's points, is no trouble: the lane goes on with the quotient
            // truncated, as every lane does when divisions may truncate.
            if (trouble != Trouble::NONE && (trouble != Trouble::REMAINDER || i < outcome_->exact))
                note(*outcome_, i, BITS, line, op, &a[i], b, trouble);
            a[i] = r;
        });
        if (!Immediate) pop();
    }

    // Replaces the top row by its negation at every x.
    void negate(std::uint64_t line) {
        std::int64_t *t = peek(0);
        lanes([&](std::size_t i) {
            Word r = 0;
            Trouble trouble = compute<Op::INV>(t[i], 0, exact_, r);
            if (trouble != Trouble::NONE)
                note(*outcome_, i, BITS, line, Op::INV, &t[i], 0, trouble);
            t[i] = r;
        });
    }

    // Grows `stack` to hold at least `depth` rows of `width` values and returns where `top`
    // is then; null when memory runs out.  It is given no run, whose address would escape.
    [[gnu::noinline]] static std::int64_t *grow(std::vector<std::int64_t> &stack, std::int64_t *top,
                                                std::size_t depth, std::size_t width) {
        std::size_t at = static_cast<std::size_t>(top - stack.data());
        try {
            stack.resize(std::max(depth, 2 * stack.size() / width) * width);
        } catch (const std::bad_alloc &) {
            return nullptr;
        } catch (const std::length_error &) {
            return nullptr;
        }
        return stack.data() + at;
    }

    // The width of the word, for messages.
    static constexpr int BITS = 8 * sizeof(Word);
    bool exact_; // a division that leaves a remainder is a fault
    std::vector<std::int64_t> *stack_;
    std::size_t width_; // the lanes, when Lanes is ANY_LANES
    Outcome *outcome_;
    std::int64_t *top_; // the top row
    std::size_t rows_;  // the rows the stack has room for
};

} // namespace machine

// The stack machine: reading and checking programs, running them, and tracing a run.
#include "machine.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace machine {

// ---- Reading programs ----

// Bytes asked of the source at a time.
constexpr std::size_t CHUNK = 1 << 16;
// No command line is longer than "NUM " and 19 digits and its newline; a line is decoded once
// this many of its bytes, or all of it, are buffered.
constexpr std::size_t LONGEST = 32;
// Bytes after the input read that a decode may look at: the sentinel, and the eight bytes of
// digits read at once after "NUM ", which may start three bytes before the end.
constexpr std::size_t PADDING = 16;
// Bytes of a bad line quoted in a fault; a longer one is cut and marked with "...".
constexpr std::size_t KEPT = 24;

Reader::Reader(Rules rules, Source source)
    : rules_(rules), source_(std::move(source)), buf_(CHUNK + LONGEST + PADDING) {}

// Moves what is left of the buffer to its start and appends what the source gives.
void Reader::refill() {
    std::size_t rest = end_ - pos_;
    std::memmove(buf_.data(), buf_.data() + pos_, rest);
    pos_ = 0;
    end_ = rest;
    std::size_t n = source_(buf_.data() + end_, CHUNK);
    end_ += n;
    ended_ = n == 0;
    buf_[end_] = '\n'; // stops a scan of digits at the end of the input read
}

// Makes a whole line, or at least LONGEST bytes of one, ready at pos_, reading more input only
// when no newline is left in the buffer; false at the end of input.  A last line without its
// newline is given one.
bool Reader::more_ready() {
    for (;;) {
        std::size_t left = end_ - pos_;
        if (left >= LONGEST || (left > 0 && std::memchr(&buf_[pos_], '\n', left))) return true;
        if (ended_) {
            if (left == 0) return false;
            buf_[end_++] = '\n'; // the padding has room for it, and for the sentinel
            buf_[end_] = '\n';
            return true;
        }
        refill();
    }
}

// The four bytes of text as one word, the first in its lowest byte, as memcpy reads them.
constexpr std::uint32_t word(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "commands are matched as little-endian words");

// Quotes the line at s, `len` bytes of which are visible, escaping quotes, backslashes and
// unprintable bytes; `cut` marks a line longer than what is shown.
static std::string quote(const char *s, std::size_t len, bool cut) {
    if (len > KEPT) len = KEPT, cut = true;
    std::string q = "\"";
    for (std::size_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c >= ' ' && c < 0x7f) {
            q += static_cast<char>(c);
        } else {
            q += "\\x";
            q += "0123456789abcdef"[c >> 4];
            q += "0123456789abcdef"[c & 15];
        }
    }
    q += cut ? "\"..." : "\"";
    return q;
}

// Throws the fault for the line at s: `why` with the line's text from byte `quote_from` quoted
// in place of the "%".
[[gnu::cold, gnu::noinline]] void Reader::bad_line(const char *s, std::uint64_t line,
                                                   const char *why, std::size_t quote_from) const {
    std::size_t visible = std::min(static_cast<std::size_t>(buf_.data() + end_ - s), LONGEST);
    const char *nl = static_cast<const char *>(std::memchr(s, '\n', visible));
    std::size_t len = nl ? static_cast<std::size_t>(nl - s) : visible;
    std::string reason = why;
    std::size_t at = reason.find('%');
    if (at != std::string::npos)
        reason.replace(at, 1, quote(s + quote_from, len - std::min(len, quote_from), !nl));
    throw Fault{line, reason};
}

// A command as the decoder finds it: its first four bytes (the mnemonic and its newline, or
// "NUM "), its operation, how many values it needs on the stack, and how it changes their
// number.
struct alignas(16) Command {
    std::uint32_t word;
    Op op;
    std::uint32_t needs;
    std::int32_t adds;
};

// The nine commands the machine reads.  END needs exactly one value, which read() checks.
constexpr Command commands[] = {
    {word("DUP\n"), Op::DUP, 1, 1},  {word("SWP\n"), Op::SWP, 2, 0},
    {word("MUL\n"), Op::MUL, 2, -1}, {word("DIV\n"), Op::DIV, 2, -1},
    {word("SUB\n"), Op::SUB, 2, -1}, {word("ADD\n"), Op::ADD, 2, -1},
    {word("NUM "), Op::NUM, 0, 1},   {word("INV\n"), Op::INV, 1, 0},
    {word("END\n"), Op::END, 1, 0},
};

// Where a line's first four bytes are looked up: a multiplicative hash into 16 slots, with a
// multiplier found by search so that the nine commands fall into nine different slots.
constexpr std::uint32_t slot(std::uint32_t w) {
    return (w * 30215u) >> 28;
}

// The commands by slot.  The other slots hold a command whose word hashes elsewhere, so that
// nothing found there matches.
constexpr auto command_slots = [] {
    std::array<Command, 16> slots{};
    for (Command &c : slots) c = commands[0];
    for (const Command &c : commands) slots[slot(c.word)] = c;
    return slots;
}();
static_assert(
    [] {
        for (const Command &c : commands)
            if (command_slots[slot(c.word)].word != c.word) return false;
        return true;
    }(),
    "every command has a slot of its own");

// True when the eight bytes of w, the first in its lowest byte, are all ASCII digits.
static inline bool eight_digits(std::uint64_t w) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    return ((w & high) | (((w + 0x0606060606060606) & high) >> 4)) == 0x3333333333333333;
}

// Value of the eight ASCII digits in w, the first in its lowest byte: neighbours are paired up
// three times, each step in one multiplication.
static inline std::uint64_t eight_digits_value(std::uint64_t w) {
    w -= 0x3030303030303030;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// Decodes the line at s (whole, or at least LONGEST bytes of it, and a byte that is not a digit
// after the buffered input) and steps s past it; null for a line that is not a command the
// machine reads in its word.
inline const Command *Reader::decode(const char *&s, std::int64_t &operand) const {
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    const Command *c = &command_slots[slot(w)];
    if (c->word != w) return nullptr;
    if (c->op != Op::NUM) {
        s += 4;
        return c;
    }
    const char *digits = s + 4, *d = digits;
    // Most operands are one digit: every x and every zero value.
    unsigned first = static_cast<unsigned>(*digits - '0');
    if (first < 10 && digits[1] == '\n') {
        s = digits + 2;
        operand = first;
        return c;
    }
    std::uint64_t value = 0;
    // Most values of the programs' points have nine or ten digits: the first eight are taken
    // at once.  The eight bytes are buffered whatever the line holds.
    std::uint64_t eight;
    std::memcpy(&eight, d, 8);
    if (eight_digits(eight)) value = eight_digits_value(eight), d += 8;
    for (unsigned v; (v = static_cast<unsigned>(*d - '0')) < 10; ++d) value = value * 10 + v;
    // Twenty digits or more cannot fit in a word, whatever their value wrapped to.
    std::size_t n = static_cast<std::size_t>(d - digits);
    if (*d != '\n' || n == 0 || n > 19 || (n > 1 && *digits == '0') ||
        value > static_cast<std::uint64_t>(rules_.max()))
        return nullptr;
    s = d + 1;
    operand = static_cast<std::int64_t>(value);
    return c;
}

// Throws the fault for the line at s, input line `line`, which decode did not take.
void Reader::reject(const char *s, std::uint64_t line) const {
    if (std::memcmp(s, "NUM ", 4) != 0)
        bad_line(s, line, *s == '\n' ? "an empty line inside a program" : "unknown command %", 0);
    const char *digits = s + 4, *d = digits;
    while (d < s + LONGEST && *d >= '0' && *d <= '9') ++d;
    bool number = d > digits && (*d == '\n' || d == s + LONGEST);
    if (!number || (d - digits > 1 && *digits == '0'))
        bad_line(s, line,
                 "malformed NUM operand % (a decimal number without sign or leading zeros)", 4);
    bad_line(s, line,
             rules_.bits == 32 ? "NUM operand % does not fit in a 32-bit word"
                               : "NUM operand % does not fit in a 64-bit word",
             4);
}

// The reason for a command that finds `depth` values on the stack and needs `needs` (END:
// exactly one).
[[gnu::cold]] static std::string stack_short(Op op, std::size_t needs, std::size_t depth) {
    std::string reason = command_text({op, 0}) + " needs ";
    reason += op == Op::END ? "exactly 1 value"
              : needs == 1  ? "1 value"
                            : std::to_string(needs) + " values";
    return reason + " on the stack, it holds " + std::to_string(depth);
}

// What read() does with each command it decodes when the program is not run as it is read.
struct Unrun {
    void start() {}
    void deeper(std::size_t) {}
    void operator()(const Instr &) {}
};

bool Reader::next(Program &program) {
    Unrun nothing;
    return read(program, nothing);
}

// Reads, checks and decodes the next program, as next(program) does, and hands each command to
// `step` as soon as it is decoded.  The step is a copy, whose members the stores of decoded
// commands and values cannot touch.  step.start() comes before the program's first command, and
// step.deeper(d) before the first command that leaves d values on the stack.
template <typename Step>
bool Reader::read(Program &program, Step step) {
    if (!started_) {
        // A byte-order mark, as some editors write, is not a line of the program.
        started_ = true;
        while (end_ - pos_ < 3 && !ended_) refill();
        if (end_ - pos_ >= 3 && std::memcmp(&buf_[pos_], "\xEF\xBB\xBF", 3) == 0) pos_ += 3;
    }
    // Empty lines between programs.
    for (;;) {
        if (end_ - pos_ < LONGEST && !more_ready()) return false;
        if (buf_[pos_] != '\n') break;
        ++pos_;
        ++line_;
    }
    // Decoded commands are stored through a cursor into code, which keeps its length from
    // the longest program so far and is cut to this one's at END.  Every line of a program is
    // a command: code[i] is on line first_line + i.  The cursors and the depth live in locals,
    // which the stores of decoded commands cannot touch.
    std::vector<Instr> &code = program.code;
    code.resize(code.capacity());
    Instr *begin = code.data(), *out = begin, *out_end = begin + code.size();
    const std::uint64_t first = line_;
    program.first_line = first; // set now for the faults of a run as it reads
    std::size_t depth = 1, max_depth = 1;
    const char *s = &buf_[pos_];
    // Lines that start before ready_end are whole in the buffer.
    const char *ready_end = buf_.data() + end_ - std::min(end_, LONGEST);
    step.start();
    for (;;) {
        if (s > ready_end) {
            pos_ = static_cast<std::size_t>(s - buf_.data());
            if (!more_ready())
                throw Fault{first + static_cast<std::size_t>(out - begin) - 1,
                            "the input ends inside the program, before END"};
            s = &buf_[pos_];
            ready_end = buf_.data() + end_ - std::min(end_, LONGEST);
        }
        std::int64_t operand = 0;
        const Command *c = decode(s, operand);
        if (!c) reject(s, first + static_cast<std::size_t>(out - begin));
        if (depth < c->needs)
            throw Fault{first + static_cast<std::size_t>(out - begin),
                        stack_short(c->op, c->needs, depth)};
        depth = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(depth) + c->adds);
        if (depth > max_depth) {
            max_depth = depth;
            step.deeper(depth);
        }
        if (out == out_end) {
            std::size_t used = code.size();
            code.resize(std::max<std::size_t>(128, 2 * used));
            begin = code.data();
            out = begin + used;
            out_end = begin + code.size();
        }
        *out = {c->op, operand};
        step(*out++);
        if (c->op == Op::END) {
            if (depth != 1)
                throw Fault{first + static_cast<std::size_t>(out - begin) - 1,
                            stack_short(Op::END, 1, depth)};
            break;
        }
    }
    code.resize(static_cast<std::size_t>(out - begin));
    program.max_depth = max_depth;
    pos_ = static_cast<std::size_t>(s - buf_.data());
    line_ = first + code.size();
    return true;
}

// ---- Tracing ----

std::string command_text(const Instr &instr) {
    static const char *const names[] = {"DUP", "SWP", "MUL", "DIV", "SUB",
                                        "ADD", "NUM", "INV", "END"};
    std::string text = names[static_cast<int>(instr.op)];
    if (instr.op == Op::NUM) text += ' ' + std::to_string(instr.operand);
    return text;
}

void print_step(std::string &out, std::uint64_t line, const Instr &instr, const std::int64_t *stack,
                std::size_t depth) {
    // Widest fields: the line up to 9,999,999, and "NUM 9223372036854775807".
    char field[32];
    std::size_t len = static_cast<std::size_t>(std::to_chars(field, field + 32, line).ptr - field);
    if (len < 7) out.append(7 - len, ' ');
    out.append(field, len);
    out += "  ";
    std::string command = command_text(instr);
    out += command;
    if (command.size() < 23) out.append(23 - command.size(), ' ');
    for (std::size_t i = 0; i < depth; ++i) {
        out += ' ';
        out.append(field, std::to_chars(field, field + 32, stack[i]).ptr);
    }
    out += '\n';
}

// ---- Running programs ----

// The stack of one run: rows of Lanes values, one for each x, bottom row first.  push() adds
// a row on top and returns it, pop() drops the top one, and peek(k) is the row k levels below
// the top.  The reader has checked that every command finds the rows it needs, so none of them
// checks again.  A run keeps it in a local, where the stores of values cannot touch it, and
// its width is a constant of the compiled loop, so that each row operation is a few moves.
template <std::size_t Lanes>
struct Rows {
    std::int64_t *top;

    std::int64_t *push() { return top += Lanes; }
    void pop() { top -= Lanes; }
    std::int64_t *peek(std::size_t below) const { return top - below * Lanes; }
};

// The machine's word, for messages.
static const char *word_name(int bits) {
    return bits == 32 ? "a 32-bit word" : "a 64-bit word";
}

// The input line of a command of the program: lines are counted only for faults and traces.
static std::uint64_t line_of(const Program &program, const Instr &instr) {
    return program.first_line + static_cast<std::uint64_t>(&instr - program.code.data());
}

// The lane of no x: no fault yet.
constexpr std::size_t NO_LANE = SIZE_MAX;

// What a run knows besides its rows: the rules, the program and its x, for messages, and the
// first fault met.  Each x runs in a lane of its own, and its values depend on no other x, so
// the fault that running the x one by one, in order, would meet first is the first fault of
// the lowest lane that faults.  A lane goes on after its fault with whatever value it was
// left, which no operation trusts: each checks its operands again.
struct Run {
    const Rules &rules;
    const Program &program;
    const std::int64_t *xs;
    std::size_t lane = NO_LANE; // the lowest lane that has faulted
    Fault fault;                // that lane's first fault
};

// Notes the fault of an operation of `instr` that failed on a and b (for INV, on a alone) in
// `lane`, unless a lower lane, or this one, has faulted before.
[[gnu::cold, gnu::noinline]] static void operation_fault(Run &run, std::size_t lane,
                                                         const Instr &instr, std::int64_t a,
                                                         std::int64_t b, bool overflow) {
    if (lane >= run.lane) return;
    std::string what = instr.op == Op::INV ? "INV of " + std::to_string(a)
                                           : std::to_string(a) + ' ' + command_text(instr) + ' ' +
                                                 std::to_string(b);
    if (overflow)
        what += std::string(" overflows ") + word_name(run.rules.bits);
    else if (b == 0)
        what += " is a division by zero";
    else
        what += " leaves a remainder of " + std::to_string(a % b);
    run.lane = lane;
    run.fault =
        Fault{line_of(run.program, instr), "at x = " + std::to_string(run.xs[lane]) + ": " + what};
}

// Replaces the two top rows, a and b (the top), by a op b, x by x.  Word is the machine's
// word: each operation's builtin computes the exact result and tells whether it fits in one.
template <typename Word, std::size_t Lanes>
[[gnu::always_inline]] inline void binary(Rows<Lanes> &rows, Op op, Run &run, const Instr &instr) {
    std::int64_t *a = rows.peek(1);
    const std::int64_t *b = rows.peek(0);
    for (std::size_t i = 0; i < Lanes; ++i) {
        Word r = 0;
        bool overflow = false, inexact = false;
        switch (op) {
        case Op::ADD: overflow = __builtin_add_overflow(a[i], b[i], &r); break;
        case Op::SUB: overflow = __builtin_sub_overflow(a[i], b[i], &r); break;
        case Op::MUL: overflow = __builtin_mul_overflow(a[i], b[i], &r); break;
        case Op::DIV:
            // Truncates toward zero.  Dividing by -1 is negating, the one quotient that can
            // leave the word.
            if (b[i] == 0 || b[i] == -1) {
                inexact = b[i] == 0;
                overflow = !inexact && __builtin_sub_overflow(std::int64_t{0}, a[i], &r);
            } else {
                r = static_cast<Word>(a[i] / b[i]);
                inexact = run.rules.exact && a[i] % b[i] != 0;
            }
            break;
        default: break;
        }
        if (overflow || inexact) operation_fault(run, i, instr, a[i], b[i], overflow);
        a[i] = r;
    }
    rows.pop();
}

// Negates the top row, x by x.
template <typename Word, std::size_t Lanes>
[[gnu::always_inline]] inline void negate(Rows<Lanes> &rows, Run &run, const Instr &instr) {
    std::int64_t *t = rows.peek(0);
    for (std::size_t i = 0; i < Lanes; ++i) {
        Word r;
        if (__builtin_sub_overflow(std::int64_t{0}, t[i], &r))
            operation_fault(run, i, instr, t[i], 0, true);
        t[i] = r;
    }
}

// Executes one command on the rows of Lanes x.  END copies the result of each x to results.
template <typename Word, std::size_t Lanes>
[[gnu::always_inline]] inline void step(Rows<Lanes> &rows, const Instr &instr, Run &run,
                                        std::int64_t *results) {
    if (instr.op > Op::END) __builtin_unreachable(); // the reader makes no other operation
    switch (instr.op) {
    case Op::NUM: {
        std::int64_t *top = rows.push();
        for (std::size_t i = 0; i < Lanes; ++i) top[i] = instr.operand;
        break;
    }
    case Op::INV: negate<Word>(rows, run, instr); break;
    case Op::DUP: {
        std::int64_t *copy = rows.push();
        for (std::size_t i = 0; i < Lanes; ++i) copy[i] = copy[i - Lanes];
        break;
    }
    case Op::SWP: {
        std::int64_t *b = rows.peek(0), *a = rows.peek(1);
        for (std::size_t i = 0; i < Lanes; ++i) std::swap(a[i], b[i]);
        break;
    }
    case Op::MUL: binary<Word>(rows, Op::MUL, run, instr); break;
    case Op::DIV: binary<Word>(rows, Op::DIV, run, instr); break;
    case Op::SUB: binary<Word>(rows, Op::SUB, run, instr); break;
    case Op::ADD: binary<Word>(rows, Op::ADD, run, instr); break;
    case Op::END:
        for (std::size_t i = 0; i < Lanes; ++i) results[i] = rows.top[i];
        break;
    }
}

// Runs the program once for Lanes x together, on a stack at `bottom`: one dispatch per command.
// A trace (of a single x) ends before the command that faults.
template <typename Word, std::size_t Lanes>
static void execute(Run &run, std::int64_t *bottom, std::int64_t *results, Tracer *tracer) {
    Rows<Lanes> rows{bottom};
    for (std::size_t i = 0; i < Lanes; ++i) bottom[i] = run.xs[i];
    for (const Instr &instr : run.program.code) {
        step<Word>(rows, instr, run, results);
        if constexpr (Lanes == 1) // only a single x is traced
            if (tracer) {
                if (run.lane != NO_LANE) return;
                tracer->step(line_of(run.program, instr), instr, bottom,
                             static_cast<std::size_t>(rows.top - bottom) + 1);
            }
    }
}

// The most x run together.
constexpr std::size_t GROUP = 8;

// Calls compiled(word, lanes) with the machine's word as the type of `word` and a group of 1 to
// GROUP x as the value of `lanes`, a compile-time constant: every compiled run knows both.
template <typename Compiled>
static void with_word_and_lanes(int bits, std::size_t n, Compiled &&compiled) {
    auto with_lanes = [&](auto word) {
        static_assert(GROUP == 8, "one case for each width of group");
        switch (n) {
        case 1: return compiled(word, std::integral_constant<std::size_t, 1>{});
        case 2: return compiled(word, std::integral_constant<std::size_t, 2>{});
        case 3: return compiled(word, std::integral_constant<std::size_t, 3>{});
        case 4: return compiled(word, std::integral_constant<std::size_t, 4>{});
        case 5: return compiled(word, std::integral_constant<std::size_t, 5>{});
        case 6: return compiled(word, std::integral_constant<std::size_t, 6>{});
        case 7: return compiled(word, std::integral_constant<std::size_t, 7>{});
        case 8: return compiled(word, std::integral_constant<std::size_t, 8>{});
        }
    };
    if (bits == 32)
        with_lanes(std::int32_t{});
    else
        with_lanes(std::int64_t{});
}

void Machine::run(const Program &program, const std::int64_t *xs, std::size_t n,
                  std::int64_t *results, Tracer *tracer) {
    if (tracer && n > 1) {
        // A trace follows one x at a time: its stack is one value a row.
        for (std::size_t i = 0; i < n; ++i) run(program, xs + i, 1, results + i, tracer);
        return;
    }
    std::size_t rows = program.max_depth * std::min(n, GROUP);
    if (stack_.size() < rows) stack_.resize(rows);
    for (std::size_t at = 0; at < n; at += GROUP) {
        std::size_t group = std::min(n - at, GROUP);
        Run run{rules_, program, xs + at, NO_LANE, {}};
        with_word_and_lanes(rules_.bits, group, [&](auto word, auto lanes) {
            execute<decltype(word), lanes>(run, stack_.data(), results + at, tracer);
        });
        if (run.lane != NO_LANE) throw run.fault;
    }
}

// ---- Running programs as they are read ----

// Runs each command of a program for Lanes x as the reader decodes it, on the machine's stack.
template <typename Word, std::size_t Lanes>
struct Stepper {
    Run &run;
    std::vector<std::int64_t> &stack;
    std::int64_t *results;
    Rows<Lanes> rows{nullptr};

    void start() {
        if (stack.size() < 16 * Lanes) stack.resize(16 * Lanes);
        rows.top = stack.data();
        for (std::size_t i = 0; i < Lanes; ++i) rows.top[i] = run.xs[i];
    }

    void deeper(std::size_t depth) {
        if (depth * Lanes <= stack.size()) return;
        std::size_t top = static_cast<std::size_t>(rows.top - stack.data());
        stack.resize(2 * depth * Lanes);
        rows.top = stack.data() + top;
    }

    [[gnu::always_inline]] void operator()(const Instr &instr) {
        step<Word>(rows, instr, run, results);
    }
};

bool Reader::next(Program &program, Machine &machine, const std::int64_t *xs, std::size_t n,
                  std::int64_t *results) {
    if (n == 0) return next(program);
    std::size_t group = std::min(n, GROUP);
    Run run{machine.rules_, program, xs, NO_LANE, {}};
    bool more = false;
    with_word_and_lanes(rules_.bits, group, [&](auto word, auto lanes) {
        Stepper<decltype(word), lanes> stepper{run, machine.stack_, results};
        more = read(program, stepper);
    });
    if (!more) return false;
    if (run.lane != NO_LANE) throw run.fault;
    if (n > group) machine.run(program, xs + group, n - group, results + group);
    return true;
}

} // namespace machine

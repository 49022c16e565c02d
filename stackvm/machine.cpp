// The stack machine: the lookup table of its commands, reading and checking programs, running
// them as they are read, and tracing a run.
#include "machine.hpp"

#include "run.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <new>
#include <stdexcept>

namespace machine {

// The machine's word, for messages.
static const char *word_name(int bits) {
    return bits == 32 ? "a 32-bit word" : "a 64-bit word";
}

// ---- The commands ----

// The first four bytes of a command's line, as one little-endian word: its name and the
// newline that ends it, or the space before its operand.
constexpr std::uint32_t line_word(const Command &c) {
    auto byte = [](char b) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b)); };
    return byte(c.name[0]) | byte(c.name[1]) << 8 | byte(c.name[2]) << 16 |
           byte(c.operand ? ' ' : '\n') << 24;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "commands are matched as little-endian words");

// The first four bytes of an INV line, which the reader folds with the NUM before it.
constexpr std::uint32_t INV_WORD = line_word(command(Op::INV));

// Where a line's first four bytes are looked up: a multiplicative hash into 16 slots.
constexpr unsigned SLOT_BITS = 4;
constexpr std::uint32_t slot_of(std::uint32_t word, std::uint32_t multiplier) {
    return (word * multiplier) >> (32 - SLOT_BITS);
}

// A multiplier that gives every command a slot of its own, found when the machine is compiled:
// a new command needs no new search.  The candidates are the odd multiples of the golden ratio
// in 32 bits, which scatter the words as small multipliers do not: the search takes a few
// steps, where counting up odd numbers went past clang's limit on constant evaluation.
constexpr std::uint32_t MULTIPLIER = [] {
    static_assert(OPS <= 1u << SLOT_BITS, "more commands than slots");
    for (std::uint32_t k = 1;; ++k) {
        const std::uint32_t m = (k * 0x9E3779B9u) | 1u;
        std::uint32_t used = 0;
        bool apart = true;
        for (const Command &c : commands) {
            std::uint32_t bit = 1u << slot_of(line_word(c), m);
            apart = apart && !(used & bit);
            used |= bit;
        }
        if (apart) return m;
    }
}();

// A command as the decoder finds it by the first four bytes of its line.
struct Slot {
    std::uint32_t word;
    Op op;
    std::uint8_t needs;
    std::int8_t adds;
    bool arithmetic; // see arithmetic(): the reader may fold a NUM into it
};

// An arithmetic command pops two values and pushes one made of them.  The reader folds a NUM
// before it (and an INV after that NUM) into it, and a run executes the two or three as one
// step (Run::folded).
constexpr bool arithmetic(const Command &c) {
    return c.needs == 2 && c.adds == -1;
}

// The commands by slot.  The other slots hold the first command, whose word hashes elsewhere,
// so that nothing found there matches.
constexpr auto SLOTS = [] {
    std::array<Slot, 1u << SLOT_BITS> slots{};
    for (const Command &c : commands)
        slots[slot_of(line_word(c), MULTIPLIER)] = {line_word(c), c.op, c.needs, c.adds,
                                                    arithmetic(c)};
    for (Slot &s : slots)
        if (s.word == 0) s = slots[slot_of(line_word(commands[0]), MULTIPLIER)];
    return slots;
}();

// ---- Reading programs ----

using text::CHUNK;
// No command line is longer than "NUM " and 19 digits and its newline; a line is decoded once
// this many of its bytes, or all of it, are buffered.
constexpr std::size_t LONGEST = 32;
// Bytes after the input read that a decode may look at: the sentinel, and the eight bytes of
// digits read at once after "NUM ", which may start three bytes before the end.
constexpr std::size_t PADDING = 16;
// The byte of the padding: neither a digit nor a newline nor in any command's name, so that no
// line that runs into it decodes.  The reader does not look for the end of the input read
// before each line: a line cut off by it fails to decode, and decode_slow reads more.
constexpr char SENTINEL = '\0';
static_assert(text::SHOWN + 4 <= LONGEST, "a NUM operand is quoted from the buffered bytes");

// The most bytes of the last program the buffer keeps, so that it can be run again: a program
// from stackpoly takes about 1,000.  A longer one is not run again, whether or not the reads
// happened to leave all of it in the buffer, so that what is run again does not depend on them.
constexpr std::size_t KEPT_PROGRAM = 1 << 16;

// The buffer holds the last program's text (up to KEPT_PROGRAM bytes), the rest of a line that
// is not whole yet (less than LONGEST bytes), a chunk, and the padding.
Machine::Machine(Rules rules, Source source)
    : rules_(rules), source_(std::move(source)),
      buf_(new char[KEPT_PROGRAM + LONGEST + CHUNK + PADDING]) {}

void Machine::restart(Rules rules, Source source) {
    rules_ = rules;
    source_ = std::move(source);
    pos_ = end_ = 0;
    ended_ = started_ = skipping_ = cut_ = marked_ = false;
    mark_ = 0;
    line_ = 1;
}

// Moves what is left of the buffer to its start, keeping the text of the last program from its
// mark if it is short enough, and appends what the source gives.
void Machine::refill() {
    std::size_t from = pos_;
    if (marked_ && pos_ - mark_ <= KEPT_PROGRAM)
        from = mark_;
    else
        marked_ = false;
    std::memmove(buf_.get(), buf_.get() + from, end_ - from);
    pos_ -= from;
    mark_ -= from;
    end_ -= from;
    std::size_t n = source_(buf_.get() + end_, CHUNK);
    end_ += n;
    ended_ = n == 0;
    // Stops a decode at the end of the input read; the buffer is not zeroed, so every byte a
    // decode may look at past the end is set.
    std::memset(&buf_[end_], SENTINEL, PADDING);
}

// Makes a whole line, or at least LONGEST bytes of one, ready at pos_, reading more input only
// when no newline is left in the buffer; false at the end of input.  A last line without its
// newline is given one.
bool Machine::more_ready() {
    for (;;) {
        std::size_t left = end_ - pos_;
        if (left >= LONGEST || (left > 0 && std::memchr(&buf_[pos_], '\n', left))) return true;
        if (ended_) {
            if (left == 0) return false;
            // The padding has room for the newline, and for the sentinel.
            buf_[end_++] = '\n';
            buf_[end_] = SENTINEL;
            cut_ = true;
            return true;
        }
        refill();
    }
}

// Takes the rest of the line at pos_, however long, and its newline (CRLF or LF).
Machine::Rest Machine::take_line() {
    Rest rest{true, 0};
    bool cr = false; // the last byte taken is a CR, part of the line unless a newline follows
    for (;;) {
        const char *s = &buf_[pos_], *end = buf_.get() + end_;
        const char *nl = static_cast<const char *>(std::memchr(s, '\n', end - s));
        for (const char *d = s; d < (nl ? nl : end); ++d) {
            if (cr) rest.digits = false, ++rest.length;
            cr = *d == '\r';
            if (!cr) rest.digits = rest.digits && *d >= '0' && *d <= '9', ++rest.length;
        }
        if (nl) {
            pos_ = static_cast<std::size_t>(nl + 1 - buf_.get());
            ++line_;
            return rest;
        }
        pos_ = end_;
        if (ended_) return rest;
        refill();
    }
}

// Skips what is left of a faulty program: every line up to and including the next END line or
// the next empty line, whichever comes first.  stackpoly writes an empty line after every END,
// and no program holds one, so a lost END costs one program and not the ones after it.
void Machine::skip_program() {
    skipping_ = false;
    while (more_ready()) {
        // The padding has room for five bytes.
        const char *s = &buf_[pos_];
        bool boundary = std::memcmp(s, "END\n", 4) == 0 || std::memcmp(s, "END\r\n", 5) == 0 ||
                        s[0] == '\n' || (s[0] == '\r' && s[1] == '\n');
        take_line();
        if (boundary) return;
    }
}

// The reason for input that ends before the END of its program.
static const char ends_inside[] = "the input ends inside the program, before END";

// Ends the reading of a program with the fault `reason` at input line `line`; reading goes on
// at `after`, where that line ends, and skips the rest of the program first when `skip`.
void Machine::fail(const char *after, std::uint64_t line, bool skip, std::string reason) {
    pos_ = static_cast<std::size_t>(after - buf_.get());
    line_ = line + 1;
    skipping_ = skip;
    throw Fault{line, std::move(reason)};
}

// Decodes the line at s, input line `line`, which decode did not take: a line not yet whole in
// the buffer, read on (the end of input inside the program is a fault of the line before), a
// command whose line ends in CRLF, or else a fault, thrown once the whole line, however long,
// has been taken: whether a long operand is a number depends on all of it.  It takes the cursor
// by value and returns where the line ends, so that the cursor stays in registers.
[[gnu::cold, gnu::noinline]] Machine::Decoded Machine::decode_slow(const char *s,
                                                                   std::uint64_t line) {
    pos_ = static_cast<std::size_t>(s - buf_.get());
    if (!more_ready()) fail(buf_.get() + end_, line - 1, false, ends_inside);
    s = &buf_[pos_];
    {
        const char *t = s;
        std::int64_t operand = 0;
        if (const Slot *c = decode(t, operand)) return {c->op, operand, t};
    }
    std::size_t visible = std::min(static_cast<std::size_t>(buf_.get() + end_ - s), LONGEST);
    const char *nl = static_cast<const char *>(std::memchr(s, '\n', visible));
    std::size_t len = nl ? static_cast<std::size_t>(nl - s) : visible;
    if (nl && len > 0 && s[len - 1] == '\r') {
        // The line without its CR, decoded from a copy padded as the buffer is.
        char copy[LONGEST + PADDING];
        std::memset(copy, '\n', sizeof copy);
        std::memcpy(copy, s, --len);
        const char *t = copy;
        std::int64_t operand = 0;
        if (const Slot *c = decode(t, operand); c && t == copy + len + 1)
            return {c->op, operand, s + len + 2};
    }
    bool num = len >= 4 && std::memcmp(s, "NUM ", 4) == 0;
    std::size_t from = num ? 4 : 0;
    std::string head(s + from, std::min(len - from, text::SHOWN));
    pos_ = static_cast<std::size_t>(s + from - buf_.get());
    line_ = line;
    Rest rest = take_line();
    // A last line that the input cut short, whatever it holds, is the input ending inside the
    // program; an empty line is where the program ends; any other line leaves the rest of its
    // program to skip.
    bool cut = cut_ && pos_ == end_, empty = !num && rest.length == 0;
    skipping_ = !cut && !empty;
    std::string text = text::quote(head.data(), rest.length), reason;
    if (cut)
        reason = ends_inside;
    else if (empty)
        reason = EMPTY_LINE;
    else if (!num)
        reason = "unknown command " + text;
    else if (!rest.digits || rest.length == 0 || (head[0] == '0' && rest.length > 1))
        reason =
            "malformed NUM operand " + text + " (a decimal number without sign or leading zeros)";
    else
        reason = "NUM operand " + text + TOO_LARGE_LITERAL + word_name(rules_.bits);
    throw Fault{line, reason};
}

// Decodes the line at s (whole, or at least LONGEST bytes of it, and a byte that is not a digit
// after the buffered input) and steps s past it; null for a line that is not a command the
// machine reads in its word.
[[gnu::always_inline]] inline const Slot *Machine::decode(const char *&s,
                                                          std::int64_t &operand) const {
    std::uint32_t w;
    std::memcpy(&w, s, 4);
    const Slot *c = &SLOTS[slot_of(w, MULTIPLIER)];
    if (c->word != w) return nullptr;
    if (c->op != Op::NUM) {
        s += 4;
        return c;
    }
    return number(s, operand) ? c : nullptr;
}

// Decodes the operand of the NUM line at s (as decode does) and steps s past the line; false
// for an operand that is not a number the machine reads in its word.
[[gnu::always_inline]] inline bool Machine::number(const char *&s, std::int64_t &operand) const {
    const char *digits = s + 4, *d = digits;
    // Most operands are one digit: every x and every zero value.
    unsigned first = static_cast<unsigned>(*digits - '0');
    if (first < 10 && digits[1] == '\n') {
        s = digits + 2;
        operand = first;
        return true;
    }
    std::uint64_t value = 0;
    // Most values of the programs' points have nine or ten digits: the first eight are taken
    // at once.  The eight bytes are buffered whatever the line holds.
    std::uint64_t eight;
    std::memcpy(&eight, d, 8);
    if (text::eight_digits(eight)) value = text::eight_digits_value(eight), d += 8;
    for (unsigned v; (v = static_cast<unsigned>(*d - '0')) < 10; ++d) value = value * 10 + v;
    // Twenty digits or more cannot fit in a word, whatever their value wrapped to.
    std::size_t n = static_cast<std::size_t>(d - digits);
    if (*d != '\n' || n == 0 || n > 19 || (n > 1 && *digits == '0') ||
        value > static_cast<std::uint64_t>(rules_.max()))
        return false;
    s = d + 1;
    operand = static_cast<std::int64_t>(value);
    return true;
}

// The reason for a command that finds `depth` values on the stack and needs `needs` (END:
// exactly one).
[[gnu::cold]] static std::string stack_short(Op op, std::size_t needs, std::size_t depth) {
    std::string reason = std::string(command(op).name) + " needs ";
    reason += op == Op::END ? "exactly 1 value"
              : needs == 1  ? "1 value"
                            : std::to_string(needs) + " values";
    return reason + " on the stack, it holds " + std::to_string(depth);
}

// The reason for a stack that memory cannot hold.
[[gnu::cold]] static std::string out_of_memory(std::size_t depth) {
    return "out of memory for a stack of " + std::to_string(depth) + " values";
}

// Skips what stands before the next program: the rest of a faulty one, a byte-order mark at
// the very start of input, and empty lines (LF or CRLF).  Marks where the program starts, so
// that it can be read again; false at the end of input.
bool Machine::start_program() {
    if (skipping_) skip_program();
    if (!started_) skip_mark();
    for (;;) {
        if (end_ - pos_ < LONGEST && !more_ready()) return false;
        std::size_t empty = buf_[pos_] == '\n'                             ? 1
                            : buf_[pos_] == '\r' && buf_[pos_ + 1] == '\n' ? 2
                                                                           : 0;
        if (empty == 0) break;
        pos_ += empty;
        ++line_;
    }
    mark_ = pos_;
    marked_ = true;
    return true;
}

// Skips a UTF-8 byte-order mark at the very start of input, as some editors write; the mark of
// UTF-16 says that no line can be read.  Its bytes may come in several reads.
void Machine::skip_mark() {
    started_ = true;
    text::Mark mark;
    while ((mark = text::first_mark(&buf_[pos_], end_ - pos_)) == text::Mark::MORE && !ended_)
        refill();
    if (mark == text::Mark::UTF8) pos_ += 3;
    if (mark == text::Mark::UTF16) {
        std::string reason = text::utf16_reason(&buf_[pos_], "programs");
        pos_ = end_;
        ended_ = true;
        throw Fault{line_, reason};
    }
}

// Where the reader is inside a program.  It lives in a local of read(), whose address never
// escapes once the steps below are inlined, so no store of a value can alias it, and it stays
// in registers.
struct Machine::Cursor {
    const char *s;         // the next line
    std::uint64_t line;    // the input line of the command being read
    std::size_t depth;     // values on the stack after it
    std::size_t max_depth; // the most so far
};

// Checks that command `op` finds the values it needs on the stack, and counts what it leaves
// there; sink.deeper makes room before the first command that leaves a new depth.  What a
// command needs and adds is known when compiled.
template <Op op, typename Sink>
inline void Machine::count_stack(Cursor &at, Sink &sink) {
    constexpr std::size_t needs = command(op).needs;
    constexpr std::ptrdiff_t adds = command(op).adds;
    if (at.depth < needs) fail(at.s, at.line, op != Op::END, stack_short(op, needs, at.depth));
    at.depth = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at.depth) + adds);
    if (adds > 0 && at.depth > at.max_depth) {
        at.max_depth = at.depth;
        if (!sink.deeper(at.depth)) fail(at.s, at.line, true, out_of_memory(at.depth));
    }
}

// Hands the sink the arithmetic command after NUM k (or after NUM k and INV) as one step, with
// k (or -k) as its right operand, and steps past it; false when no such command follows.
//
// Every operand of a program from stackpoly is followed by one, or by INV and then one.  The
// eight bytes looked at lie in the input read or in the padding, where nothing is folded.
template <typename Sink>
inline bool Machine::fold(Cursor &at, std::int64_t operand, Sink &sink) {
    std::uint32_t w;
    std::memcpy(&w, at.s, 4);
    const bool negated = w == INV_WORD;
    if (negated) std::memcpy(&w, at.s + 4, 4);
    const Slot &c = SLOTS[slot_of(w, MULTIPLIER)];
    if (c.word != w || !c.arithmetic) return false;
    at.s += negated ? 8 : 4;
    at.line += negated ? 2 : 1;
    at.depth -= 1;
    sink.folded(c.op, negated ? -operand : operand, at.line, negated);
    return true;
}

// Executes the command `op` just decoded, of operand `operand` for NUM, and the arithmetic
// command after a NUM with it; false at END, which ends the program.
template <Op op, typename Sink>
inline bool Machine::execute(Cursor &at, std::int64_t operand, Sink &sink) {
    count_stack<op>(at, sink);
    if (op == Op::END) {
        if (at.depth != 1) fail(at.s, at.line, false, stack_short(Op::END, 1, at.depth));
        sink.step(Op::END, 0, at.line);
        return false;
    }
    if (op != Op::NUM || !fold(at, operand, sink)) sink.step(op, operand, at.line);
    return true;
}

// Reads, checks and decodes the next program and hands each command to `sink` as soon as it is
// decoded: sink.deeper(d) makes room before the first command that leaves d values on the
// stack (false when memory runs out), sink.step(op, operand, line) takes the command of input
// line `line`, and sink.folded(op, operand, line, negated) an arithmetic command with the NUM
// before it folded in.  The sink, with its top of stack, lives in a local as the cursor does.
//
// A line is looked up by its first four bytes (decode); a line they do not match (a line cut
// off by the end of the input read, a CRLF line, a fault) takes decode_slow.  The switch over the
// command runs code compiled for it, with what it needs on the stack and the step of the sink
// known.
template <typename Sink>
bool Machine::read(Program &program, Sink &sink_ref) {
    if (!start_program()) return false;
    Sink sink = sink_ref;
    // Every line of a program is a command, the first on line `first`.
    const std::uint64_t first = line_;
    program.first_line = first;
    Cursor at{&buf_[pos_], first - 1, 1, 1};
    for (bool more = true; more;) {
        ++at.line;
        std::int64_t operand = 0;
        Op op;
        if (const Slot *c = decode(at.s, operand)) {
            op = c->op;
        } else {
            const Decoded d = decode_slow(at.s, at.line);
            at.s = d.after;
            op = d.op;
            operand = d.operand;
        }
        switch (op) {
        case Op::DUP: more = execute<Op::DUP>(at, operand, sink); break;
        case Op::SWP: more = execute<Op::SWP>(at, operand, sink); break;
        case Op::MUL: more = execute<Op::MUL>(at, operand, sink); break;
        case Op::DIV: more = execute<Op::DIV>(at, operand, sink); break;
        case Op::SUB: more = execute<Op::SUB>(at, operand, sink); break;
        case Op::ADD: more = execute<Op::ADD>(at, operand, sink); break;
        case Op::NUM: more = execute<Op::NUM>(at, operand, sink); break;
        case Op::INV: more = execute<Op::INV>(at, operand, sink); break;
        case Op::END: more = execute<Op::END>(at, operand, sink); break;
        }
    }
    program.lines = at.line + 1 - first;
    program.max_depth = at.max_depth;
    pos_ = static_cast<std::size_t>(at.s - buf_.get());
    line_ = at.line + 1;
    sink_ref = sink;
    return true;
}

// Keeps the commands of a program as they are read.  A program too long for memory is read to
// its END all the same, and the line where room ran out is kept instead.
struct Keep {
    std::vector<Instr> *code;
    std::uint64_t full_at = 0; // the line of the first command that found no room, or 0

    bool deeper(std::size_t) { return true; }
    void keep(const Instr &instr, std::uint64_t line) {
        if (full_at != 0) return;
        try {
            code->push_back(instr);
        } catch (const std::bad_alloc &) {
            full_at = line;
        }
    }
    void step(Op op, std::int64_t operand, std::uint64_t line) { keep({op, operand}, line); }
    // Keeps a folded NUM, and the INV after it, as the commands of their own lines that they
    // were.
    void folded(Op op, std::int64_t operand, std::uint64_t line, bool negated) {
        keep({Op::NUM, negated ? -operand : operand}, line - 1 - negated);
        if (negated) keep({Op::INV}, line - 1);
        keep({op}, line);
    }
};

bool Machine::read_next(Program &program) {
    program.code.clear();
    Keep keep{&program.code};
    if (!read(program, keep)) return false;
    if (keep.full_at != 0) {
        program.code = {};
        throw Fault{keep.full_at,
                    "out of memory for a program of " + std::to_string(program.lines) + " lines"};
    }
    return true;
}

// ---- Running programs ----

std::string Fault::reason() const {
    if (trouble == Trouble::NONE) return text;
    std::string what = op == Op::INV
                           ? "INV of " + std::to_string(a)
                           : std::to_string(a) + ' ' + command(op).name + ' ' + std::to_string(b);
    switch (trouble) {
    case Trouble::NONE: break;
    case Trouble::TOO_LARGE: what += std::string(" overflows ") + word_name(bits); break;
    case Trouble::ZERO_DIVISOR: what += " is a division by zero"; break;
    case Trouble::REMAINDER: what += " leaves a remainder of " + std::to_string(a % b); break;
    }
    return what;
}

const Fault *Outcome::first() const {
    if (faulted == 0) return nullptr;
    for (const Fault &fault : faults)
        if (fault.line != 0) return &fault;
    return nullptr;
}

// Readies `outcome` for n x and calls body(run) with a Run of the machine's word for the n x,
// the first `exact` of them held to exact division under exact rules.
// Makes `lanes` n clear ones, `noted` of which held a fault or a remainder.  Only those are
// cleared: a program run at eleven x to be held against other cases faults at many of them.
[[gnu::always_inline]] static inline void clear_lanes(std::vector<Fault> &lanes, std::size_t &noted,
                                                      std::size_t n) {
    if (lanes.size() != n) {
        lanes.assign(n, Fault{});
        noted = 0;
    }
    for (std::size_t i = 0; noted > 0 && i < n; ++i) {
        if (lanes[i].line != 0) {
            lanes[i] = Fault{};
            --noted;
        }
    }
}

template <typename Body>
void Machine::with_run(const std::int64_t *xs, std::size_t n, std::size_t exact, Outcome &outcome,
                       Body &&body) {
    outcome.results.resize(n);
    outcome.exact = exact;
    clear_lanes(outcome.faults, outcome.faulted, n);
    if (outcome.apart) clear_lanes(outcome.remainders, outcome.inexact, n);
    if (rules_.bits == 32)
        with_lanes<std::int32_t>(xs, n, outcome, body);
    else
        with_lanes<std::int64_t>(xs, n, outcome, body);
}

// Calls body(run) with a Run of Word for the n x.  Five x, the points of a case, are compiled
// for as many lanes, which the compiler writes out in every command: that is where users spend
// their time, running the programs at their points and checking them.  Any other number of x
// takes lanes counted when run.
template <typename Word, typename Body>
void Machine::with_lanes(const std::int64_t *xs, std::size_t n, Outcome &outcome, Body &body) {
    if (n == FIVE) {
        Run<Word, FIVE> run(rules_, stack_, xs, n, outcome);
        body(run);
    } else {
        Run<Word, ANY_LANES> run(rules_, stack_, xs, n, outcome);
        body(run);
    }
}

bool Machine::run_next(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome,
                       std::size_t exact) {
    bool more = false;
    with_run(xs, n, exact, outcome, [&](auto &run) { more = read(program, run); });
    return more;
}

bool Machine::run_again(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome,
                        std::size_t exact) {
    if (!marked_ || skipping_ || pos_ - mark_ > KEPT_PROGRAM) return false;
    // Read from the mark, the program ends where it ended before, and reading goes on there.
    pos_ = mark_;
    line_ = program.first_line;
    return run_next(xs, n, program, outcome, exact);
}

std::string_view Machine::last_text() const {
    if (!marked_ || skipping_ || pos_ - mark_ > KEPT_PROGRAM) return {};
    return {&buf_[mark_], pos_ - mark_};
}

// Runs the kept code of `program` on `run` as read() runs a program: room for each new depth
// before the command that needs it, then the command.  after(line, instr) sees each step, and
// stops the run by returning false.
template <typename R, typename After>
static void replay(const Program &program, R &run, After &&after) {
    std::size_t depth = 1, max_depth = 1;
    std::uint64_t line = program.first_line;
    for (const Instr &instr : program.code) {
        depth =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(depth) + command(instr.op).adds);
        if (depth > max_depth) {
            max_depth = depth;
            if (!run.deeper(depth)) throw Fault{line, out_of_memory(depth)};
        }
        run(instr, line);
        if (!after(line++, instr)) return;
    }
}

void Machine::run(const Program &program, const std::int64_t *xs, std::size_t n, Outcome &outcome) {
    with_run(xs, n, n, outcome, [&](auto &run) {
        replay(program, run, [](std::uint64_t, const Instr &) { return true; });
    });
}

void Machine::trace(const Program &program, std::int64_t x, Outcome &outcome, Tracer &tracer) {
    with_run(&x, 1, 1, outcome, [&](auto &run) {
        replay(program, run, [&](std::uint64_t line, const Instr &instr) {
            if (outcome.faulted > 0) return false;
            tracer.step(line, instr, run.bottom(), run.depth());
            return true;
        });
    });
}

} // namespace machine

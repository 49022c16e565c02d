// The stack machine that runs the programs stackpoly writes.  It reads programs line by line
// and runs each command, for any number of x together, as soon as it has decoded and checked
// it; only a trace keeps a program's code.  stackvm and the tests share it, so the
// meaning of the commands is written down in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace machine {

// ---- The commands ----

// The operations of the machine's language, one per command, in the order of `commands`.
enum class Op : std::uint8_t { DUP, SWP, MUL, DIV, SUB, ADD, NUM, INV, END };

// What the machine knows of a command: its operation, its name as a program writes it (three
// letters), whether an operand follows the name after one space, how many values it needs on
// the stack and by how many it changes their number.
struct Command {
    Op op;
    char name[4];
    bool operand;
    std::uint8_t needs;
    std::int8_t adds;
};

// Every command, one row each, in the order of Op.  The reader's lookup table, the names in
// traces and messages, and the checks of the stack all come from here.  A new command is:
//   - its Op above and its row here;
//   - its case in the one switch over the operations, Run::step in run.hpp; a command that
//     pops two values and pushes one is arithmetic, and its case is binary<op, Immediate>,
//     as the reader folds a NUM before it into it;
//   - if it computes, its case in compute(), the one arithmetic of each operation, there.
// Every switch over Op names each operation, so the compiler names each one a new Op lacks.
// END needs exactly one value, which the reader checks besides.
inline constexpr Command commands[] = {
    {Op::DUP, "DUP", false, 1, +1}, {Op::SWP, "SWP", false, 2, 0},  {Op::MUL, "MUL", false, 2, -1},
    {Op::DIV, "DIV", false, 2, -1}, {Op::SUB, "SUB", false, 2, -1}, {Op::ADD, "ADD", false, 2, -1},
    {Op::NUM, "NUM", true, 0, +1},  {Op::INV, "INV", false, 1, 0},  {Op::END, "END", false, 1, 0},
};
// The number of commands, and of operations.
inline constexpr std::size_t OPS = std::size(commands);

static_assert(
    [] {
        for (std::size_t i = 0; i < OPS; ++i) {
            const Command &c = commands[i];
            if (static_cast<std::size_t>(c.op) != i || c.name[3] != '\0') return false;
            for (int k = 0; k < 3; ++k)
                if (c.name[k] < 'A' || c.name[k] > 'Z') return false;
        }
        return true;
    }(),
    "commands are listed in the order of Op, each named by three capital letters");

// The row of an operation.
constexpr const Command &command(Op op) {
    return commands[static_cast<std::size_t>(op)];
}

// One decoded command line: its operation and, for NUM, the value it pushes.
struct Instr {
    Op op;
    std::int64_t operand = 0;
};

// ---- Runs ----

// How the machine computes: the width of its words and whether divisions must be exact.
struct Rules {
    int bits = 64;      // 32 or 64: any value, literal or result, outside the word is a fault
    bool exact = false; // a division that leaves a remainder is a fault

    std::int64_t min() const { return bits == 32 ? INT32_MIN : INT64_MIN; }
    std::int64_t max() const { return bits == 32 ? INT32_MAX : INT64_MAX; }
};

// Why a program, or one x of its run, cannot go on, and the input line that caused it.  The
// reader throws the faults of a program's text; the faults of arithmetic are noted per x.
struct Fault {
    std::uint64_t line = 0; // 0: no fault
    std::string reason;
};

// The reason of a fault of a program's text that stops at an empty line, where the program
// ends: under --check, its END was likely lost.
inline constexpr char EMPTY_LINE[] = "an empty line inside a program";

// A program the reader has checked: every command finds the values it needs on the stack, and
// END finds exactly one.  None of that depends on x: a program has no branches.
struct Program {
    std::uint64_t first_line = 0; // input line of its first command
    std::uint64_t lines = 0;      // its command lines, END included; every line is a command
    std::size_t max_depth = 0;    // the most values the stack holds, x included
    std::vector<Instr> code;      // its commands in order, kept only by read_next
};

// What a run of a program at n x gave: for each x its result, or the first fault it met there.
struct Outcome {
    std::vector<std::int64_t> results; // results[i]: the value at the i-th x
    std::vector<Fault> faults;         // faults[i]: the first fault at the i-th x (line 0: none)
    std::size_t faulted = 0;           // how many x faulted

    // The fault of the first x, in order, that faulted; null when none did.  That is the fault
    // that running the x one by one, in order, meets first: no x depends on another.
    const Fault *first() const;
};

// Sees every command a traced run executes, with the stack after it, bottom to top.
struct Tracer {
    virtual ~Tracer() = default;
    virtual void step(std::uint64_t line, const Instr &instr, const std::int64_t *stack,
                      std::size_t depth) = 0;
};

// ---- The machine ----

// A command as the reader looks it up by the first bytes of its line.
struct Slot;

// Reads programs from text that arrives in pieces, one command per line (empty lines may stand
// between programs, and a UTF-8 byte-order mark at the very start is skipped), and runs them.
// The stack holds one row of values per level, one value in each row for every x being run,
// so each command is dispatched once for all of them.
class Machine {
  public:
    // Fills `buf` with at most `size` bytes of input; returns how many, 0 at its end.
    using Source = std::function<std::size_t(char *buf, std::size_t size)>;

    Machine(Rules rules, Source source);

    const Rules &rules() const { return rules_; }

    // Reads the next program and runs each of its commands at xs[0..n) as soon as it is
    // decoded and checked; false when the input holds no more programs.  Throws Fault for a
    // fault of the program's text: a line that is not a command, a command that finds too few
    // values on the stack, END without exactly one, input that ends inside the program (or
    // inside a line of it), or a stack too deep for memory.  The faulty program ends at its END
    // line or at the first empty line, whichever comes first, and the next call starts there.
    // The faults of arithmetic never stop the program: each x keeps its first in `outcome`.
    // Asks the source for more only when no whole line is left, so a driving process gets
    // every answer before the machine waits.  `program` receives all but the code.
    bool run_next(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome);

    // Runs the program that the last call of run_next read, whole and without a fault of its
    // text, again at xs[0..n), from the text the machine keeps of it; false for a program longer
    // than 64 KiB, whose text is not kept.  The next program is read as if this call had not
    // been made.
    bool run_again(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome);

    // Reads and checks the next program as run_next does, and keeps its code instead of
    // running it.
    bool read_next(Program &program);

    // Runs a program read by read_next at xs[0..n), with the steps run_next takes.
    void run(const Program &program, const std::int64_t *xs, std::size_t n, Outcome &outcome);

    // Runs a program read by read_next at x alone and shows the tracer every command and the
    // stack after it, up to the command that faults, if one does.
    void trace(const Program &program, std::int64_t x, Outcome &outcome, Tracer &tracer);

  private:
    struct Cursor;
    template <typename Sink>
    bool read(Program &program, Sink &sink);
    bool start_program();
    void skip_mark();
    const Slot *next_command(Cursor &at, std::int64_t &operand);
    template <typename Sink>
    void count_stack(Cursor &at, const Slot *c, Sink &sink);
    template <typename Sink>
    bool fold(Cursor &at, std::int64_t operand, Sink &sink);
    template <typename Body>
    void with_run(const std::int64_t *xs, std::size_t n, Outcome &outcome, Body &&body);
    // The rest of a line taken by take_line: whether it is all digits, and its length, a CR
    // before its newline left out.
    struct Rest {
        bool digits;
        std::uint64_t length;
    };
    bool more_ready();
    void refill();
    const Slot *decode(const char *&s, std::int64_t &operand) const;
    const Slot *decode_slow(const char *&s, std::int64_t &operand, std::uint64_t line);
    Rest take_line();
    void skip_program();
    [[noreturn]] void fail(const char *after, std::uint64_t line, bool skip, std::string reason);

    Rules rules_;
    Source source_;
    std::vector<char> buf_;           // input read but not yet decoded, then padding
    std::size_t pos_ = 0;             // next byte to decode
    std::size_t end_ = 0;             // end of the bytes read
    bool ended_ = false;              // the source has no more
    bool started_ = false;            // the byte-order mark has been looked for
    bool skipping_ = false;           // a faulty program is left: skip past its END first
    bool cut_ = false;                // the input ended inside a line, which was given a newline
    std::size_t mark_ = 0;            // where the last program read starts in the buffer
    bool marked_ = false;             // mark_ is valid: its text is still in the buffer
    std::uint64_t line_ = 1;          // input line at pos_
    std::vector<std::int64_t> stack_; // room for the rows of the deepest run so far
};

} // namespace machine

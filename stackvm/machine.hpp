// The stack machine that runs the programs stackpoly writes.  It reads programs line by line
// and runs each command, for any number of x together, as soon as it has decoded and checked
// it; only a trace keeps a program's code.  stackvm and the tests share it, so the
// meaning of the commands is written down in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace machine {

// ---- The commands ----

// Every command of the machine's language, one row each, in the order of Op: its name as a
// program writes it (three capital letters), which is also the name of its operation; the name
// --help gives the operand that follows the name after one space (null: none); how many values
// it needs on the stack and by how many it changes their number; and what --help says it does.
// The enum Op and the table `commands` are both made from this list.  The reader's lookup
// table, the names in traces and messages, the checks of the stack and the commands stackvm
// --help lists all come from here.
//
// A new command is:
//   - its row here, which gives it its Op and its row in `commands`;
//   - its case in each switch over Op, which names every operation, so that the compiler names
//     each one a new command lacks: in Machine::read in machine.cpp, which decodes it and
//     runs it as it is read; in Run::step in run.hpp, which runs it at every x; and in
//     Run::folded there, which runs an arithmetic command with the NUM before it folded in (a
//     command that pops two values and pushes one is arithmetic, and the reader folds a NUM
//     before it into it: its case there is binary<op, true>, any other's unreachable);
//   - if it computes, its case in compute() in run.hpp, the one arithmetic of each operation,
//     and in tests/stackvm_test.cpp rows for its operands at the edges of the word, where
//     C++'s own arithmetic traps or overflows (as the smallest value DIV -1); the random runs
//     there take up every arithmetic command by themselves;
//   - its line in the table of commands of the README's section on stackvm, and in the list
//     of commands of man/stackvm.1; a test holds both, and --help, to this table;
//   - its name in the two lists that stand alone, without this header, and tell a file of
//     programs given where cases are wanted: is_command in program.cpp and the reader of cases
//     in fuzz/reference.cpp.
// The tests' unknown commands are lines that no command can be (such as "mod", in lower case),
// so that a new command breaks none of them.  END needs exactly one value, which the reader
// checks besides.
#define STACKVM_COMMANDS(X)                                                                        \
    X(DUP, nullptr, 1, +1, "push a copy of the top value")                                         \
    X(SWP, nullptr, 2, 0, "swap the two top values")                                               \
    X(MUL, nullptr, 2, -1, "pop b (the top), then a; push a*b")                                    \
    X(DIV, nullptr, 2, -1, "pop b, then a; push a/b, truncated toward zero")                       \
    X(SUB, nullptr, 2, -1, "pop b, then a; push a-b")                                              \
    X(ADD, nullptr, 2, -1, "pop b, then a; push a+b")                                              \
    X(NUM, "n", 0, +1, "push n (a decimal number without sign or leading zeros)")                  \
    X(INV, nullptr, 1, 0, "negate the top value")                                                  \
    X(END, nullptr, 1, 0, "end the program, which must then hold exactly one value: the result")

// The operations of the machine's language, one per command, in the order of `commands`.
enum class Op : std::uint8_t {
#define STACKVM_OP(name, operand, needs, adds, help) name,
    STACKVM_COMMANDS(STACKVM_OP)
#undef STACKVM_OP
};

// Whether `name` is three capital letters.
constexpr bool three_capitals(const char *name) {
    for (int k = 0; k < 3; ++k)
        if (name[k] < 'A' || name[k] > 'Z') return false;
    return name[3] == '\0';
}
#define STACKVM_NAME(name, operand, needs, adds, help)                                             \
    static_assert(three_capitals(#name),                                                           \
                  "the command " #name " is not named by three capital letters");
STACKVM_COMMANDS(STACKVM_NAME)
#undef STACKVM_NAME

// What the machine knows of a command, from its row in STACKVM_COMMANDS.
struct Command {
    Op op;
    char name[4];
    const char *operand;
    std::uint8_t needs;
    std::int8_t adds;
    const char *help;
};

// Every command, in the order of Op.
inline constexpr Command commands[] = {
#define STACKVM_ROW(name, operand, needs, adds, help) {Op::name, #name, operand, needs, adds, help},
    STACKVM_COMMANDS(STACKVM_ROW)
#undef STACKVM_ROW
};

// The number of operations, and of commands.
inline constexpr std::size_t OPS = std::size(commands);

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

// Why a step of arithmetic gives no result.
enum class Trouble : std::uint8_t { NONE, TOO_LARGE, ZERO_DIVISOR, REMAINDER };

// Why a program, or one x of its run, cannot go on, and the input line that caused it.  The
// reader throws the faults of a program's text, with their reason; the faults of arithmetic are
// noted per x as the operation, its operands and its trouble, and worded only when reported:
// under --check a program that looks out of place runs at every x a case can have, and may
// fault at many.
struct Fault {
    std::uint64_t line = 0; // 0: no fault
    std::string text;       // the reason of a fault of the text
    Op op = Op::END;        // a fault of arithmetic: op on a and b (INV: on a) in a word of
    std::int64_t a = 0;     // `bits`, and its trouble
    std::int64_t b = 0;
    int bits = 64;
    Trouble trouble = Trouble::NONE;

    // Why: the reason of a fault of the text, or of arithmetic, such as "7 DIV 0 is a division
    // by zero".
    std::string reason() const;
};

// The reason of a fault of a program's text that stops at an empty line, where the program
// ends: under --check, its END was likely lost.
inline constexpr char EMPTY_LINE[] = "an empty line inside a program";

// What the reason of a NUM whose operand does not fit the word says after the operand: under
// --check, programs that need wider words.
inline constexpr char TOO_LARGE_LITERAL[] = " does not fit in ";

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
    // Under exact rules, the x from the first held to exact division: at the others a remainder
    // is no fault.
    std::size_t exact = 0;
    // Set by the caller: under exact rules, a remainder at a held x is noted in `remainders`
    // rather than as a fault, and the x goes on with the quotient truncated.  --check so knows
    // both what a program gives and whether its divisions were exact, and decides by the
    // program's layout which of the two it is held to.
    bool apart = false;
    std::vector<Fault> remainders; // with `apart`, remainders[i]: the first at the i-th x
    std::size_t inexact = 0;       // with `apart`, how many x have one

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

    // Starts over on new input, as a new machine would, keeping the buffer: a fuzz target
    // reuses one machine for every input, and allocates no buffer per input.
    void restart(Rules rules, Source source);

    const Rules &rules() const { return rules_; }

    // Reads the next program and runs each command at xs[0..n) as soon as it is decoded and
    // checked; false when no program is left.  Throws Fault for a fault of the program's text
    // (a line that is not a command, too few values on the stack or more than one at END,
    // input that ends inside the program, a stack beyond memory); the next call starts after
    // the faulty program's END or first empty line.  Each x keeps its first fault of arithmetic
    // in `outcome`.  The source is asked for more only when no whole line is left.  `program`
    // receives all but the code.  Under exact rules, only the first `exact` x are held to them:
    // at the others a division truncates, as --check runs a program at its case's points and,
    // beside them, at X where the program need not divide exactly.
    bool run_next(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome,
                  std::size_t exact = SIZE_MAX);

    // Runs the program that the last call of run_next read, whole and without a fault of its
    // text, again at xs[0..n), from the text the machine keeps of it, as run_next would; false
    // for a program longer than 64 KiB, whose text is not kept.  The next program is read as if
    // this call had not been made.
    bool run_again(const std::int64_t *xs, std::size_t n, Program &program, Outcome &outcome,
                   std::size_t exact = SIZE_MAX);

    // The text of the program that the last call of run_next read, whole and without a fault of
    // its text, from its first command to the end of its END line, as run_again runs it; empty
    // for a program longer than 64 KiB, whose text is not kept.  It stays valid until the next
    // program is read.
    std::string_view last_text() const;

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
    // A line decoded by decode_slow: its command, its operand, and where the line ends.
    struct Decoded {
        Op op;
        std::int64_t operand;
        const char *after;
    };
    template <typename Sink>
    bool read(Program &program, Sink &sink);
    bool start_program();
    void skip_mark();
    template <Op op, typename Sink>
    void count_stack(Cursor &at, Sink &sink);
    template <typename Sink>
    bool fold(Cursor &at, std::int64_t operand, Sink &sink);
    template <Op op, typename Sink>
    bool execute(Cursor &at, std::int64_t operand, Sink &sink);
    template <typename Body>
    void with_run(const std::int64_t *xs, std::size_t n, std::size_t exact, Outcome &outcome,
                  Body &&body);
    template <typename Word, typename Body>
    void with_lanes(const std::int64_t *xs, std::size_t n, Outcome &outcome, Body &body);
    // The rest of a line taken by take_line: whether it is all digits, and its length, a CR
    // before its newline left out.
    struct Rest {
        bool digits;
        std::uint64_t length;
    };
    bool more_ready();
    void refill();
    const Slot *decode(const char *&s, std::int64_t &operand) const;
    bool number(const char *&s, std::int64_t &operand) const;
    Decoded decode_slow(const char *s, std::uint64_t line);
    Rest take_line();
    void skip_program();
    [[noreturn]] void fail(const char *after, std::uint64_t line, bool skip, std::string reason);

    Rules rules_;
    Source source_;
    std::unique_ptr<char[]> buf_;     // input read but not yet decoded, then padding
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

// The stack machine that runs the programs `program` writes: it reads them line by line, checks
// and decodes each program once, and runs it for any number of x together.  The `machine` tool
// and the tests share it, so the meaning of the commands is written down in one place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace machine {

// The operations of the machine's language, one per command line.
enum class Op : int { DUP, SWP, MUL, DIV, SUB, ADD, NUM, INV, END };

// One decoded command line: its operation and, for NUM, the value it pushes.
struct Instr {
    Op op;
    std::int64_t operand;
};

// How the machine computes: the width of its words and whether divisions must be exact.
struct Rules {
    int bits = 64;      // 32 or 64: any value, literal or result, outside the word is a fault
    bool exact = false; // a division that leaves a remainder is a fault

    std::int64_t min() const { return bits == 32 ? INT32_MIN : INT64_MIN; }
    std::int64_t max() const { return bits == 32 ? INT32_MAX : INT64_MAX; }
};

// Why a program cannot run, and the input line that caused it.  Thrown by the reader and the
// machine; the tool words it into a message once, at the top.
struct Fault {
    std::uint64_t line;
    std::string reason;
};

// A decoded program that the reader has checked: every command finds the values it needs on
// the stack, and END finds exactly one.  None of that depends on x: a program has no branches.
struct Program {
    std::vector<Instr> code;      // the commands in order, END last
    std::uint64_t first_line = 0; // input line of code[0]; code[i] is on first_line + i
    std::size_t max_depth = 0;    // the most values the stack holds, x included
};

// A command as the reader looks it up.
struct Command;

class Machine;

// Reads programs from text that arrives in pieces, one command per line; empty lines may stand
// between programs.  A UTF-8 byte-order mark at the very start is skipped.
class Reader {
  public:
    // Fills `buf` with at most `size` bytes of input; returns how many, 0 at its end.
    using Source = std::function<std::size_t(char *buf, std::size_t size)>;

    Reader(Rules rules, Source source);

    // Reads, checks and decodes the next program; false when the input holds no more.  Throws
    // Fault for a line that is not a command, a command that finds too few values on the
    // stack, END without exactly one, and input that ends inside a program.  Asks the source
    // for more only when no whole line is left, so a driving process gets every answer before
    // the reader waits.
    bool next(Program &program);

    // Reads the next program as next(program) does and runs it at each of xs[0..n) as
    // machine.run(program, xs, n, results) would, but each command as soon as it is decoded,
    // rather than in a second pass over the program.  The program's own faults come first:
    // it is read to its END before a fault of the run is thrown.
    bool next(Program &program, Machine &machine, const std::int64_t *xs, std::size_t n,
              std::int64_t *results);

  private:
    template <typename Step>
    bool read(Program &program, Step step);
    bool more_ready();
    void refill();
    const Command *decode(const char *&s, std::int64_t &operand) const;
    [[noreturn]] void reject(const char *s, std::uint64_t line) const;
    [[noreturn]] void bad_line(const char *s, std::uint64_t line, const char *why,
                               std::size_t quote_from) const;

    Rules rules_;
    Source source_;
    std::vector<char> buf_;  // input read but not yet decoded, then padding
    std::size_t pos_ = 0;    // next byte to decode
    std::size_t end_ = 0;    // end of the bytes read
    bool ended_ = false;     // the source has no more
    bool started_ = false;   // the byte-order mark has been looked for
    std::uint64_t line_ = 1; // input line at pos_
};

// Sees every command a run executes, with the stack after it, bottom to top.
struct Tracer {
    virtual ~Tracer() = default;
    virtual void step(std::uint64_t line, const Instr &instr, const std::int64_t *stack,
                      std::size_t depth) = 0;
};

// Appends one trace line to `out`: the input line, the command and the stack after it, bottom
// to top, in fixed columns so that the stacks of consecutive lines line up.
void print_step(std::string &out, std::uint64_t line, const Instr &instr, const std::int64_t *stack,
                std::size_t depth);

// Runs checked programs.  The stack holds one row of values per level, one value in each row
// for every x being run, so each command is dispatched once for all of them.
class Machine {
  public:
    explicit Machine(Rules rules) : rules_(rules) {}

    // Runs `program` with each of xs[0..n) alone on the stack and writes its results to
    // results[0..n).  Throws Fault for the fault that running the x one by one, in order,
    // meets first.  A tracer sees every command of every run, x by x.
    void run(const Program &program, const std::int64_t *xs, std::size_t n, std::int64_t *results,
             Tracer *tracer = nullptr);

  private:
    friend class Reader; // runs programs as it reads them, on this machine's stack

    Rules rules_;
    std::vector<std::int64_t> stack_; // room for the rows of the longest run so far
};

// The text of a command as it appears in a program: "DUP", "NUM 7", ...
std::string command_text(const Instr &instr);

} // namespace machine

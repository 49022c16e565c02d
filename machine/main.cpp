// machine: runs the stack-machine programs that `program` writes.
//
// Usage: machine [OPTION]... X...
// Reads programs from standard input, one command per line, each ended by END, and writes one
// line per program: its results at each X, separated by single spaces.  With --trace it
// writes every command executed and the stack after it instead; with --stats each line ends
// with the program's number of command lines and the most values its stack held.
//
// Exit status: 0 when every program ran; 1 when one could not (one line on standard error
// names its program, its input line and the reason, after the results of all programs before
// it) or output could not be written; 2 for a bad command line, before anything is read.

#include "machine.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#ifndef PROGRAM_VERSION
#define PROGRAM_VERSION "unknown"
#endif

namespace {

// ---- Standard output and the error exits ----

// Output goes out in blocks of the default capacity of a Linux pipe.
constexpr std::size_t BLOCK = 1 << 16;
// Room after a block for the longest number, so that one can always be appended.
constexpr std::size_t SLACK = 32;
// Output not yet written, and the number of bytes of it in use.
char out[BLOCK + SLACK];
std::size_t out_len;

// Writes "machine: <message>" as one line on standard error and exits with `status`.
[[noreturn]] void die(const std::string &message, int status = 1) {
    std::string line = "machine: " + message + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored; // nothing is left to tell if standard error fails too
    std::exit(status);
}

// Waits until fd is ready for `events`: a descriptor left non-blocking by whoever shares it
// says EAGAIN when a pipe is merely full or empty for a moment.
void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes all that is buffered; output that cannot be written ends the run with an error.
void flush_output() {
    std::size_t done = 0;
    while (done < out_len) {
        ssize_t n = write(STDOUT_FILENO, out + done, out_len - done);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            wait_for(STDOUT_FILENO, POLLOUT);
        } else if (errno != EINTR) {
            die(std::string("write error: ") + std::strerror(errno));
        }
    }
    out_len = 0;
}

// Makes room for the next number or short text: writes out a full block.
void make_room() {
    if (out_len >= BLOCK) flush_output();
}

// Appends text of any length to the output.
void put(const char *text, std::size_t len) {
    while (len > 0) {
        make_room();
        std::size_t n = std::min(len, BLOCK + SLACK - out_len);
        std::memcpy(out + out_len, text, n);
        out_len += n;
        text += n;
        len -= n;
    }
}

void put(const std::string &text) {
    put(text.data(), text.size());
}

// Reads standard input for the reader.  Everything written so far goes out first, so that a
// process driving this one through pipes has every answer before we wait.
std::size_t read_input(char *buf, std::size_t size) {
    flush_output();
    for (;;) {
        ssize_t n = read(STDIN_FILENO, buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for(STDIN_FILENO, POLLIN);
        else if (errno != EINTR)
            die(std::string("read error: ") + std::strerror(errno));
    }
}

// Appends a separator byte (or none, when it is 0) and the decimal text of n to the output.
void put_number(char separator, std::int64_t n) {
    make_room();
    out[out_len] = separator;
    out_len += separator != 0;
    out_len = static_cast<std::size_t>(std::to_chars(out + out_len, out + sizeof out, n).ptr - out);
}

// ---- The command line ----

const char usage[] =
    "Usage: machine [OPTION]... X...\n"
    "Run each stack-machine program on standard input at every X, and write one line per\n"
    "program: its results at the X, in order, separated by spaces.\n"
    "\n"
    "Programs are written as 'program' writes them: one command per line, each program\n"
    "ended by END; empty lines may stand between programs.  The stack starts with X alone.\n"
    "  NUM n    push n (a decimal number without sign or leading zeros)\n"
    "  INV      negate the top value\n"
    "  DUP      push a copy of the top value\n"
    "  SWP      swap the two top values\n"
    "  SUB MUL DIV ADD\n"
    "           pop b (the top), then a; push a-b, a*b, a/b, a+b\n"
    "  END      end the program, which must then hold exactly one value: the result\n"
    "DIV truncates toward zero; at the five points of a program from 'program' every\n"
    "division is exact.  Arithmetic is exact: a value outside the word is a fault.\n"
    "\n"
    "Options:\n"
    "  --bits N   words of N bits, 32 or 64 (default 64)\n"
    "  --exact    a division that leaves a remainder is a fault\n"
    "  --trace    instead of the results, write every command executed: its input line,\n"
    "             the command and the stack after it, bottom to top\n"
    "  --stats    end each line with the program's number of command lines and the most\n"
    "             values its stack held, x included\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "X is a signed 64-bit decimal integer; '--' ends the options.\n"
    "\n"
    "Exit status: 0 if every program ran, 1 if one faulted (one line on standard error names\n"
    "its program, its input line and the reason, after the results of the programs before\n"
    "it) or output failed, 2 for a bad command line.  Full documentation: man machine\n";

// What the command line asks for.
struct Options {
    machine::Rules rules;
    bool trace = false;
    bool stats = false;
    std::vector<std::int64_t> xs;
};

// Reports a bad command line and exits with status 2, having read nothing.
[[noreturn]] void usage_error(const std::string &message) {
    die(message + "\nTry 'machine --help'.", 2);
}

// Reads a signed decimal integer: an optional sign and digits, in int64_t.
bool parse_integer(const std::string &text, std::int64_t &value) {
    const char *s = text.c_str(), *end = s + text.size();
    if (*s == '+' && s[1] != '-') ++s;
    auto [ptr, ec] = std::from_chars(s, end, value);
    return ec == std::errc() && ptr == end && s != end;
}

Options parse_arguments(int argc, char **argv) {
    Options options;
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::int64_t x;
        if (options_end || arg.size() < 2 || arg[0] != '-' || (arg[1] >= '0' && arg[1] <= '9')) {
            if (!parse_integer(arg, x))
                usage_error("invalid X '" + arg + "' (a signed 64-bit decimal integer)");
            options.xs.push_back(x);
        } else if (arg == "--") {
            options_end = true;
        } else if (arg == "--help") {
            put(usage, sizeof usage - 1);
            flush_output();
            std::exit(0);
        } else if (arg == "--version") {
            put("machine " PROGRAM_VERSION "\n");
            flush_output();
            std::exit(0);
        } else if (arg == "--exact") {
            options.rules.exact = true;
        } else if (arg == "--trace") {
            options.trace = true;
        } else if (arg == "--stats") {
            options.stats = true;
        } else if (arg == "--bits" || arg.rfind("--bits=", 0) == 0) {
            std::string bits;
            if (arg == "--bits") {
                if (++i == argc) usage_error("option '--bits' needs a value: 32 or 64");
                bits = argv[i];
            } else {
                bits = arg.substr(7);
            }
            if (bits != "32" && bits != "64")
                usage_error("invalid word width '" + bits + "' for --bits (32 or 64)");
            options.rules.bits = bits == "32" ? 32 : 64;
        } else {
            usage_error("unrecognized option '" + arg + "'");
        }
    }
    if (options.xs.empty()) usage_error("no X given: the values of x to run each program at");
    if (options.trace && options.stats)
        usage_error("--trace and --stats do not go together: the trace shows every stack");
    for (std::int64_t x : options.xs)
        if (x < options.rules.min() || x > options.rules.max())
            usage_error("X " + std::to_string(x) + " does not fit in a 32-bit word (--bits 32)");
    return options;
}

// ---- Running the programs ----

// The state of a run of the tool: the machine, the program being read and what its run gave.
struct Session {
    const Options &options;
    machine::Machine machine;
    machine::Program program;
    machine::Outcome outcome;
    std::uint64_t count = 0; // the number of the program being read or run, from 1
};

// Reports a fault of program `count` and exits with status 1, after the results before it.
[[noreturn]] void die_fault(std::uint64_t count, const machine::Fault &fault,
                            const std::string &where = "") {
    flush_output();
    die("program " + std::to_string(count) + ", line " + std::to_string(fault.line) + ": " + where +
        fault.reason);
}

// Reports the fault of the first x that faulted, if one did.
void stop_at_run_fault(const Session &s, const std::int64_t *xs) {
    if (const machine::Fault *fault = s.outcome.first())
        die_fault(s.count, *fault,
                  "at x = " + std::to_string(xs[fault - s.outcome.faults.data()]) + ": ");
}

// Writes one line: the results at the X, then with --stats the program's command lines and the
// most values its stack held.
void write_results(const Session &s) {
    for (std::size_t i = 0; i < s.outcome.results.size(); ++i)
        put_number(i > 0 ? ' ' : 0, s.outcome.results[i]);
    if (s.options.stats) {
        put_number(' ', static_cast<std::int64_t>(s.program.lines));
        put_number(' ', static_cast<std::int64_t>(s.program.max_depth));
    }
    put("\n", 1);
}

// Reads the next program and runs it at every X as it reads; false when none is left.
bool run_program(Session &s) {
    const std::vector<std::int64_t> &xs = s.options.xs;
    if (!s.machine.run_next(xs.data(), xs.size(), s.program, s.outcome)) return false;
    stop_at_run_fault(s, xs.data());
    write_results(s);
    return true;
}

// Writes each step of a run to the output as a trace line.
struct TraceOutput : machine::Tracer {
    int line_width = 7; // the width of the line field, the same for all of a program's lines
    std::string text;   // the line being made

    void step(std::uint64_t line, const machine::Instr &instr, const std::int64_t *stack,
              std::size_t depth) override {
        text.clear();
        machine::print_step(text, line, line_width, instr, stack, depth);
        put(text);
    }
};

// Reads the next program whole and traces its run at each X in turn; false when none is left.
bool trace_program(Session &s) {
    if (!s.machine.read_next(s.program)) return false;
    TraceOutput tracer;
    tracer.line_width = machine::trace_line_width(s.program);
    for (const std::int64_t &x : s.options.xs) {
        put("program " + std::to_string(s.count) + ", x = " + std::to_string(x) + "\n");
        s.machine.trace(s.program, x, s.outcome, tracer);
        stop_at_run_fault(s, &x);
    }
    return true;
}

} // namespace

// Reads programs until the input ends, and runs or traces each at every X.
int main(int argc, char **argv) {
    Options options = parse_arguments(argc, argv);
    Session session{options, machine::Machine(options.rules, read_input), {}, {}};
    bool (*next)(Session &) = options.trace ? trace_program : run_program;
    try {
        while (++session.count, next(session)) {
        }
    } catch (const machine::Fault &fault) {
        die_fault(session.count, fault);
    }
    flush_output();
    return 0;
}

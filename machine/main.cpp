// machine: runs the stack-machine programs that `program` writes.
//
// Usage: machine [OPTION]... X...    or    machine [OPTION]... --check FILE
// Reads programs from standard input, one command per line, each ended by END, and writes one
// line per program: its results at each X, separated by single spaces.  With --trace it
// writes every command executed and the stack after it instead; with --stats each line ends
// with the program's number of command lines and the most values its stack held.  With
// --check it runs the K-th program at the five points of the K-th case in FILE and writes a
// line for each point where it is wrong.
//
// Exit status: 0 when every program ran; 1 when one could not (one line on standard error
// names its program, its input line and the reason, after the results of all programs before
// it) or output could not be written; 2 for a bad command line, before anything is read.
// With --check, as comparison tools give it: 0 when every program is right, 1 when one is
// wrong, 2 for trouble.

#include "cases.hpp"
#include "check.hpp"
#include "machine.hpp"
#include "text.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <optional>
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

// The exit status of trouble, such as a failed read or write: 2 under --check, as comparison
// tools give it, where 1 means a wrong program.
int trouble = 1;

// Writes "machine: <message>" as one line on standard error and exits with `status`.
[[noreturn]] void die(const std::string &message, int status = trouble) {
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

// Reads at most `size` bytes of fd into buf; 0 at its end.  Everything written so far goes out
// first, so that a process driving this one through pipes has every answer before we wait.  A
// failed read is trouble; `name` names the file in its message, if it is not standard input.
std::size_t read_from(int fd, const std::string &name, char *buf, std::size_t size) {
    flush_output();
    for (;;) {
        ssize_t n = read(fd, buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for(fd, POLLIN);
        else if (errno != EINTR)
            die((name.empty() ? "" : name + ": ") + "read error: " + std::strerror(errno));
    }
}

// Reads standard input for the machine.
std::size_t read_input(char *buf, std::size_t size) {
    return read_from(STDIN_FILENO, "", buf, size);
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
    "  or:  machine [OPTION]... --check FILE\n"
    "Run each stack-machine program on standard input at every X, and write one\n"
    "line per program: its results at the X, in order, separated by spaces.  With\n"
    "--check, run each program at the five points of its case in FILE instead.\n"
    "\n"
    "Programs are written as 'program' writes them: one command per line, each\n"
    "program ended by END; empty lines may stand between programs, and lines may\n"
    "end in CRLF.  The stack starts with X alone on it.\n"
    "  NUM n    push n (a decimal number without sign or leading zeros)\n"
    "  INV      negate the top value\n"
    "  DUP      push a copy of the top value\n"
    "  SWP      swap the two top values\n"
    "  SUB MUL DIV ADD\n"
    "           pop b (the top), then a; push a-b, a*b, a/b, a+b\n"
    "  END      end the program, which must then hold exactly one value: the result\n"
    "DIV truncates toward zero; at the five points of a program from 'program'\n"
    "every division is exact.  Arithmetic is exact: a value outside the word is a\n"
    "fault.\n"
    "\n"
    "Options:\n"
    "  --bits N       words of N bits, 32 or 64 (default 64)\n"
    "  --exact        a division that leaves a remainder is a fault (the default\n"
    "                 under --check)\n"
    "  --no-exact     a division truncates toward zero, remainder or not (the\n"
    "                 default when running at X)\n"
    "  -k, --keep-going\n"
    "                 after a faulty program, report it and go on with the next;\n"
    "                 its line shows '?' for each X where it faulted, and the exit\n"
    "                 status is 1 at the end\n"
    "  --check FILE   pair the K-th program with the K-th case of FILE (cases as\n"
    "                 'program' reads them), run it at the case's five points, and\n"
    "                 write a line for each point where it is wrong; where programs\n"
    "                 and cases slip apart, name the program or case left without\n"
    "                 its pair and pair the rest again; end with a line that counts\n"
    "                 what was wrong; nothing if all is right\n"
    "  --trace        instead of the results, write every command executed: its\n"
    "                 input line, the command and the stack after it, bottom to top\n"
    "  --stats        end each line with \" |\", the program's number of command lines\n"
    "                 and the most values its stack held, x included\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "A long option's value follows it, or is joined to it by '=' (--bits=32).  X is\n"
    "a signed 64-bit decimal integer, negative or not; '--' ends the options.\n"
    "\n"
    "Exit status: 0 if every program ran; 1 if one faulted (one line on standard\n"
    "error names its program, its input line and the reason, after the results of\n"
    "the programs before it), or a read or write failed; 2 for a bad command line,\n"
    "when nothing is read.  With --check: 0 if every program is right; 1 if one is\n"
    "wrong or unpaired; 2 for trouble (a bad command line, a FILE that cannot be\n"
    "read or breaks the format, a failed read or write).\n"
    "Full documentation: man machine\n";

// What the command line asks for.
struct Options {
    machine::Rules rules;
    bool trace = false;
    bool stats = false;
    bool keep_going = false; // a faulty program is reported, and the next one runs
    std::vector<std::int64_t> xs;
    const char *check = nullptr; // the file of cases to check the programs against
};

// An argument in single quotes for a message, escaped and cut as words are quoted.
std::string quoted(const char *arg) {
    return text::quote(arg, std::strlen(arg), '\'');
}

// A file name for a message, escaped as words are quoted but whole, between `mark`s (none for
// '\0').
std::string file_name(const char *name, char mark) {
    return text::quote(name, std::strlen(name), mark, true);
}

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

// The options that have no short form.
enum LongOnly { BITS = 256, EXACT, NO_EXACT, CHECK, TRACE, STATS };

// Reads the command line with getopt_long, as coreutils tools read theirs: --help (-h) and
// --version (-V) answer at once, the first of them that comes; a long option's value follows
// it or is joined to it by '='; "--" ends the options.  Every other argument is an X, in order,
// wherever it stands: one that starts with '-' and a digit is a negative X, not an option.
Options parse_arguments(int argc, char **argv) {
    static const option long_options[] = {
        {"bits", required_argument, nullptr, BITS},   {"exact", no_argument, nullptr, EXACT},
        {"no-exact", no_argument, nullptr, NO_EXACT}, {"keep-going", no_argument, nullptr, 'k'},
        {"check", required_argument, nullptr, CHECK}, {"trace", no_argument, nullptr, TRACE},
        {"stats", no_argument, nullptr, STATS},       {"help", no_argument, nullptr, 'h'},
        {"version", no_argument, nullptr, 'V'},       {nullptr, 0, nullptr, 0}};
    Options options;
    std::optional<bool> exact; // as given; by default, exact under --check alone
    std::vector<const char *> xs;
    opterr = 0; // the messages are ours, named "machine" whatever argv[0] is
    bool options_end = false;
    while (optind < argc) {
        const char *arg = argv[optind];
        if (!options_end && std::strcmp(arg, "--") == 0) {
            options_end = true;
            ++optind;
            continue;
        }
        if (options_end || arg[0] != '-' || arg[1] == '\0' || (arg[1] >= '0' && arg[1] <= '9')) {
            xs.push_back(arg);
            ++optind;
            continue;
        }
        int c = getopt_long(argc, argv, "+:hVk", long_options, nullptr);
        // For messages: the option a fault is about, as given, and its name in full.
        auto given = [&] { return std::string(argv[optind - 1]); };
        auto name = [&] {
            const option *o = long_options;
            while (o->name && o->val != optopt) ++o;
            return o->name ? std::string("--") + o->name : given();
        };
        switch (c) {
        case 'h':
            put(usage, sizeof usage - 1);
            flush_output();
            std::exit(0);
        case 'V':
            put("machine " PROGRAM_VERSION "\n");
            flush_output();
            std::exit(0);
        case EXACT: exact = true; break;
        case NO_EXACT: exact = false; break;
        case 'k': options.keep_going = true; break;
        case TRACE: options.trace = true; break;
        case STATS: options.stats = true; break;
        case CHECK:
            // The next argument is taken as FILE whatever it is: an option word or nothing is
            // a FILE forgotten.
            if (optarg[0] == '\0' || (optarg[0] == '-' && optarg[1] != '\0')) {
                std::int64_t x;
                usage_error("option '--check' needs the file of cases, found " +
                            std::string(optarg[0] == '\0'          ? ""
                                        : parse_integer(optarg, x) ? "the X "
                                                                   : "the option ") +
                            quoted(optarg));
            }
            options.check = optarg;
            break;
        case BITS:
            if (std::strcmp(optarg, "32") != 0 && std::strcmp(optarg, "64") != 0)
                usage_error("invalid word width " + quoted(optarg) + " for --bits (32 or 64)");
            options.rules.bits = optarg[1] == '2' ? 32 : 64;
            break;
        case ':':
            usage_error("option '" + name() +
                        "' needs a value: " + (optopt == BITS ? "32 or 64" : "the file of cases"));
        default:
            if (optopt == 0) usage_error("unrecognized option " + quoted(argv[optind - 1]));
            if (given()[1] == '-') usage_error("option '" + name() + "' doesn't allow an argument");
            const char option[2] = {static_cast<char>(optopt), '\0'};
            usage_error("invalid option -- " + quoted(option));
        }
    }
    for (const char *arg : xs) {
        std::int64_t x;
        if (!parse_integer(arg, x))
            usage_error("invalid X " + quoted(arg) +
                        " (a signed 64-bit decimal integer; programs are read from standard "
                        "input: machine X... < FILE)");
        options.xs.push_back(x);
    }
    options.rules.exact = exact.value_or(options.check != nullptr);
    if (options.check) {
        if (!options.xs.empty())
            usage_error("--check takes no X: each program runs at the x of its case");
        if (options.trace || options.stats)
            usage_error(std::string("--check does not go with ") +
                        (options.trace ? "--trace" : "--stats") + ": it writes only what is wrong");
        if (options.keep_going)
            usage_error("--check does not go with --keep-going: it always goes on");
        return options;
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
    bool faulted = false;    // under --keep-going, a program faulted
};

// The message of a fault of program `count`: where, then the reason.
std::string fault_message(std::uint64_t count, const machine::Fault &fault,
                          const std::string &where = "") {
    return "program " + std::to_string(count) + ", line " + std::to_string(fault.line) + ": " +
           where + fault.reason;
}

// Reports a fault of the program being run: under --keep-going on standard error, after the
// results before it, and the run goes on; otherwise the run ends there with exit status 1.
void report_fault(Session &s, const machine::Fault &fault, const std::string &where = "") {
    flush_output();
    if (!s.options.keep_going) die(fault_message(s.count, fault, where));
    std::string line = "machine: " + fault_message(s.count, fault, where) + "\n";
    ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
    (void)ignored; // nothing is left to tell if standard error fails
    s.faulted = true;
}

// Reports the fault of the first x that faulted, if one did.
void report_run_fault(Session &s, const std::int64_t *xs) {
    if (const machine::Fault *fault = s.outcome.first())
        report_fault(s, *fault,
                     "at x = " + std::to_string(xs[fault - s.outcome.faults.data()]) + ": ");
}

// Writes one line: the results at the X ('?' where the run faulted, under --keep-going), then
// with --stats, after " |", the program's command lines and the most values its stack held.
void write_results(const Session &s) {
    for (std::size_t i = 0; i < s.outcome.results.size(); ++i) {
        if (s.outcome.faults[i].line != 0)
            put(i > 0 ? " ?" : "?", i > 0 ? 2 : 1);
        else
            put_number(i > 0 ? ' ' : 0, s.outcome.results[i]);
    }
    if (s.options.stats) {
        put(" |", 2);
        put_number(' ', static_cast<std::int64_t>(s.program.lines));
        put_number(' ', static_cast<std::int64_t>(s.program.max_depth));
    }
    put("\n", 1);
}

// Writes the line of a program whose text is at fault, under --keep-going: '?' for every X.
void write_unknown(const Session &s) {
    for (std::size_t i = 0; i < s.options.xs.size(); ++i) put(i > 0 ? " ?" : "?", i > 0 ? 2 : 1);
    if (s.options.stats) put(" | ? ?", 6);
    put("\n", 1);
}

// Reads the next program and runs it at every X as it reads; false when none is left.
bool run_program(Session &s) {
    const std::vector<std::int64_t> &xs = s.options.xs;
    try {
        if (!s.machine.run_next(xs.data(), xs.size(), s.program, s.outcome)) return false;
    } catch (const machine::Fault &fault) {
        report_fault(s, fault);
        write_unknown(s);
        return true;
    }
    report_run_fault(s, xs.data());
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
    try {
        if (!s.machine.read_next(s.program)) return false;
    } catch (const machine::Fault &fault) {
        report_fault(s, fault);
        return true;
    }
    TraceOutput tracer;
    tracer.line_width = machine::trace_line_width(s.program);
    for (const std::int64_t &x : s.options.xs) {
        put("program " + std::to_string(s.count) + ", x = " + std::to_string(x) + "\n");
        s.machine.trace(s.program, x, s.outcome, tracer);
        report_run_fault(s, &x);
    }
    return true;
}

// Opens a file to read, on a descriptor above the standard three: with standard input closed,
// as a daemon may leave it, open() would return 0, and the file would be read as the programs.
// Failure is trouble, with the file's name quoted.
int open_file(const char *name, const char *what) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
    }
    if (fd < 0)
        die(std::string("cannot open ") + what + " " + file_name(name, '\'') + ": " +
            std::strerror(errno));
    return fd;
}

// Checks every program against its case in FILE and writes the report; its exit status.
int check_programs(Session &s) {
    int fd = open_file(s.options.check, "the file of cases");
    const std::string name = file_name(s.options.check, '\0');
    cases::Reader cases(
        [fd, &name](char *buf, std::size_t size) { return read_from(fd, name, buf, size); });
    check::Checker checker(s.machine, cases, [](const std::string &line) {
        put(line);
        put("\n", 1);
    });
    try {
        check::Tally tally = checker.run();
        if (tally.all_right()) return 0;
        put(check::summary(tally) + "\n");
        return 1;
    } catch (const cases::BadCase &bad) {
        flush_output();
        die(name + ":" + std::to_string(bad.line) + ": " + bad.what);
    }
}

} // namespace

// Reads programs until the input ends, and runs, traces or checks each.
int main(int argc, char **argv) {
    Options options = parse_arguments(argc, argv);
    Session session{options, machine::Machine(options.rules, read_input), {}, {}};
    int status = 0;
    if (options.check) {
        trouble = 2;
        status = check_programs(session);
    } else {
        bool (*next)(Session &) = options.trace ? trace_program : run_program;
        while (++session.count, next(session)) {
        }
        status = session.faulted ? 1 : 0;
    }
    flush_output();
    return status;
}

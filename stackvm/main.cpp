// stackvm: runs the stack-machine programs that stackpoly writes.
//
// Usage: stackvm [OPTION]... X...    or    stackvm [OPTION]... --check FILE [X]...
// Reads programs from standard input, one command per line, each ended by END, and writes one
// line per program: its results at each X, separated by single spaces; an X may be a range,
// FIRST..LAST.  With --trace it writes every command executed and the stack after it instead
// (with --json, as JSON Lines); with --stats each line ends with the program's number of
// command lines and the most values its stack held; with --program K it runs the K-th program
// alone and reads no further.  With --check it runs the K-th program at the five points of the
// K-th case in FILE, and at each X given, where it must give the polynomial's value truncated
// toward zero, and writes a line for each wrong program and for each slip between programs and
// cases (up to --max-findings of them), then a line that counts them.
//
// Exit status: 0 when every program ran; 1 when one could not (one line on standard error
// names its program, its input line and the reason, after the results of all programs before
// it; with --keep-going, each faulty program so, and the rest run) or output could not be
// written; 2 for a bad command line, before anything is read.  With --check, as comparison
// tools give it: 0 when every program is right, 1 when one is wrong, 2 for trouble.

#include "cases.hpp"
#include "check.hpp"
#include "machine.hpp"
#include "options.hpp"
#include "report.hpp"
#include "streams.hpp"
#include "text.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using tool::Options;

// The state of a run of the tool: its streams, the machine, the program being read and what
// its run gave.
struct Session {
    const Options &options;
    // Trouble, a failed read or write, ends the run with status 2 under --check, as comparison
    // tools give it, where 1 means a wrong program; otherwise with 1.
    tool::Streams io;
    machine::Machine machine;
    machine::Program program;
    machine::Outcome outcome;
    std::uint64_t count = 0; // the number of the program being read or run, from 1
    bool faulted = false;    // under --keep-going, a program faulted

    explicit Session(const Options &given)
        : options(given), io(given.checking() ? 2 : 1),
          machine(given.rules, [this](char *buf, std::size_t size) {
              return io.read(STDIN_FILENO, "read error", buf, size);
          }) {}
};

// Reports a fault of the program being run: under --keep-going on standard error, after the
// results before it, and the run goes on; otherwise the run ends there with exit status 1.  A
// file of cases given as the programs is named as likely.
void report_fault(Session &s, const machine::Fault &fault, const std::string &where = "") {
    std::string message = report::fault(s.count, fault, where) +
                          report::cases_hint(s.count, fault, s.program.first_line);
    if (!s.options.keep_going) {
        s.io.flush();
        tool::die(message, 1);
    }
    s.io.tell(message);
    s.faulted = true;
}

// Reports the fault of the first x that faulted, if one did.
void report_run_fault(Session &s, const std::int64_t *xs) {
    if (const machine::Fault *fault = s.outcome.first())
        report_fault(s, *fault, report::at_x(xs[fault - s.outcome.faults.data()]));
}

// Reads the next program and runs it at every X as it reads, and writes its line of results;
// false when none is left.
bool run_program(Session &s) {
    const std::vector<std::int64_t> &xs = s.options.xs;
    const std::size_t most = report::results_size(xs.size());
    try {
        if (!s.machine.run_next(xs.data(), xs.size(), s.program, s.outcome)) return false;
    } catch (const machine::Fault &fault) {
        report_fault(s, fault);
        s.io.write(most,
                   [&](char *o) { return report::unknown_results(o, xs.size(), s.options.stats); });
        return true;
    }
    report_run_fault(s, xs.data());
    s.io.write(most, [&](char *o) {
        return report::results(o, s.outcome, s.options.stats ? &s.program : nullptr);
    });
    return true;
}

// Writes each step of a run to the output as a trace line, or under --json as a line of JSON,
// which needs the stack before the step too.
struct TraceOutput : machine::Tracer {
    tool::Streams &io;
    int line_width;   // the width of the line field, the same for all of a program's lines
    std::string text; // the line being made
    bool json;
    std::uint64_t count = 0;          // the program traced
    std::int64_t x = 0;               // the x it is traced at
    std::vector<std::int64_t> before; // under --json, the stack before the step

    TraceOutput(tool::Streams &streams, int width, bool as_json)
        : io(streams), line_width(width), json(as_json) {}
    void start(std::uint64_t program, std::int64_t at) {
        count = program;
        x = at;
        before.assign(1, at);
    }
    void step(std::uint64_t line, const machine::Instr &instr, const std::int64_t *stack,
              std::size_t depth) override {
        text.clear();
        if (json) {
            report::trace_json_step(text, count, x, line, instr, before.data(), before.size(),
                                    stack, depth);
            before.assign(stack, stack + depth);
        } else {
            report::trace_step(text, line, line_width, instr, stack, depth);
        }
        io.put(text);
    }
};

// Reads the next program whole and traces its run at each X in turn; false when none is left.
bool trace_program(Session &s) {
    try {
        if (!s.machine.read_next(s.program)) return false;
    } catch (const machine::Fault &fault) {
        if (s.options.json) s.io.put(report::trace_json_fault(s.count, nullptr, fault));
        report_fault(s, fault);
        return true;
    }
    TraceOutput tracer(s.io, report::trace_line_width(s.program), s.options.json);
    for (const std::int64_t &x : s.options.xs) {
        tracer.start(s.count, x);
        if (!s.options.json) s.io.put(report::trace_head(s.count, x));
        s.machine.trace(s.program, x, s.outcome, tracer);
        if (s.options.json)
            if (const machine::Fault *fault = s.outcome.first())
                s.io.put(report::trace_json_fault(s.count, &x, *fault));
        report_run_fault(s, &x);
    }
    return true;
}

// A file name for a message, escaped as words are quoted but whole, between `mark`s (none for
// '\0').
std::string file_name(const char *name, char mark) {
    return text::quote(name, std::strlen(name), mark, true);
}

// Opens a file to read, on a descriptor above the standard three: with standard input closed,
// as a daemon may leave it, open() would return 0, and the file would be read as the programs.
// Failure is trouble, with the file's name quoted.
int open_file(const Session &s, const char *name, const char *what) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && fd <= STDERR_FILENO) {
        int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
        close(fd);
        fd = moved;
    }
    if (fd < 0)
        s.io.fail(std::string("cannot open ") + what + " " + file_name(name, '\'') + ": " +
                  std::strerror(errno));
    return fd;
}

// Checks every program against its case in the FILEs, read in order as one stream of cases,
// and writes the report; its exit status.  Every FILE is opened first.
int check_programs(Session &s) {
    const std::vector<const char *> &files = s.options.check_files;
    std::vector<int> fds;
    for (const char *file : files) fds.push_back(open_file(s, file, "the file of cases"));
    std::size_t current = 0; // the FILE being read
    std::string failure;
    auto source = [&s, &fds, &current, &failure](char *buf, std::size_t size) {
        return s.io.read(fds[current], failure, buf, size);
    };
    auto reading = [&](std::size_t k) {
        current = k;
        failure = "cannot read the file of cases " + file_name(files[k], '\'');
    };
    reading(0);
    cases::Reader cases(source);
    cases.then([&]() {
        if (current + 1 == files.size()) return false;
        reading(current + 1);
        cases.restart(source);
        return true;
    });
    std::string names;
    for (std::size_t k = 0; k < files.size(); ++k)
        names += (k == 0 ? "" : k + 1 == files.size() ? " and " : ", ") + file_name(files[k], '\'');
    check::Checker checker(
        s.machine, cases,
        [&s](const std::string &line) {
            s.io.put(line);
            s.io.put("\n", 1);
        },
        s.options.max_findings, s.options.exact);
    // With X, a second machine runs the programs read ahead again at them.
    std::optional<machine::Machine> again;
    if (!s.options.xs.empty()) {
        again.emplace(s.options.rules, nullptr);
        checker.also_at(s.options.xs, *again);
    }
    try {
        check::Tally tally = checker.run();
        if (tally.all_right()) return 0;
        s.io.put(report::summary(tally, names, s.options.rules.bits) + "\n");
        return 1;
    } catch (const cases::BadCase &bad) {
        s.io.flush();
        s.io.fail(file_name(files[current], '\0') + ":" + std::to_string(bad.line) + ": " +
                  bad.what);
    }
}

// Runs or traces, as `next` does, only the program that --program picks: passes over those
// before it at one x, writing nothing for them, and reads no further than its end.  An input
// that ends before it is an error.
void run_one(Session &s, bool (*next)(Session &)) {
    const std::int64_t x = 0;
    // The loop stops at the end of the input, with s.count one past the last program read.
    for (s.count = 1; s.count < s.options.program; ++s.count) {
        bool more = true;
        try {
            more = s.machine.run_next(&x, 1, s.program, s.outcome);
        } catch (const machine::Fault &) {
            // A program at fault is one program all the same.
        }
        if (!more) break;
    }
    if (s.count == s.options.program && next(s)) return;
    const std::uint64_t held = s.count - 1;
    s.io.flush();
    tool::die("no program " + std::to_string(s.options.program) + ": the input holds " +
                  (held == 0
                       ? std::string("no program")
                       : "only " + std::to_string(held) + (held == 1 ? " program" : " programs")),
              1);
}

} // namespace

// Reads programs until the input ends, and runs, traces or checks each.
int main(int argc, char **argv) {
    const Options options = tool::parse_arguments(argc, argv);
    Session session(options);
    int status = 0;
    if (options.checking()) {
        status = check_programs(session);
    } else {
        bool (*next)(Session &) = options.trace ? trace_program : run_program;
        if (options.program != 0)
            run_one(session, next);
        else
            while (++session.count, next(session)) {
            }
        status = session.faulted ? 1 : 0;
    }
    session.io.flush();
    return status;
}

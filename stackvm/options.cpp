// stackvm's command line.
#include "options.hpp"

#include "option_table.hpp"
#include "polynomial.hpp"
#include "streams.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#ifndef STACKPOLY_VERSION
#define STACKPOLY_VERSION "unknown"
#endif

namespace tool {

namespace {

// The options, in the order --help lists them.  What the tool does with each is its case in
// parse_arguments.
enum class Opt {
    BITS,
    EXACT,
    NO_EXACT,
    KEEP_GOING,
    PROGRAM,
    CHECK,
    MAX_FINDINGS,
    TRACE,
    JSON,
    STATS,
    HELP,
    VERSION
};

using Row = option_table::Row<Opt>;

constexpr Row ROWS[] = {
    {Opt::BITS, "bits", '\0', "N", "32 or 64", "words of N bits, 32 or 64 (default 64)"},
    {Opt::EXACT, "exact", '\0', nullptr, nullptr,
     "a division with a remainder is a fault; under --check, every\n"
     "program must divide exactly at its points"},
    {Opt::NO_EXACT, "no-exact", '\0', nullptr, nullptr,
     "a division truncates, remainder or not (the default); under\n"
     "--check, every program is held to its values alone"},
    {Opt::KEEP_GOING, "keep-going", 'k', nullptr, nullptr,
     "after a faulty program, report it and go on ('?' at its X)"},
    {Opt::PROGRAM, "program", 'p', "K", "a program number from 1",
     "run only the K-th program, and read no further"},
    {Opt::CHECK, "check", '\0', "FILE", "the file of cases",
     "check each program against its case in FILE, at its points and\n"
     "at each X; given again, the FILEs are read as one stream"},
    {Opt::MAX_FINDINGS, "max-findings", '\0', "N", "a count of findings, 0 for all",
     "under --check, write the first N findings (default 20; 0: all)"},
    {Opt::TRACE, "trace", '\0', nullptr, nullptr,
     "write every command executed and the stack after it"},
    {Opt::JSON, "json", '\0', nullptr, nullptr, "with --trace, write the trace as JSON Lines"},
    {Opt::STATS, "stats", '\0', nullptr, nullptr,
     "end each line with the program's lines and deepest stack"},
    {Opt::HELP, "help", 'h', nullptr, nullptr, "show this help and exit"},
    {Opt::VERSION, "version", 'V', nullptr, nullptr, "show the version and exit"},
};
static_assert(option_table::well_formed(ROWS),
              "options are listed in the order of Opt, and one that takes a value says what it "
              "needs");

// getopt_long's tables, which stop at the first argument that is not an option: an X.
constexpr auto LONG_OPTIONS = option_table::long_options(ROWS);
constexpr auto LETTERS = option_table::letters(ROWS, true);

// The text of --help: each command from the machine's table, each option from its row, and the
// text around them.
std::string usage() {
    std::string text =
        "Usage: stackvm [OPTION]... X...\n"
        "  or:  stackvm [OPTION]... --check FILE [X]...\n"
        "Run each stack-machine program on standard input at every X and write its\n"
        "results, a line a program.  With --check, check each program against its case.\n"
        "\n"
        "A program is one command a line, ended by END; the stack starts with X alone:\n";
    constexpr std::size_t COMMAND_COLUMN = 11; // where the help of every command starts
    for (const machine::Command &c : machine::commands) {
        std::string names = std::string("  ") + c.name;
        if (c.operand) names += std::string(" ") + c.operand;
        names.resize(std::max(names.size() + 1, COMMAND_COLUMN), ' ');
        text += names + c.help + '\n';
    }
    text += "\nOptions:\n";
    text += option_table::help(ROWS, 17);
    return text + "\n"
                  "X is a signed 64-bit integer, or a range FIRST..LAST (0..10); -- ends the\n"
                  "options.  Exit status: 0 if every program ran (with --check: is right); 1 if\n"
                  "one faulted (is wrong); 2 for a bad command line, or trouble under --check.\n"
                  "Full documentation: man stackvm\n";
}

// Writes `text` to standard output and ends the run with exit status 0, for --help and
// --version; a failed write is reported as any other.
[[noreturn]] void answer(const std::string &text) {
    Streams streams(1);
    streams.put(text);
    streams.flush();
    std::exit(0);
}

using option_table::quoted;

// Reports a bad command line and exits with status 2, having read nothing.
[[noreturn]] void usage_error(const std::string &message) {
    die(message + "\nTry 'stackvm --help'.", 2);
}

// Reads a signed decimal integer: an optional sign and digits, in int64_t.
bool parse_integer(std::string_view text, std::int64_t &value) {
    const char *s = text.data(), *end = s + text.size();
    if (s != end && *s == '+' && (s + 1 == end || s[1] != '-')) ++s;
    auto [ptr, ec] = std::from_chars(s, end, value);
    return ec == std::errc() && ptr == end && s != end;
}

// The most X a run takes, ranges included: the stack holds a row of this many values a level.
constexpr std::uint64_t MOST_X = 1 << 20;

// Appends the X that one argument names: a signed 64-bit integer, or a range FIRST..LAST of
// them, in order.  A bad one, or one that takes the X past MOST_X, is a usage error that names
// it.
void add_x(const char *arg, std::vector<std::int64_t> &xs) {
    const std::string_view text(arg);
    std::int64_t first = 0, last = 0;
    const std::size_t dots = text.find("..", 1);
    if (dots == std::string_view::npos) {
        if (!parse_integer(text, first))
            usage_error("invalid X " + quoted(arg) +
                        " (a signed 64-bit decimal integer, or a range of them such as 0..10; "
                        "programs are read from standard input: stackvm X... < FILE)");
        if (xs.size() >= MOST_X)
            usage_error("X " + quoted(arg) + " takes the X past " + std::to_string(MOST_X) +
                        ", the most a run takes");
        xs.push_back(first);
        return;
    }
    if (!parse_integer(text.substr(0, dots), first) || !parse_integer(text.substr(dots + 2), last))
        usage_error("invalid range " + quoted(arg) +
                    " (from one signed 64-bit decimal integer to another, such as 0..10 or "
                    "-5..-1)");
    if (last < first) usage_error("invalid range " + quoted(arg) + ": its end is below its start");
    const std::uint64_t count =
        static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
    if (count >= MOST_X || xs.size() + count >= MOST_X)
        usage_error("range " + quoted(arg) + " takes the X past " + std::to_string(MOST_X) +
                    ", the most a run takes");
    for (std::int64_t x = first;; ++x) {
        xs.push_back(x);
        if (x == last) break;
    }
}

} // namespace

Options parse_arguments(int argc, char **argv) {
    Options options;
    std::optional<bool> exact; // as given; by default, exact under --check alone
    std::vector<const char *> xs;
    opterr = 0; // the messages are ours, named "stackvm" whatever argv[0] is
    bool options_end = false;
    bool max_findings = false; // given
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
        int c = getopt_long(argc, argv, LETTERS.data(), LONG_OPTIONS.data(), nullptr);
        const Row *row = option_table::row_of(ROWS, c);
        if (!row) usage_error(option_table::mistake(ROWS, c, argv[optind - 1]));
        switch (row->opt) {
        case Opt::HELP: answer(usage());
        case Opt::VERSION: answer("stackvm " STACKPOLY_VERSION "\n");
        case Opt::BITS:
            if (std::strcmp(optarg, "32") != 0 && std::strcmp(optarg, "64") != 0)
                usage_error("invalid word width " + quoted(optarg) + " for --bits (32 or 64)");
            options.rules.bits = optarg[1] == '2' ? 32 : 64;
            break;
        case Opt::EXACT: exact = true; break;
        case Opt::NO_EXACT: exact = false; break;
        case Opt::KEEP_GOING: options.keep_going = true; break;
        case Opt::PROGRAM: {
            std::int64_t k = 0;
            if (optarg[0] < '0' || optarg[0] > '9' || !parse_integer(optarg, k) || k < 1)
                usage_error("invalid program number " + quoted(optarg) +
                            " for --program (a whole number from 1)");
            options.program = static_cast<std::uint64_t>(k);
            break;
        }
        case Opt::CHECK:
            // The next argument is taken as FILE whatever it is: an option word or nothing is
            // a FILE forgotten, and "-" cannot be standard input, which holds the programs.
            if (std::strcmp(optarg, "-") == 0)
                usage_error("option '--check' needs the file of cases, found '-': standard "
                            "input holds the programs");
            if (optarg[0] == '\0' || optarg[0] == '-') {
                std::int64_t x;
                usage_error("option '--check' needs the file of cases, found " +
                            std::string(optarg[0] == '\0'          ? ""
                                        : parse_integer(optarg, x) ? "the X "
                                                                   : "the option ") +
                            quoted(optarg));
            }
            options.check_files.push_back(optarg);
            break;
        case Opt::MAX_FINDINGS: {
            std::int64_t n;
            if (!parse_integer(optarg, n) || n < 0 || optarg[0] == '-' || optarg[0] == '+')
                usage_error("invalid count " + quoted(optarg) +
                            " for --max-findings (a count of findings, 0 for all)");
            options.max_findings = static_cast<std::uint64_t>(n);
            max_findings = true;
            break;
        }
        case Opt::TRACE: options.trace = true; break;
        case Opt::JSON: options.json = true; break;
        case Opt::STATS: options.stats = true; break;
        }
    }
    for (const char *arg : xs) add_x(arg, options.xs);
    options.exact = exact;
    options.rules.exact = options.checking() || exact.value_or(false);
    if (options.json && !options.trace)
        usage_error("--json goes with --trace: it writes the trace as JSON Lines");
    if (options.checking()) {
        for (std::int64_t x : options.xs)
            if (x < -polynomial::LARGEST_X || x > polynomial::LARGEST_X)
                usage_error("X " + std::to_string(x) + " is outside the range of --check, " +
                            std::to_string(-polynomial::LARGEST_X) + ".." +
                            std::to_string(polynomial::LARGEST_X) +
                            " (in which the exact values of the polynomials are computed)");
        if (options.trace || options.stats)
            usage_error(std::string("--check does not go with ") +
                        (options.trace ? "--trace" : "--stats") + ": it writes only what is wrong");
        if (options.keep_going)
            usage_error("--check does not go with --keep-going: it always goes on");
        if (options.program != 0)
            usage_error("--check does not go with --program: it pairs every program with its "
                        "case");
        return options;
    }
    if (max_findings) usage_error("--max-findings goes with --check: it limits its report");
    if (options.xs.empty()) usage_error("no X given: the values of x to run each program at");
    if (options.trace && options.stats)
        usage_error("--trace and --stats do not go together: the trace shows every stack");
    for (std::int64_t x : options.xs)
        if (x < options.rules.min() || x > options.rules.max())
            usage_error("X " + std::to_string(x) + " does not fit in a 32-bit word (--bits 32)");
    return options;
}

} // namespace tool

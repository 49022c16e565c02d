// stackvm's command line.
#include "options.hpp"

#include "streams.hpp"
#include "text.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <getopt.h>
#include <optional>
#include <string>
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
    CHECK,
    MAX_FINDINGS,
    TRACE,
    STATS,
    HELP,
    VERSION
};

// One option: its long name, its letter ('\0': none), the value it takes as --help names it
// (null: none), what the message of a missing value says it needs, and its help, in lines
// that --help indents under one another.
struct Row {
    Opt opt;
    const char *name;
    char letter;
    const char *value;
    const char *needs;
    const char *help;
};

constexpr Row ROWS[] = {
    {Opt::BITS, "bits", '\0', "N", "32 or 64", "words of N bits, 32 or 64 (default 64)"},
    {Opt::EXACT, "exact", '\0', nullptr, nullptr,
     "a division that leaves a remainder is a fault (the default\n"
     "under --check)"},
    {Opt::NO_EXACT, "no-exact", '\0', nullptr, nullptr,
     "a division truncates toward zero, remainder or not (the\n"
     "default when running at X)"},
    {Opt::KEEP_GOING, "keep-going", 'k', nullptr, nullptr,
     "after a faulty program, report it and go on with the next;\n"
     "its line shows '?' for each X where it faulted, and the exit\n"
     "status is 1 at the end"},
    {Opt::CHECK, "check", '\0', "FILE", "the file of cases",
     "pair the K-th program with the K-th case of FILE (cases as\n"
     "'stackpoly' reads them), run it at the case's five points, and\n"
     "write a line for each wrong program: each point where it is\n"
     "wrong, a fault with its input line; where programs and cases\n"
     "slip apart (up to 1,000 in a row), name in one line the run\n"
     "left without its pair ('cases 12 to 19: no program for them')\n"
     "and pair the rest again; name two programs swapped ('programs\n"
     "5 and 6 fit each other's cases') and a lost END; say once when\n"
     "no program fits FILE, the wrong case file; end with a line\n"
     "that counts what was wrong; nothing if all is right.  Only the\n"
     "five points are seen: a change that keeps their values (an\n"
     "operand changed in a term whose y is 0) can go unseen"},
    {Opt::MAX_FINDINGS, "max-findings", '\0', "N", "a count of findings, 0 for all",
     "under --check, write the first N findings (default 20; 0 for\n"
     "all), then one line that counts the rest; checking and the\n"
     "count go on to the end"},
    {Opt::TRACE, "trace", '\0', nullptr, nullptr,
     "instead of the results, write every command executed: its\n"
     "input line, the command and the stack after it, bottom to top"},
    {Opt::STATS, "stats", '\0', nullptr, nullptr,
     "end each line with \" |\", the program's number of command lines\n"
     "and the most values its stack held, x included"},
    {Opt::HELP, "help", 'h', nullptr, nullptr, "show this help and exit"},
    {Opt::VERSION, "version", 'V', nullptr, nullptr, "show the version and exit"},
};
constexpr std::size_t COUNT = std::size(ROWS);

static_assert(
    [] {
        for (std::size_t i = 0; i < COUNT; ++i)
            if (static_cast<std::size_t>(ROWS[i].opt) != i ||
                (ROWS[i].value == nullptr) != (ROWS[i].needs == nullptr))
                return false;
        return true;
    }(),
    "options are listed in the order of Opt, and one that takes a value says what it needs");

// What getopt_long returns for the option of row i: its letter, or 256 and i for one that has
// none, so that it is told apart from every letter.
constexpr int code(std::size_t i) {
    return ROWS[i].letter != '\0' ? ROWS[i].letter : 256 + static_cast<int>(i);
}

// getopt_long's table of long options, ended by a row of zeros.
constexpr auto LONG_OPTIONS = [] {
    std::array<option, COUNT + 1> options{};
    for (std::size_t i = 0; i < COUNT; ++i)
        options[i] = {ROWS[i].name, ROWS[i].value ? required_argument : no_argument, nullptr,
                      code(i)};
    return options;
}();

// getopt_long's letters: '+' to stop at the first argument that is not an option, ':' to tell
// a missing value from an unknown option, then each letter, with ':' after one that takes a
// value.
constexpr auto LETTERS = [] {
    std::array<char, 2 * COUNT + 3> letters{'+', ':'};
    std::size_t n = 2;
    for (const Row &row : ROWS) {
        if (row.letter == '\0') continue;
        letters[n++] = row.letter;
        if (row.value) letters[n++] = ':';
    }
    return letters;
}();

// The row of what getopt_long returned for an option, or of optopt; null for none.
const Row *row_of(int c) {
    for (std::size_t i = 0; i < COUNT; ++i)
        if (code(i) == c) return &ROWS[i];
    return nullptr;
}

// The text of --help: what comes before the options, each option from its row, and what comes
// after.
std::string usage() {
    std::string text =
        "Usage: stackvm [OPTION]... X...\n"
        "  or:  stackvm [OPTION]... --check FILE\n"
        "Run each stack-machine program on standard input at every X, and write one\n"
        "line per program: its results at the X, in order, separated by spaces.  With\n"
        "--check, run each program at the five points of its case in FILE instead.\n"
        "\n"
        "Programs are written as 'stackpoly' writes them: one command per line, each\n"
        "program ended by END; empty lines may stand between programs, and lines may\n"
        "end in CRLF.  The stack starts with X alone on it.\n"
        "  NUM n    push n (a decimal number without sign or leading zeros)\n"
        "  INV      negate the top value\n"
        "  DUP      push a copy of the top value\n"
        "  SWP      swap the two top values\n"
        "  SUB MUL DIV ADD\n"
        "           pop b (the top), then a; push a-b, a*b, a/b, a+b\n"
        "  END      end the program, which must then hold exactly one value: the result\n"
        "DIV truncates toward zero; at the five points of a program from 'stackpoly'\n"
        "every division is exact.  Arithmetic is exact: a value outside the word is a\n"
        "fault.\n"
        "\n";
    text += "Options:\n";
    constexpr std::size_t COLUMN = 17; // where the help of every option starts
    for (const Row &row : ROWS) {
        std::string names = "  ";
        if (row.letter != '\0') names += std::string("-") + row.letter + ", ";
        names += std::string("--") + row.name;
        if (row.value) names += std::string(" ") + row.value;
        // Names that leave no two blanks before the column stand on a line of their own.
        text += names.size() + 2 <= COLUMN ? names + std::string(COLUMN - names.size(), ' ')
                                           : names + "\n" + std::string(COLUMN, ' ');
        for (const char *help = row.help; *help;) {
            const char *end = std::strchr(help, '\n');
            if (!end) end = help + std::strlen(help);
            if (help != row.help) text += std::string(COLUMN, ' ');
            text.append(help, end);
            text += '\n';
            help = *end ? end + 1 : end;
        }
    }
    return text + "A long option's value follows it, or is joined to it by '=' (--bits=32).  X is\n"
                  "a signed 64-bit decimal integer, negative or not; '--' ends the options.\n"
                  "\n"
                  "Exit status: 0 if every program ran; 1 if one faulted (one line on standard\n"
                  "error names its program, its input line and the reason, after the results of\n"
                  "the programs before it), or a read or write failed; 2 for a bad command line,\n"
                  "when nothing is read.  With --check: 0 if every program is right; 1 if one is\n"
                  "wrong or unpaired; 2 for trouble (a bad command line, a FILE that cannot be\n"
                  "read or breaks the format, a failed read or write).\n"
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

// An argument in single quotes for a message, escaped and cut as words are quoted.
std::string quoted(const char *arg) {
    return text::quote(arg, std::strlen(arg), '\'');
}

// Reports a bad command line and exits with status 2, having read nothing.
[[noreturn]] void usage_error(const std::string &message) {
    die(message + "\nTry 'stackvm --help'.", 2);
}

// Reads a signed decimal integer: an optional sign and digits, in int64_t.
bool parse_integer(const std::string &text, std::int64_t &value) {
    const char *s = text.c_str(), *end = s + text.size();
    if (*s == '+' && s[1] != '-') ++s;
    auto [ptr, ec] = std::from_chars(s, end, value);
    return ec == std::errc() && ptr == end && s != end;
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
        const Row *row = row_of(c);
        if (!row) {
            // A mistake: the option it is about, as given and by its row.
            const char *given = argv[optind - 1];
            const Row *about = row_of(optopt);
            if (c == ':')
                usage_error(std::string("option '--") + about->name +
                            "' needs a value: " + about->needs);
            if (optopt == 0) usage_error("unrecognized option " + quoted(given));
            if (given[1] == '-')
                usage_error(std::string("option '--") + about->name +
                            "' doesn't allow an argument");
            const char letter[2] = {static_cast<char>(optopt), '\0'};
            usage_error("invalid option -- " + quoted(letter));
        }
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
            options.check = optarg;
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
        case Opt::STATS: options.stats = true; break;
        }
    }
    for (const char *arg : xs) {
        std::int64_t x;
        if (!parse_integer(arg, x))
            usage_error("invalid X " + quoted(arg) +
                        " (a signed 64-bit decimal integer; programs are read from standard "
                        "input: stackvm X... < FILE)");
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

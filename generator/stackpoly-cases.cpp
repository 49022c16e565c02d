// stackpoly-cases: writes random cases in the format stackpoly reads, for trying the tools at
// scale.
//
// Usage: stackpoly-cases [OPTION]...
// Writes --count cases and the terminating 0 to standard output; with --shards K --prefix P,
// to the files P1 ... PK instead, each of its share of the cases and a 0 of its own, so that the
// cases of the files joined in order are those one output would hold.  Each case is a count of
// points, then as many pairs "x y", each on a line of its own: distinct x from 0 to 10 in a
// random order, and y of the kind --values asks for.  The same options give the same bytes on
// every machine: the random numbers come from a generator of our own, not the library's
// distributions, whose results differ between implementations.
//
// Exit status: 0 when every case was written; 1 when the output could not be written; 2 for a
// bad command line.

#include "option_table.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <iterator>
#include <poll.h>
#include <string>
#include <unistd.h>

#ifndef STACKPOLY_VERSION
#define STACKPOLY_VERSION "unknown"
#endif

namespace {

// ---- Messages ----

// Writes "stackpoly-cases: <message>" as one line on standard error and ends the run.
[[noreturn]] void die(const std::string &message, int status) {
    const std::string line = "stackpoly-cases: " + message + "\n";
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nothing is left to tell it to.
    }
    std::exit(status);
}

// Reports a bad command line and exits with status 2, having written nothing.
[[noreturn]] void usage_error(const std::string &message) {
    die(message + "\nTry 'stackpoly-cases --help'.", 2);
}

using option_table::quoted;

// ---- Output ----

// Where the cases go: standard output, or the shard being written, and its name for messages.
int out_fd = STDOUT_FILENO;
std::string out_name;

// Writes all of text to the output, waiting where a parent left it non-blocking and the pipe
// is full for a moment; a failed write ends the run with status 1.
void write_all(const char *text, std::size_t len) {
    while (len > 0) {
        ssize_t n = ::write(out_fd, text, len);
        if (n >= 0) {
            text += n;
            len -= static_cast<std::size_t>(n);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            pollfd p{out_fd, POLLOUT, 0};
            while (poll(&p, 1, -1) < 0 && errno == EINTR) {
            }
        } else if (errno != EINTR) {
            die(out_name + "write error: " + std::strerror(errno), 1);
        }
    }
}

// ---- Options ----

// What the values y of the points are.
enum class Values { SMALL, MIXED, FULL, ZERO };

// The names of the kinds of values, in the order of Values, as --values takes them.
constexpr const char *VALUE_NAMES[] = {"small", "mixed", "full", "zero"};
static_assert(std::size(VALUE_NAMES) == static_cast<std::size_t>(Values::ZERO) + 1,
              "every kind of values has its name");

// What the command line asks for.
struct Options {
    std::uint64_t count = 10; // cases to write
    std::uint64_t seed = 1;   // the start of the random numbers
    int points = 0;           // points in every case, 1 to 5; 0: each case 1 to 5 at random
    Values values = Values::MIXED;
    std::uint64_t shards = 0;     // files to write, 0: standard output
    const char *prefix = nullptr; // their names, before 1 ... shards
};

// The options, in the order --help lists them.
enum class Opt { COUNT, SEED, POINTS, VALUES, SHARDS, PREFIX, HELP, VERSION };

using Row = option_table::Row<Opt>;

constexpr Row ROWS[] = {
    {Opt::COUNT, "count", 'n', "N", "a whole number from 0", "write N cases (default 10)"},
    {Opt::SEED, "seed", 's', "S", "a whole number from 0 to 18446744073709551615",
     "start the random numbers at S (default 1): the same\n"
     "options give the same bytes on every machine"},
    {Opt::POINTS, "points", 'p', "P", "1 to 5, or mixed",
     "P points in every case, 1 to 5, or 'mixed' (the\n"
     "default): 1 to 5 at random in each"},
    {Opt::VALUES, "values", 'y', "KIND", "small, mixed, full or zero",
     "the values y: 'small' (-100 to 100), 'full' (the\n"
     "whole signed 32-bit range), 'zero', or 'mixed' (the\n"
     "default): a third of the points each of the others"},
    {Opt::SHARDS, "shards", '\0', "K", "a whole number from 1",
     "write the cases to K files, with --prefix, each ended by\n"
     "its own 0: joined in order, they are the cases of one run"},
    {Opt::PREFIX, "prefix", '\0', "P", "the start of the files' names",
     "with --shards, name the files P1 to PK"},
    {Opt::HELP, "help", 'h', nullptr, nullptr, "show this help and exit"},
    {Opt::VERSION, "version", 'V', nullptr, nullptr, "show the version and exit"},
};
static_assert(option_table::well_formed(ROWS),
              "options are listed in the order of Opt, and one that takes a value says what it "
              "needs");

// getopt_long's tables; the arguments that are no options are moved after those that are.
constexpr auto LONG_OPTIONS = option_table::long_options(ROWS);
constexpr auto LETTERS = option_table::letters(ROWS, false);

// The text of --help.
std::string usage() {
    std::string text = "Usage: stackpoly-cases [OPTION]...\n"
                       "Write random cases for stackpoly to standard output, and the 0 that ends\n"
                       "them: each a count of points from 1 to 5, then a line 'x y' for each\n"
                       "point, with distinct x from 0 to 10 in a random order.\n"
                       "\n"
                       "Options:\n";
    text += option_table::help(ROWS, 22);
    return text + "\n"
                  "Exit status: 0 if every case was written; 1 if the output could not be\n"
                  "written; 2 for a bad command line.\n"
                  "Full documentation: man stackpoly-cases\n";
}

// Writes `text` and ends the run with exit status 0, for --help and --version.
[[noreturn]] void answer(const std::string &text) {
    write_all(text.data(), text.size());
    std::exit(0);
}

// Reads a whole number of digits alone, in uint64_t.
bool parse_number(const char *s, std::uint64_t &value) {
    const char *end = s + std::strlen(s);
    auto [ptr, ec] = std::from_chars(s, end, value);
    return ec == std::errc() && ptr == end && s != end && *s >= '0' && *s <= '9';
}

// Reads the command line with getopt_long, as the other tools read theirs.
Options parse_arguments(int argc, char **argv) {
    Options options;
    opterr = 0; // the messages are ours, named "stackpoly-cases" whatever argv[0] is
    int c;
    while ((c = getopt_long(argc, argv, LETTERS.data(), LONG_OPTIONS.data(), nullptr)) != -1) {
        const Row *row = option_table::row_of(ROWS, c);
        if (!row) usage_error(option_table::mistake(ROWS, c, argv[optind - 1]));
        // A value the option does not take.
        auto invalid = [&] {
            usage_error("invalid value " + quoted(optarg) + " for --" + row->name + " (" +
                        row->needs + ")");
        };
        switch (row->opt) {
        case Opt::HELP: answer(usage());
        case Opt::VERSION: answer("stackpoly-cases " STACKPOLY_VERSION "\n");
        case Opt::COUNT:
            if (!parse_number(optarg, options.count)) invalid();
            break;
        case Opt::SEED:
            if (!parse_number(optarg, options.seed)) invalid();
            break;
        case Opt::POINTS: {
            std::uint64_t points = 0;
            if (std::strcmp(optarg, "mixed") == 0)
                options.points = 0;
            else if (parse_number(optarg, points) && points >= 1 && points <= 5)
                options.points = static_cast<int>(points);
            else
                invalid();
            break;
        }
        case Opt::VALUES: {
            std::size_t kind = 0;
            while (kind < std::size(VALUE_NAMES) && std::strcmp(optarg, VALUE_NAMES[kind]) != 0)
                ++kind;
            if (kind == std::size(VALUE_NAMES)) invalid();
            options.values = static_cast<Values>(kind);
            break;
        }
        case Opt::SHARDS:
            if (!parse_number(optarg, options.shards) || options.shards == 0) invalid();
            break;
        case Opt::PREFIX:
            if (optarg[0] == '\0') invalid();
            options.prefix = optarg;
            break;
        }
    }
    if ((options.shards != 0) != (options.prefix != nullptr))
        usage_error(options.shards != 0 ? "--shards needs --prefix: the files' names"
                                        : "--prefix goes with --shards: the number of files");
    if (optind < argc)
        usage_error("unexpected argument " + quoted(argv[optind]) +
                    " (stackpoly-cases takes options alone)");
    return options;
}

// ---- Random numbers ----

// SplitMix64: a small generator whose every output is fixed by its seed, on any machine.
struct Random {
    std::uint64_t state;

    std::uint64_t next() {
        std::uint64_t z = state += 0x9E3779B97F4A7C15;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
        return z ^ (z >> 31);
    }
    // A number from 0 to n - 1, for n below 2^32: the high 32 bits scaled to n.
    std::uint32_t below(std::uint32_t n) {
        return static_cast<std::uint32_t>(((next() >> 32) * n) >> 32);
    }
};

// ---- Writing the cases ----

// Output is made in a buffer and written in blocks of the capacity of a Linux pipe.
constexpr std::size_t BLOCK = 1 << 16;
// The most one case takes: its count, and five lines of an x and a 32-bit value.
constexpr std::size_t MOST_CASE = 2 + 5 * (3 + 12);

// Writes n in decimal at o, with a minus when negative; returns the end.
char *put_number(char *o, std::int64_t n) {
    char digits[20];
    char *d = digits + sizeof digits;
    std::uint64_t u = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    do {
        *--d = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (n < 0) *o++ = '-';
    const std::size_t len = static_cast<std::size_t>(digits + sizeof digits - d);
    std::memcpy(o, d, len);
    return o + len;
}

// A value of the kind asked for.
std::int64_t value(Random &random, Values values) {
    switch (values) {
    case Values::SMALL: return static_cast<std::int64_t>(random.below(201)) - 100;
    case Values::MIXED: {
        const std::uint32_t kind = random.below(3);
        return value(random, kind == 0 ? Values::FULL : kind == 1 ? Values::SMALL : Values::ZERO);
    }
    case Values::FULL: return static_cast<std::int32_t>(random.next() >> 32);
    case Values::ZERO: return 0;
    }
    return 0;
}

// Writes cases first..last - 1 of the run and a 0 to the output, going on with the random
// numbers where the cases before left them.
void write_cases(const Options &options, Random &random, std::uint64_t first, std::uint64_t last) {
    static char out[BLOCK + MOST_CASE];
    char *o = out;
    static int xs[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}; // the first n, shuffled: a case's
    for (std::uint64_t c = first; c < last; ++c) {
        const int n = options.points != 0 ? options.points : 1 + static_cast<int>(random.below(5));
        *o++ = static_cast<char>('0' + n);
        *o++ = '\n';
        for (int i = 0; i < n; ++i) {
            // The i-th x: one of those not yet taken, as a shuffle takes it.
            const int j = i + static_cast<int>(random.below(static_cast<std::uint32_t>(11 - i)));
            std::swap(xs[i], xs[j]);
            o = put_number(o, xs[i]);
            *o++ = ' ';
            o = put_number(o, value(random, options.values));
            *o++ = '\n';
        }
        if (o >= out + BLOCK) {
            write_all(out, static_cast<std::size_t>(o - out));
            o = out;
        }
    }
    *o++ = '0';
    *o++ = '\n';
    write_all(out, static_cast<std::size_t>(o - out));
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parse_arguments(argc, argv);
    Random random{options.seed};
    if (options.shards == 0) {
        write_cases(options, random, 0, options.count);
        return 0;
    }
    // The first N mod K shards hold one case more than the others.
    const std::uint64_t each = options.count / options.shards,
                        more = options.count % options.shards;
    auto start = [&](std::uint64_t k) { return k * each + std::min(k, more); };
    for (std::uint64_t k = 0; k < options.shards; ++k) {
        out_name = std::string(options.prefix) + std::to_string(k + 1);
        out_fd = open(out_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (out_fd < 0)
            die("cannot create " + quoted(out_name.c_str()) + ": " + std::strerror(errno), 1);
        out_name = quoted(out_name.c_str()) + ": ";
        write_cases(options, random, start(k), start(k + 1));
        if (close(out_fd) != 0) die(out_name + "write error: " + std::strerror(errno), 1);
    }
    return 0;
}

// stackpoly: writes stack-machine programs that evaluate interpolation polynomials.  This one
// file is the whole of the stackpoly tool; stackvm, in stackvm/, runs the programs it writes.
//
// Input (standard input): a series of cases, then a single 0.  A case is a count n from 1 to 5
// followed by n pairs "x y": x a whole number from 0 to 10, distinct within the case, and y a
// signed 32-bit integer.  Numbers are decimal and separated by any white space; line breaks have
// no meaning.
//
// Output (standard output): for every case, a program for a small integer stack machine, one
// command per line (DUP, SWP, MUL, DIV, SUB, ADD, "NUM n", INV, END), closed by END and an empty
// line.  The case's points are first completed to five by taking the smallest x values it leaves
// free, each with y = 0.  Started with x on top of the stack, the program leaves there the value
// at x of the interpolation polynomial through the five points: at each of their x, exactly that
// point's y.  It comes in three forms: by default the sum of the five Lagrange terms, each divided
// on its own, exact at the five points alone; with --form horner, the polynomial times a common
// denominator by Horner's rule, divided once, which gives the value truncated toward zero at
// every x where its values fit the machine's word; with --form exact, a program for words of
// --bits (64 or 32) that gives the value truncated toward zero at every x of its range where it
// fits the word, and faults everywhere else.
//
// Errors: input that breaks these rules, or ends before the final 0, stops the run with exit
// status 1 and one line on standard error naming the input line and what was expected, after
// the programs of all complete cases before it; so does output that cannot be written.
//
// Usage: stackpoly [--form lagrange|horner|exact] [--bits 32|64] < FILE.  The only other
// arguments are --help and --version; any other is a usage error (exit status 2), and nothing is
// read.

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <getopt.h>
#include <numeric>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef STACKPOLY_VERSION
#define STACKPOLY_VERSION "unknown"
#endif

// ASSUME(cond) tells the compiler that cond holds, so that it drops the code for the other
// case.  The sanitizer build checks every assumption instead: UndefinedBehaviorSanitizer stops
// the program where one is false.
#define ASSUME(cond) ((cond) ? static_cast<void>(0) : __builtin_unreachable())

// Ends the run early with an exit status.  The fuzz target, which runs main over and over in
// one process, defines it to return to itself instead, and resets every file-scope variable
// below before each run: a new one goes into its reset_program() too, as a test demands.
#ifndef STACKPOLY_EXIT
#define STACKPOLY_EXIT(status) std::exit(status)
#endif

// ---- Standard output and the error exits ----

// Longest text one case's program can take, rounded up: in the default form 30 NUM lines of at
// most 15 bytes, 10 INV lines, 88 other command lines of 4 bytes and the closing "END\n\n"; in
// the exact form for 32-bit words, 185 lines of at most 15 bytes.  The emitter's fixed-size
// copies may write a few bytes past the end of the text.
constexpr std::size_t MAX_PROGRAM = 4096;
// Output goes out in blocks of the default capacity of a Linux pipe: a write then fills an
// empty pipe at once, and the reader takes it while the next block is made.
constexpr std::size_t BLOCK = 1 << 16;
// Output not yet written to standard output: up to a block and the rest of one program.
static char out[BLOCK + MAX_PROGRAM];
// Number of bytes of out[] in use.
static std::size_t out_len;
// Set once output has been written: a case has been read.  Only an error message asks.
static bool out_written;

// Copies the string s to o; returns the end of the copy.
static char *put(char *o, const char *s) {
    std::size_t len = std::strlen(s);
    std::memcpy(o, s, len);
    return o + len;
}

// Writes "stackpoly: <what><detail>" as one line on standard error and ends the run with exit
// status `status`, 1 unless told otherwise.
[[noreturn]] static void die(const char *what, const char *detail, int status = 1) {
    char line[512];
    char *o = put(line, "stackpoly: ");
    o = put(o, what);
    o = put(o, detail);
    *o++ = '\n';
    ssize_t ignored = write(STDERR_FILENO, line, static_cast<std::size_t>(o - line));
    (void)ignored; // nothing is left to tell if standard error fails too
    STACKPOLY_EXIT(status);
}

// Waits until fd is ready for `events`.  A descriptor that a parent process left non-blocking
// says EAGAIN when a pipe is merely full or empty for a moment; the run goes on.
static void wait_for(int fd, short events) {
    pollfd ready{fd, events, 0};
    while (poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes the first len bytes of out[] to standard output and keeps the rest.  Output that
// cannot be written is lost, so the run then ends with an error rather than with success.
static void write_output(std::size_t len) {
    out_written = out_written || len > 0;
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = write(STDOUT_FILENO, out + done, len - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for(STDOUT_FILENO, POLLOUT);
        else if (errno != EINTR)
            die("write error: ", std::strerror(errno));
    }
    std::memmove(out, out + len, out_len - len);
    out_len -= len;
}

// Writes everything buffered to standard output.
static void flush_output() {
    write_output(out_len);
}

// ---- Reading cases ----

// stackvm --check reads the same cases with a copy of this reader, stackvm/cases.cpp: this
// file stays whole, so the two cannot share code.  The table of bad inputs in tests/bad_cases.cpp
// holds both to the same rules and the same messages, row by row; a change here goes there too.

// Size of the chunks read from standard input, which the build sets for every reader; 64 KiB
// when this file is built alone.
#ifndef STACKPOLY_CHUNK
#define STACKPOLY_CHUNK 65536
#endif
constexpr std::size_t CHUNK = STACKPOLY_CHUNK;
// The chunk of standard input being scanned, and after its last byte a sentinel, a byte that is
// neither white space nor a digit, which stops every scan at the end of the chunk; values are
// read eight bytes at a time, which may look up to seven bytes past the sentinel.
static unsigned char in[CHUNK + 8];
// Next unscanned byte of in[], and the end of the bytes read into it.
static std::size_t in_pos, in_end;
// Input line of the next unscanned byte, counting from 1.
static std::uint64_t in_line = 1;
// Set once the input has ended, so that it is not read again.
static bool in_ended;
// The input being read: standard input, or the FILE named on the command line.
static int in_fd = STDIN_FILENO;
// Its name in messages, "FILE:LINE: ..."; null when standard input alone is read, whose
// messages say "line LINE: ...".
static const char *in_name = nullptr;
// No case of the input being read has ended yet: a file of programs is named as likely only
// where its first count is wanted.
static bool in_fresh = true;

// Ends the run as die() does, for the input being read: "stackpoly: FILE:<what><detail>".
[[noreturn]] static void die_at(const char *what, const char *detail) {
    char line[400];
    char *o = put(line, in_name);
    o = put(o, ":");
    o = put(o, what);
    *o = '\0';
    die(line, detail);
}

// Reads the next chunk of standard input into in[], after its first `kept` bytes; false at its
// end.  Everything printed so far goes out first, so that a process driving this one through
// pipes has every answer before we wait.
static bool refill(std::size_t kept = 0) {
    if (in_ended) return false;
    flush_output();
    for (;;) {
        ssize_t n = read(in_fd, in + kept, CHUNK - kept);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                wait_for(in_fd, POLLIN);
            else if (errno != EINTR)
                in_name ? die_at("read error: ", std::strerror(errno))
                        : die("read error: ", std::strerror(errno));
            continue;
        }
        if (n == 0) {
            in_ended = true;
            return false;
        }
        in_pos = 0;
        in_end = kept + static_cast<std::size_t>(n);
        in[in_end] = 'x';
        return true;
    }
}

// The next byte of input without taking it, or -1 at the end of input.
static int peek_byte() {
    if (in_pos == in_end && !refill()) return -1;
    return in[in_pos];
}

// Marks the bytes that separate numbers: space, tab, newline, vertical tab, form feed, CR.  One
// load tells, in fewer instructions than two comparisons.
static constexpr auto is_space = [] {
    std::array<bool, 256> space{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space[c] = true;
    return space;
}();

// Bytes of a word kept to quote it in an error message.
constexpr std::size_t KEPT = 24;
// Magnitude beyond any number the input may hold; larger ones are kept at this value, so a
// number of any length is read in constant space.
constexpr std::uint64_t MAG_CAP = 10'000'000'000ULL;

// One white-space separated word of input, as the reader saw it.
struct Token {
    bool end;           // no word: the input ended
    bool number;        // the word is a whole decimal number, optionally signed
    bool negative;      // it starts with '-'
    std::uint64_t mag;  // its magnitude, held at MAG_CAP once larger
    std::uint64_t line; // input line of the word, or of the end of input
    std::uint64_t size; // its length in bytes
    char text[KEPT];    // its first bytes
};

// The last word read, kept for error messages.
static Token word;
// Marks that `word` holds the last word read.
constexpr std::size_t NOT_KEPT = ~std::size_t{0};
// Where in the chunk the last word read begins, when it was read by the fast path of
// read_number and `word` does not hold it yet; NOT_KEPT otherwise.
static std::size_t word_at = NOT_KEPT;

// Reads the next word of input into `word`: an optional sign and digits make a number; any
// other byte up to the next white space makes the word something else.
static void read_token() {
    word = Token{};
    int c = peek_byte();
    while (c >= 0 && is_space[c]) {
        if (c == '\n') ++in_line;
        ++in_pos;
        c = peek_byte();
    }
    word.line = in_line;
    if (c < 0) {
        // Input ending with a newline ends on the line that newline closes.
        word.end = true;
        if (in_end > 0 && in[in_end - 1] == '\n' && in_line > 1) --word.line;
        return;
    }
    bool digits = false, other = false;
    word.negative = c == '-';
    for (; c >= 0 && !is_space[c]; ++in_pos, c = peek_byte()) {
        if (word.size < KEPT) word.text[word.size] = static_cast<char>(c);
        if (c >= '0' && c <= '9') {
            digits = true;
            if (word.mag < MAG_CAP) word.mag = word.mag * 10 + static_cast<unsigned>(c - '0');
            if (word.mag > MAG_CAP) word.mag = MAG_CAP;
        } else if (word.size > 0 || (c != '+' && c != '-')) {
            other = true;
        }
        ++word.size;
    }
    word.number = digits && !other;
}

// What the reader expected when it failed.
enum class Want { COUNT, X, VALUE, NEW_X };

// Copies the decimal text of n to o; returns the end of the copy.
static char *put_number(char *o, std::uint64_t n) {
    return std::to_chars(o, o + 20, n).ptr;
}

// Quotes at o the `size` bytes of a word or an argument whose first bytes (at least KEPT, or
// all) are `text`, between two `mark`s: the mark and backslashes escaped by a backslash, other
// bytes outside printable ASCII as \xHH, and one longer than KEPT bytes cut to its first
// KEPT - 4 and followed by its length.  Returns the end of the quote.  The machine quotes by
// the same rule, so that no message runs over several lines.
static char *put_quoted(char *o, const char *text, std::uint64_t size, char mark) {
    std::size_t shown = size <= KEPT ? static_cast<std::size_t>(size) : KEPT - 4;
    *o++ = mark;
    for (std::size_t i = 0; i < shown; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(mark) || c == '\\') {
            *o++ = '\\';
            *o++ = static_cast<char>(c);
        } else if (c >= ' ' && c < 0x7f) {
            *o++ = static_cast<char>(c);
        } else {
            *o++ = '\\';
            *o++ = 'x';
            *o++ = "0123456789abcdef"[c >> 4];
            *o++ = "0123456789abcdef"[c & 15];
        }
    }
    *o++ = mark;
    if (shown < size) {
        o = put(o, "... (");
        o = put_number(o, size);
        o = put(o, " bytes)");
    }
    return o;
}

// True when `token` is a command of the machine that runs the programs: where the first count
// is wanted, the input is then likely a file of programs.  This file stands alone, so it lists
// the names of the machine's table (stackvm/machine.hpp) again; the reader of --check takes them
// from the table.
static bool is_command(const Token &token) {
    static const char commands[][4] = {"DUP", "SWP", "MUL", "DIV", "SUB",
                                       "ADD", "NUM", "INV", "END"};
    if (token.end || token.size != 3) return false;
    for (const char *command : commands)
        if (std::memcmp(token.text, command, 3) == 0) return true;
    return false;
}

// Reports that `word` is not what the reader wanted and ends the run with exit status 1, after
// writing out the programs of all cases read before.  Point i of n is the one being read;
// `earlier` is the point whose x a repeated x repeats.  A file of programs where the first count
// is wanted is named as likely.
[[noreturn]] static void fail(Want want, int i = 0, int n = 0, int earlier = 0) {
    if (word_at != NOT_KEPT) {
        // Read the word again, from its own line: read_number took the byte after it too.
        in_line -= in[in_pos - 1] == '\n';
        in_pos = word_at;
        read_token();
    }
    // Each case read leaves its program in out[] until it is written.
    const bool first_count = want == Want::COUNT && in_fresh;
    flush_output();
    // What fail says was wanted, by Want: the words before "I of N" and after it (none for a
    // count, which belongs to no point).
    static const char *const wanted[][2] = {
        {"a point count from 1 to 5, or 0 to end the input", nullptr},
        {"the x of point ", " (a whole number from 0 to 10)"},
        {"the value of point ", " (a signed 32-bit integer)"},
        {"a new x for point ", " (the x of a case are distinct)"},
    };
    const char *const *words = wanted[static_cast<int>(want)];
    char text[448];
    char *o = put_number(text, word.line);
    o = put(o, ": expected ");
    o = put(o, words[0]);
    if (words[1]) {
        o = put_number(o, static_cast<std::uint64_t>(i + 1));
        o = put(o, " of ");
        o = put_number(o, static_cast<std::uint64_t>(n));
        o = put(o, words[1]);
    }
    o = put(o, ", found ");
    o = word.end ? put(o, "the end of input") : put_quoted(o, word.text, word.size, '"');
    if (want == Want::NEW_X) {
        o = put(o, ", already the x of point ");
        o = put_number(o, static_cast<std::uint64_t>(earlier + 1));
    }
    if (first_count && is_command(word))
        o = put(o, " (is this a file of programs? cases are wanted here)");
    *o = '\0';
    if (in_name) die_at("", text);
    die("line ", text);
}

// Reads again from its start a word that read_number did not take, and returns it if it is a
// number in lo..hi; anything else ends the run with an error naming what was wanted.
static int read_word(std::size_t start, std::int64_t lo, std::int64_t hi, Want want, int i, int n) {
    in_pos = start;
    read_token();
    word_at = NOT_KEPT;
    std::int64_t value = static_cast<std::int64_t>(word.mag);
    if (word.negative) value = -value;
    if (!word.number || value < lo || value > hi) fail(want, i, n);
    return static_cast<int>(value);
}

// Eight bytes of input are read as one word, the first byte lowest.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "values are read as little-endian words");

// True when the eight bytes of w, the first in its lowest byte, are all ASCII digits.
static inline bool eight_digits(std::uint64_t w) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    return ((w & high) | (((w + 0x0606060606060606) & high) >> 4)) == 0x3333333333333333;
}

// Value of the eight ASCII digits in w, the first in its lowest byte: neighbours are paired up
// three times, each step in one multiplication.
static inline std::uint64_t eight_digits_value(std::uint64_t w) {
    w -= 0x3030303030303030;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}

// The read position and line count of the main loop, in locals there: in_pos and in_line in
// registers rather than memory.  They are handed back to in_pos and in_line before anything
// else reads them (read_word, fail, the end of input), and taken again after.
struct Place {
    std::size_t pos;
    std::uint64_t line;
};

// read_word at `at`, which is handed over to in_pos and in_line and taken back after; always
// inlined, so that the address of `at` is never taken.
[[gnu::always_inline]] static inline int read_word_at(Place &at, std::size_t start, std::int64_t lo,
                                                      std::int64_t hi, Want want, int i, int n) {
    in_line = at.line;
    int value = read_word(start, lo, hi, want, i, n);
    at = {in_pos, in_line};
    return value;
}

// Reads at `at` a number that must lie in lo..hi (point i of n, for messages).  Most numbers are
// short and lie wholly inside the chunk; they are scanned here in one pass, and inline.  A word
// that may go on in the next chunk, and anything but a valid number, goes to read_word.
static inline int read_number(Place &at, std::int64_t lo, std::int64_t hi, Want want, int i = 0,
                              int n = 0) {
    const unsigned char *s = in + at.pos;
    while (is_space[*s]) at.line += *s++ == '\n';
    const unsigned char *start = s;
    if (want != Want::VALUE) {
        // A count or an x: one digit or two, unsigned; anything else, a sign included, is left
        // to read_word.
        unsigned value = *s - 48u;
        if (value < 10u) {
            unsigned second = *++s - 48u;
            if (second < 10u) value = value * 10 + second, ++s;
            // The sentinel is not white space.
            if (is_space[*s] && value <= hi) {
                // The white space after the number is taken too: it is usually all there is.
                at.line += *s == '\n';
                at.pos = static_cast<std::size_t>(s - in) + 1;
                if (want == Want::X) word_at = static_cast<std::size_t>(start - in);
                return static_cast<int>(value);
            }
        }
        return read_word_at(at, static_cast<std::size_t>(start - in), lo, hi, want, i, n);
    }
    bool negative = *s == '-';
    s += *s == '-' || *s == '+';
    const unsigned char *first_digit = s;
    // A value: usually nine or ten digits, the first eight taken at once.
    std::uint64_t mag = 0, w;
    std::memcpy(&w, s, 8);
    if (eight_digits(w)) mag = eight_digits_value(w), s += 8;
    for (unsigned d; (d = *s - 48u) < 10u; ++s) mag = mag * 10 + d;
    // Up to 19 digits cannot overflow; the sentinel is not white space.
    if (static_cast<std::size_t>(s - first_digit) - 1 < 19 && is_space[*s]) {
        // Negated without a branch: signs are random.
        std::int64_t value = (static_cast<std::int64_t>(mag) ^ -std::int64_t{negative}) + negative;
        if (value >= lo && value <= hi) {
            at.line += *s == '\n';
            at.pos = static_cast<std::size_t>(s - in) + 1;
            return static_cast<int>(value);
        }
    }
    return read_word_at(at, static_cast<std::size_t>(start - in), lo, hi, want, i, n);
}

// ---- The point set ----

// x coordinates of the five points, in term order: the given points first, in input order.
static int p[5];
// Values of the five points, slot by slot with p.
static int v[5];

// ---- The command emitter ----

// The commands f can print.  INV has no value: f(NUM) prints it after a negative operand.
enum COMM { DUP, SWP, MUL, DIV, SUB, ADD, NUM, END };

// Operand of the next NUM command.
static int numb;

// Operands from -SMALL to SMALL are printed from a table: every x, the zero values of the
// completion and all but about one denominator in fifty (the largest is 10 * 9 * 8 * 7).  The
// table is made by the compiler, and one of 5040 would take clang past its default limit.
constexpr int SMALL = 1999;
// The text f(NUM) prints for each operand from -SMALL to SMALL: "NUM n", and INV after a
// negative one, padded to 15 bytes, with the length of the text in the last byte; each then
// costs one 16-byte copy.
static constexpr auto small_num = [] {
    std::array<std::array<char, 16>, 2 * SMALL + 1> texts{};
    for (int operand = -SMALL; operand <= SMALL; ++operand) {
        std::array<char, 16> &text = texts[static_cast<std::size_t>(operand + SMALL)];
        int mag = operand < 0 ? -operand : operand;
        int len = 4 + (mag >= 1000 ? 4 : mag >= 100 ? 3 : mag >= 10 ? 2 : 1);
        text[0] = 'N';
        text[1] = 'U';
        text[2] = 'M';
        text[3] = ' ';
        for (int i = len - 1; i > 3; --i, mag /= 10) text[i] = static_cast<char>('0' + mag % 10);
        text[len++] = '\n';
        if (operand < 0) {
            text[len++] = 'I';
            text[len++] = 'N';
            text[len++] = 'V';
            text[len++] = '\n';
        }
        text[15] = static_cast<char>(len);
    }
    return texts;
}();

// The two-digit numbers "00" to "99", one after another.
static constexpr auto digit_pairs = [] {
    std::array<char, 200> pairs{};
    for (std::size_t i = 0; i < 100; ++i) {
        pairs[2 * i] = static_cast<char>('0' + i / 10);
        pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes mag, at least 10^8, in decimal at o and returns the end: the first one or two digits,
// then eight more in four fixed pairs.  Most values are that large, and their length is random,
// so nothing here branches on it.
static inline char *put_large(char *o, std::uint32_t mag) {
    std::uint32_t top = mag / 100000000, low = mag % 100000000;
    std::uint32_t one_digit = top < 10;
    std::memcpy(o, &digit_pairs[2 * top + one_digit], 2);
    o += 2 - one_digit;
    std::uint32_t high4 = low / 10000, low4 = low % 10000;
    std::memcpy(o, &digit_pairs[2 * (high4 / 100)], 2);
    std::memcpy(o + 2, &digit_pairs[2 * (high4 % 100)], 2);
    std::memcpy(o + 4, &digit_pairs[2 * (low4 / 100)], 2);
    std::memcpy(o + 6, &digit_pairs[2 * (low4 % 100)], 2);
    return o + 8;
}

// The eight decimal digits of mag < 10^8, leading zeros included, each in a byte of a 64-bit
// word, the first in the lowest, as values 0 to 9 (add 0x30 to each byte for their text).  They
// are made at once: mag is split into halves of four digits, each half into pairs and each pair
// into digits, every split done in all the parts at once by one multiplication
// (x * 10486 >> 20 is x / 100 for x < 10^4, and x * 103 >> 10 is x / 10 for x < 100).  stackvm
// writes its results so too (report.cpp).  Always inlined: GCC otherwise keeps a call at some
// of its uses, which costs stackpoly more than the call itself.
[[gnu::always_inline]] static inline std::uint64_t eight_digits_of(std::uint32_t mag) {
    std::uint64_t x = mag / 10000 | static_cast<std::uint64_t>(mag % 10000) << 32;
    const std::uint64_t hundreds = (x * 10486 >> 20) & 0x0000007F0000007F;
    x = hundreds | (x - hundreds * 100) << 16;
    const std::uint64_t tens = (x * 103 >> 10) & 0x000F000F000F000F;
    return tens | (x - tens * 10) << 8;
}

// Writes 0 < mag < 10^8 in decimal at o and returns the end, writing up to seven bytes past
// it: its eight digits, of which each leading zero is a zero low byte, shifted out.
static inline char *put_digits(char *o, std::uint32_t mag) {
    std::uint64_t x = eight_digits_of(mag);
    const int zeros = __builtin_ctzll(x) / 8;
    x = (x + 0x3030303030303030) >> 8 * zeros;
    std::memcpy(o, &x, 8);
    return o + 8 - zeros;
}

// Copies a four-byte command line to o and returns the end.  Copied here, rather than in
// place in f's switch, the lines of a run between two NUM lines are merged by GCC into 8- and
// 16-byte stores; in place they took one store each.
static inline char *put_line(char *o, const char (&text)[5]) {
    std::memcpy(o, text, 4);
    return o + 4;
}

// Appends one command line to the output.  The machine's NUM pushes only non-negative numbers,
// so a negative operand is printed as its magnitude followed by INV.
static inline void f(COMM c) {
    char *o = out + out_len;
    switch (c) {
    case DUP: o = put_line(o, "DUP\n"); break;
    case SWP: o = put_line(o, "SWP\n"); break;
    case MUL: o = put_line(o, "MUL\n"); break;
    case DIV: o = put_line(o, "DIV\n"); break;
    case SUB: o = put_line(o, "SUB\n"); break;
    case ADD: o = put_line(o, "ADD\n"); break;
    case NUM: {
        // Unsigned arithmetic: it cannot overflow, and -2147483648 has a magnitude in it.
        std::uint32_t small = static_cast<std::uint32_t>(numb) + SMALL;
        if (small <= 2 * SMALL) {
            const std::array<char, 16> &text = small_num[small];
            std::memcpy(o, text.data(), 16);
            o += text[15];
            break;
        }
        std::uint32_t mag = static_cast<std::uint32_t>(numb);
        if (numb < 0) mag = 0u - mag;
        std::memcpy(o, "NUM ", 4);
        o = mag >= 100000000 ? put_large(o + 4, mag) : put_digits(o + 4, mag);
        *o++ = '\n';
        // INV is always copied and kept only after a negative operand: signs are random, so a
        // branch on them would often be mispredicted.
        std::memcpy(o, "INV\n", 4);
        o += numb < 0 ? 4 : 0;
        break;
    }
    case END: std::memcpy(o, "END\n\n", 5), o += 5; break;
    }
    out_len = static_cast<std::size_t>(o - out);
}

// ---- The program builder ----

// The emitter and the builder are inline and their short loops unrolled, so that each case's
// program is laid out by straight-line code in which every slot number is a constant.

// The denominators from a table made by the compiler: for each set of five x in 0..10 (a mask
// of 11 bits) and each x of it, the product of x' - x over the other four x' of the set.  The
// product does not depend on the order of the points, so one row serves every case of the set.
// The largest is 10 * 9 * 8 * 7, which 16 bits hold.
static constexpr auto denominators = [] {
    std::array<std::array<std::int16_t, 11>, 1 << 11> table{};
    for (int set = 0; set < 1 << 11; ++set) {
        int count = 0;
        for (int x = 0; x <= 10; ++x) count += set >> x & 1;
        if (count != 5) continue;
        for (int x = 0; x <= 10; ++x) {
            if (!(set >> x & 1)) continue;
            int d = 1;
            for (int other = 0; other <= 10; ++other)
                if (other != x && (set >> other & 1)) d *= other - x;
            table[static_cast<std::size_t>(set)][static_cast<std::size_t>(x)] =
                static_cast<std::int16_t>(d);
        }
    }
    return table;
}();

// Denominator of term k: the product of p[j] - p[k] over the other slots, from the table by
// the set of the five x.
static inline int dziel(int set, int k) {
    return denominators[static_cast<std::size_t>(set)][static_cast<std::size_t>(p[k])];
}

// Prints one factor: turns the x on top of the stack into x - p[j].
static inline void czyn(int j) {
    // Every x lies in 0..10.  Told so, the compiler drops f(NUM)'s test of the table's range
    // and fetches each x's line from the table once for all five terms.
    ASSUME(p[j] >= 0 && p[j] <= 10);
    numb = p[j];
    f(NUM);
    f(SUB);
}

// Prints term k: replaces the x on top of the stack by v[k] times the product of x - p[j] over
// the other slots, divided by dziel(k).  The division comes first; at the five points it is
// exact.
static inline void poly(int set, int k) {
    int count = 0;
#pragma GCC unroll 5
    for (int j = 0; j < 5; ++j) {
        if (j == k) continue;
        if (++count <= 3) {
            f(DUP);
            czyn(j);
            f(SWP);
        } else {
            czyn(j);
        }
    }
    f(MUL);
    f(MUL);
    f(MUL);
    numb = dziel(set, k);
    f(NUM);
    f(DIV);
    numb = v[k];
    f(NUM);
    f(MUL);
}

// Prints the whole program for the point set, whose x are the bits of `set`: the five terms
// in slot order, their sum, END.
static inline void all(int set) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        f(DUP);
        poly(set, k);
        f(SWP);
    }
    poly(set, 4);
    for (int i = 0; i < 4; ++i) f(ADD);
    f(END);
}

// ---- The program builder, in Horner's form ----

// The programs above divide each term by its denominator before they multiply it by its y, so
// between the points every term is truncated on its own and the errors add up.  Chosen with
// --form horner, a program divides once instead.  With D the least common multiple of the five
// denominators, D times the polynomial has whole coefficients c0..c4; the program evaluates it
// by Horner's rule, ((((c4 x + c3) x + c2) x + c1) x + c0), and divides by D at the end, which
// leaves the polynomial's value truncated toward zero at every x where no value leaves the
// word, and exactly y at each point.  The coefficients reach about 1.3 * 10^15.

// What one set of five x adds to the coefficients: point (x, y) adds y * w[x][i] to c_i, where
// w[x][i] is D / d times the coefficient of x'^i in the product of x' - x_j over the other four
// x_j of the set, d being the point's denominator.  Each weight is below 2^19 in magnitude.
struct Weights {
    std::int32_t d;        // D, at most 60480
    std::int32_t w[11][5]; // w[x][i], for each x of the set
    char tail[32];         // the program's last lines, "ADD", "NUM D", DIV, END and the empty line
    std::int32_t tail_len; // the length of that text
};
// Number of sets of five x among 0..10: 11 choose 5.
constexpr int SETS = 462;
// The weights of every set of five x, and the row of each set in it by the set's bits; made once,
// by make_weights, when the run writes this form.  They depend on the set alone: one row serves
// every case of the set, whatever its y and the order of its points.
static Weights weights[SETS];
static std::int16_t row_of[1 << 11];

// Fills weights[] and row_of[].  stackvm --check makes the same table, by the compiler, in
// stackvm/polynomial.cpp; this file stands alone, and makes its own.
static void make_weights() {
    int rows = 0;
    for (int set = 0; set < 1 << 11; ++set) {
        if (__builtin_popcount(static_cast<unsigned>(set)) != 5) continue;
        Weights &row = weights[rows];
        row_of[set] = static_cast<std::int16_t>(rows++);
        const std::array<std::int16_t, 11> &d = denominators[static_cast<std::size_t>(set)];
        row.d = 1;
        for (int x = 0; x <= 10; ++x)
            if (set >> x & 1) row.d = std::lcm(row.d, std::abs(std::int32_t{d[x]}));
        for (int x = 0; x <= 10; ++x) {
            if (!(set >> x & 1)) continue;
            // The product of x' - x_j over the other x_j, lowest power first.
            std::int32_t product[5] = {1, 0, 0, 0, 0};
            for (int other = 0; other <= 10; ++other) {
                if (other == x || !(set >> other & 1)) continue;
                for (int i = 4; i > 0; --i) product[i] = product[i - 1] - other * product[i];
                product[0] *= -other;
            }
            for (int i = 0; i < 5; ++i) row.w[x][i] = row.d / d[x] * product[i];
        }
        char *o = put(row.tail, "ADD\nNUM ");
        o = put_digits(o, static_cast<std::uint32_t>(row.d));
        row.tail_len = static_cast<std::int32_t>(put(o, "\nDIV\nEND\n\n") - row.tail);
    }
}

// The coefficients c0..c4 of D times the polynomial through the point set's n given points,
// in T: each point (x, y) adds y times its row of weights; the points the completion added
// have y = 0 and add nothing.
template <typename T>
static inline void times_d(const Weights &row, int n, T *c) {
    for (int i = 0; i < 5; ++i) c[i] = 0;
    for (int k = 0; k < n; ++k) {
        ASSUME(p[k] >= 0 && p[k] <= 10);
        const std::int32_t *w = row.w[p[k]];
        for (int i = 0; i < 5; ++i) c[i] += T{v[k]} * w[i];
    }
}

// Writes 0 <= mag < 10^16 in decimal at o and returns the end, writing up to seven bytes past
// it: the digits above the last eight as put_digits writes them, then those eight.
static inline char *put_wide(char *o, std::uint64_t mag) {
    if (mag < 100000000) return put_digits(o, static_cast<std::uint32_t>(mag));
    o = put_digits(o, static_cast<std::uint32_t>(mag / 100000000));
    std::uint64_t low = eight_digits_of(static_cast<std::uint32_t>(mag % 100000000));
    low += 0x3030303030303030;
    std::memcpy(o, &low, 8);
    return o + 8;
}

// Writes mag, 10^16 or more, in decimal at o; returns the end.  Off the path of Horner's form,
// whose coefficients stay below 10^16.
[[gnu::cold, gnu::noinline]] static char *put_huge(char *o, std::uint64_t mag) {
    return std::to_chars(o, o + 20, mag).ptr;
}

// Writes at o the line "NUM |c|", and INV after it when c is negative, for a coefficient c of
// Horner's form or an operand of the exact form, and returns the end, writing up to 15 bytes
// past it; f(NUM) prints operands of 32 bits alone.
static inline char *put_coefficient(char *o, std::int64_t c) {
    std::uint64_t mag = static_cast<std::uint64_t>(c);
    if (c < 0) mag = 0 - mag;
    if (mag <= SMALL) {
        // Whole zero values, most of all: every coefficient of a case whose y are 0.
        const std::array<char, 16> &text = small_num[static_cast<std::size_t>(c + SMALL)];
        std::memcpy(o, text.data(), 16);
        return o + text[15];
    }
    std::memcpy(o, "NUM ", 4);
    // Horner's coefficients stay below 10^16; the exact form's may reach 2^63.
    o = mag < 10000000000000000 ? put_wide(o + 4, mag) : put_huge(o + 4, mag);
    *o++ = '\n';
    std::memcpy(o, "INV\n", 4);
    return o + (c < 0 ? 4 : 0);
}

// Prints the program of the point set, whose x are the bits of `set`, in Horner's form:
// DUP DUP DUP, c4 MUL, then c3, c2 and c1 each ADD MUL, c0 ADD, D DIV, END.  At most five
// values stand on the stack: the three copies of x, the sum so far and a coefficient.
// The lines are written here through one pointer, rather than by f: f's stores into out[]
// might change out_len, as far as the compiler knows, so each call loads it again.
static inline void horner(int set, int n) {
    const Weights &row = weights[row_of[set]];
    std::int64_t c[5];
    times_d(row, n, c);
    char *o = out + out_len;
    std::memcpy(o, "DUP\nDUP\nDUP\n", 12);
    o = put_coefficient(o + 12, c[4]);
    std::memcpy(o, "MUL\n", 4);
    o += 4;
    for (int i = 3; i > 0; --i) {
        o = put_coefficient(o, c[i]);
        std::memcpy(o, "ADD\nMUL\n", 8);
        o += 8;
    }
    o = put_coefficient(o, c[0]);
    std::memcpy(o, row.tail, sizeof row.tail);
    out_len = static_cast<std::size_t>(o + row.tail_len - out);
}

// ---- The program builder, exact wherever the value fits ----

// Chosen with --form exact, a program leaves at every x of its range the polynomial's value
// truncated toward zero wherever that value fits the machine's word, and faults elsewhere; it
// never gives a wrong value.  Its programs depend on the word, chosen with --bits.
//
// 64-bit words, x from -275 to 285 (u = x - 5 from -280 to 280): at -276 and 286 some case's
// value itself leaves the word.  With D the common denominator and D P(5 + u) = sum c_i u^i,
// each c_i is split as D A_i + alpha_i with 0 <= alpha_i < D, so that P = Q + R / D with
// Q = sum A_i u^i and R = sum alpha_i u^i small, made >= 0 on the range by moving a multiple of
// D from A_0 to alpha_0.  Then trunc P = Q + (R + (D - 1) sigma) DIV D, where sigma is 1 where
// P < 0 and 0 elsewhere.  sigma is (K - S) DIV (K + 1) for the sign polynomial
// S = +-prod (2u - m_j), one odd m_j at each change of sign of P between whole u, and K the
// most |S| reaches on the range; where P keeps one sign, sigma is folded into alpha_0.  A guard
// first overflows the word for every u beyond the range: u u C, C the most that 280 * 280 may
// be multiplied by, its value then dropped.  Every value on the way fits the word for every
// case, which the suite proves.
//
// 32-bit words, x from 0 to 10: the value itself leaves the word at some x of many cases.  The
// program is a table: ((x - a)^2 - 101) DIV 101 is -1 at x = a and 0 at the other x of 0..10,
// and the program sums it times -t(a) over the eleven a, t(a) the value at a, or times
// 65536 * 65536, which faults at x = a alone, where the value does not fit.  A guard like the
// one above faults for every x beyond 0..10.

// Integers wide enough for D times any value of a case's polynomial on the range.
__extension__ typedef __int128 Wide;

// The word of the exact form's programs, in bits: 64 unless --bits says 32.
static int bits = 64;
// --bits was given: it goes with --form exact alone.
static bool bits_given = false;

// Writes Horner's rule for a[0] + a[1] u + ... + a[n] u^n, replacing the u on top of the stack
// by its value: n - 1 DUP, then each coefficient, the highest first.  After the highest, a
// negative coefficient is subtracted and a zero one left out, so that only the highest needs an
// INV.
static char *put_horner(char *o, const std::int64_t *a, int n) {
    while (n > 0 && a[n] == 0) --n;
    if (n == 0) {
        o = put(o, "DUP\nSUB\n");
    } else {
        for (int i = 1; i < n; ++i) o = put(o, "DUP\n");
        o = put(put_coefficient(o, a[n]), "MUL\n");
        for (int i = n - 1; i > 0; --i) {
            if (a[i] != 0) {
                o = put_coefficient(o, a[i] < 0 ? -a[i] : a[i]);
                o = put(o, a[i] < 0 ? "SUB\n" : "ADD\n");
            }
            o = put(o, "MUL\n");
        }
    }
    if (a[0] == 0) return o;
    o = put_coefficient(o, a[0] < 0 ? -a[0] : a[0]);
    return put(o, a[0] < 0 ? "SUB\n" : "ADD\n");
}

// Floor of a / b, for b > 0.
static Wide floor_div(Wide a, std::int64_t b) {
    Wide q = a / b;
    return q * b > a ? q - 1 : q;
}

// The range of u = x - 5 in 64-bit words: from -EDGE to EDGE.
constexpr int EDGE = 280;

// Where D P(5 + u) = N(u) changes sign between the whole u of the range: after the last u of
// one sign, before the first of the other (0 may stand between), at m / 2 for an odd m.  Found
// by differences, exactly, without visiting every u.  With F_k the k-th difference of N
// (F_k(u) = F_(k-1)(u + 1) - F_(k-1)(u), a polynomial of degree 4 - k), F_(k-1) never falls
// where F_k is at least 0, and never rises where it is at most 0: between two changes of
// sign of F_k, F_(k-1) is monotone, and changes sign at most once, found in doubles by false
// position and held to its sign exactly on both sides (by exact halving where that fails).  F_4 is
// a constant, so F_3 is monotone on the whole range; each level gives the next its stretches.
struct Signs {
    int first = 0;     // N's sign at the first u where it is not 0; 0 if it is 0 everywhere
    int roots = 0;     // the changes of sign of N
    std::int64_t m[4]; // where they are, twice over

    // A polynomial of degree `deg`: its coefficients, and the same in doubles with their
    // magnitudes, by which its sign is told at most u without 128-bit arithmetic.
    struct Poly {
        const Wide *c;
        int deg;
        double near[5], size[5];
        Poly(const Wide *coefficients, int degree) : c(coefficients), deg(degree) {
            for (int i = 0; i <= deg; ++i) {
                near[i] = static_cast<double>(c[i]);
                size[i] = std::fabs(near[i]);
            }
        }
        // Its value at u in doubles, rounded.
        double value_at(int u) const {
            double value = near[deg];
            for (int i = deg - 1; i >= 0; --i) value = value * u + near[i];
            return value;
        }
        // Its sign at u: from doubles where the value clears what their rounding can reach
        // (far less than 10^-14 of the sum of the terms' magnitudes, for a few steps of
        // Horner's rule at |u| <= 280), else from the 128-bit value.
        int sign_at(int u) const {
            double value = near[deg], reach = size[deg];
            const double au = u < 0 ? -u : u;
            for (int i = deg - 1; i >= 0; --i) {
                value = value * u + near[i];
                reach = reach * au + size[i];
            }
            reach *= 1e-14;
            if (value > reach) return 1;
            if (value < -reach) return -1;
            Wide exact = c[deg];
            for (int i = deg - 1; i >= 0; --i) exact = exact * u + c[i];
            return (exact > 0) - (exact < 0);
        }
    };

    // The last u of [a, b] where `holds` (true up to it and false after), for a <= b and
    // holds(a).
    template <typename Holds>
    static int last_of(int a, int b, Holds holds) {
        while (a < b) {
            const int mid = a + (b - a + 1) / 2;
            if (holds(mid))
                a = mid;
            else
                b = mid - 1;
        }
        return a;
    }

    // The changes of sign of c (degree `deg`) on [a, b], given the u where it is monotone
    // from: the stretches [a, at[0]], [at[0], at[1]], ..., [at[n - 1], b].  Writes the last u
    // of the old sign of each change to `into`; returns how many, and the first sign in `lead`.
    static int changes(const Wide *coefficients, int degree, int a, int b, const int *at, int n,
                       int *into, int &lead) {
        const Poly f(coefficients, degree);
        int count = 0, last = 0, last_u = 0;
        for (int piece = 0; piece <= n; ++piece) {
            const int s = piece == 0 ? a : std::max(a, std::min(at[piece - 1], b));
            const int e = piece == n ? b : std::max(a, std::min(at[piece], b));
            if (s > e) continue;
            const int vs = f.sign_at(s), ve = f.sign_at(e);
            if (vs == 0 && ve == 0) continue; // 0 on the whole stretch, being monotone
            // Where the stretch's first and last signs that are not 0 stand.
            const int head =
                vs != 0 ? s : last_of(s, e, [&](int u) { return f.sign_at(u) == 0; }) + 1;
            const int head_sign = vs != 0 ? vs : ve;
            if (last != 0 && head_sign != last) into[count++] = last_u;
            if (lead == 0) lead = head_sign;
            if (vs != 0 && ve != 0 && vs != ve) {
                // The last u of the old sign: first found in doubles alone, by false position
                // on the whole u (the Illinois rule halves a side kept twice), then held to the
                // sign exactly on both sides; by exact halving only if that fails.
                int lo = head, hi = e, side = 0; // side: the end moved last, +1 lo, -1 hi
                double flo = f.value_at(lo), fhi = f.value_at(hi);
                while (hi - lo > 1) {
                    double share = flo / (flo - fhi);
                    if (!(share >= 0 && share <= 1)) share = 0.5;
                    const int mid = std::min(
                        std::max(lo + static_cast<int>(share * (hi - lo)), lo + 1), hi - 1);
                    const double value = f.value_at(mid);
                    if ((value > 0) == (vs > 0) && value != 0) {
                        lo = mid, flo = value;
                        if (side == 1) fhi /= 2;
                        side = 1;
                    } else {
                        hi = mid, fhi = value;
                        if (side == -1) flo /= 2;
                        side = -1;
                    }
                }
                into[count++] = f.sign_at(lo) == vs && f.sign_at(lo + 1) != vs
                                    ? lo
                                    : last_of(head, e, [&](int u) { return f.sign_at(u) == vs; });
            }
            last = ve != 0 ? ve : vs;
            last_u = ve != 0 ? e : last_of(head, e, [&](int u) { return f.sign_at(u) != 0; });
        }
        return count;
    }

    void find(const Wide *s) {
        // The differences' coefficients: F_k has degree 4 - k.
        Wide f[5][5];
        for (int i = 0; i < 5; ++i) f[0][i] = s[i];
        for (int k = 1; k < 5; ++k) {
            const int deg = 4 - (k - 1);
            // (i choose j), for i up to 4.
            static constexpr int choose[5][5] = {{1, 0, 0, 0, 0},
                                                 {1, 1, 0, 0, 0},
                                                 {1, 2, 1, 0, 0},
                                                 {1, 3, 3, 1, 0},
                                                 {1, 4, 6, 4, 1}};
            for (int j = 0; j < deg; ++j) {
                Wide sum = 0;
                for (int i = j + 1; i <= deg; ++i) sum += choose[i][j] * f[k - 1][i];
                f[k][j] = sum;
            }
        }
        int at[4], n = 0, found[4];
        for (int k = 3; k >= 0; --k) {
            int lead = 0;
            const int count = changes(f[k], 4 - k, -EDGE, EDGE - k, at, n, found, lead);
            // F_(k-1) is monotone from the u after each change's last u of the old sign.
            for (int i = 0; i < count; ++i) at[i] = found[i] + 1;
            n = count;
            if (k == 0) {
                first = lead;
                roots = count;
                for (int i = 0; i < count; ++i) m[i] = 2 * std::int64_t{found[i]} + 1;
            }
        }
    }
};

// Prints the program of the point set, whose x are the bits of `set`, in the exact form for
// 64-bit words.
static void exact64(int set, int n) {
    const Weights &row = weights[row_of[set]];
    const std::int64_t d = row.d;
    Wide c[5]; // D P(x) = sum c_i x^i
    times_d(row, n, c);
    // D P(5 + u) = sum s_i u^i: s_k = sum over i >= k of (i choose k) 5^(i - k) c_i.
    static constexpr int shift[5][5] = {{1, 5, 25, 125, 625},
                                        {0, 1, 10, 75, 500},
                                        {0, 0, 1, 15, 150},
                                        {0, 0, 0, 1, 20},
                                        {0, 0, 0, 0, 1}};
    Wide s[5];
    for (int k = 0; k < 5; ++k) {
        s[k] = 0;
        for (int i = k; i < 5; ++i) s[k] += shift[k][i] * c[i];
    }
    std::int64_t q[5], r[5]; // the coefficients of Q and R
    for (int i = 0; i < 5; ++i) {
        const Wide whole = floor_div(s[i], d);
        q[i] = static_cast<std::int64_t>(whole);
        r[i] = static_cast<std::int64_t>(s[i] - whole * d);
    }
    // R >= 0 for every u of the range: only its odd terms can be negative there, by at most
    // alpha_3 EDGE^3 + alpha_1 EDGE.
    const std::int64_t low = r[3] * EDGE * EDGE * EDGE + r[1] * EDGE;
    const std::int64_t lift = (low + d - 1) / d;
    r[0] += lift * d;
    q[0] -= lift;
    Signs signs;
    signs.find(s);
    const int first = signs.first, roots = signs.roots;
    const std::int64_t *m = signs.m;
    char *o = out + out_len;
    o = put(o, "NUM 5\nSUB\n");
    o = put(put_coefficient(put(o, "DUP\nDUP\nMUL\n"), INT64_MAX / (EDGE * EDGE)),
            "MUL\nNUM 0\nMUL\nADD\n");
    o = put(o, "DUP\n");
    if (roots == 0) {
        // One sign on the whole range: sigma is a constant.
        r[0] += first < 0 ? d - 1 : 0;
        o = put(put_horner(o, q, 4), "SWP\n");
        o = put_horner(o, r, 4);
    } else {
        // S = e prod (2u - m_j), e making S of P's sign before the first root; K - S.
        std::int64_t t[5] = {1, 0, 0, 0, 0}, most = 1;
        for (int j = 0; j < roots; ++j) {
            for (int i = j + 1; i > 0; --i) t[i] = 2 * t[i - 1] - m[j] * t[i];
            t[0] *= -m[j];
            most *= std::max(std::abs(-2 * EDGE - m[j]), std::abs(2 * EDGE - m[j]));
        }
        const std::int64_t e = roots % 2 == 0 ? first : -first;
        for (std::int64_t &ti : t) ti *= -e;
        t[0] += most;
        o = put(put_horner(o, q, 4), "SWP\nDUP\n");
        o = put(put_horner(o, r, 4), "SWP\n");
        o = put_horner(o, t, roots);
        o = put(put_coefficient(o, most + 1), "DIV\n");
        o = put(put_coefficient(o, d - 1), "MUL\nADD\n");
    }
    o = put(put_coefficient(o, d), "DIV\nADD\nEND\n\n");
    out_len = static_cast<std::size_t>(o - out);
}

// Prints the program of the point set, whose x are the bits of `set`, in the exact form for
// 32-bit words.
static void exact32(int set, int n) {
    const Weights &row = weights[row_of[set]];
    std::int64_t c[5];
    times_d(row, n, c);
    char *o = out + out_len;
    o = put(o, "DUP\nNUM 5\nSUB\nDUP\nMUL\n");
    o = put(put_coefficient(o, INT32_MAX / 25), "MUL\nNUM 0\nMUL\nADD\n");
    for (int a = 0; a <= 10; ++a) {
        if (a < 10) o = put(o, "DUP\n");
        o = put(put_coefficient(o, a), "SUB\nDUP\nMUL\nNUM 101\nSUB\nNUM 101\nDIV\n");
        // The value at a, truncated toward zero as DIV truncates.
        const std::int64_t t = (((c[4] * a + c[3]) * a + c[2]) * a + c[1]) * a + c[0];
        const std::int64_t value = t / row.d;
        if (value < INT32_MIN || value > INT32_MAX)
            o = put(o, "NUM 65536\nMUL\nNUM 65536\nMUL\n");
        else if (value == INT32_MIN)
            o = put(o, "NUM 1073741824\nMUL\nNUM 2\nMUL\n");
        else
            o = put(put_coefficient(o, -value), "MUL\n");
        if (a < 10) o = put(o, "SWP\n");
    }
    for (int a = 0; a < 10; ++a) o = put(o, "ADD\n");
    o = put(o, "END\n\n");
    out_len = static_cast<std::size_t>(o - out);
}

// ---- The driver ----

// Leaves a regular file on standard input at the byte after the terminating 0, as `head` does,
// so that a command that shares the descriptor reads the rest.  `zero_end` is where in in[]
// the 0 ends.  A pipe cannot be wound back: what was read ahead of it is gone.
static void leave_input_after(std::size_t zero_end) {
    struct stat st;
    if (fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode))
        lseek(STDIN_FILENO, -static_cast<off_t>(in_end - zero_end), SEEK_CUR);
}

// Writes `text` to standard output and ends the run with exit status 0, for --help and
// --version.  A failed write is reported like any other.
[[noreturn]] static void answer(const char *text) {
    std::size_t len = std::strlen(text);
    if (write(STDOUT_FILENO, text, len) != static_cast<ssize_t>(len))
        die("write error: ", std::strerror(errno));
    STACKPOLY_EXIT(0);
}

// Reports a bad command line, `what` then `quoted` in single quotes and `after`, and ends the
// run with exit status 2.
[[noreturn]] static void usage_error(const char *what, const char *quoted, const char *after) {
    char text[400];
    char *o = put(text, what);
    o = put_quoted(o, quoted, std::strlen(quoted), '\'');
    o = put(o, after);
    o = put(o, "\nTry 'stackpoly --help'.");
    *o = '\0';
    die("", text, 2);
}

// The FILEs named on the command line, in order ("-" for standard input); none: standard input.
static const char **files;
static int file_count;

// The form of program the run writes: Lagrange's terms, each divided on its own (the default),
// Horner's rule over D times the polynomial, divided once, or exact wherever the value fits.
enum class Form { LAGRANGE, HORNER, EXACT };
// The form chosen on the command line.
static Form form = Form::LAGRANGE;

// Reads the command line with getopt_long, as coreutils tools read theirs: --help (-h) and
// --version (-V) answer at once, the first of them that comes; --form chooses the form; "--"
// ends the options; every other argument is a FILE; any other option is a usage error.  Nothing is
// read.
static void read_arguments(int argc, char **argv) {
    static const option options[] = {{"form", required_argument, nullptr, 'f'},
                                     {"bits", required_argument, nullptr, 'b'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    static const char usage[] =
        "Usage: stackpoly [--form FORM] [--bits N] [FILE]...\n"
        "Read cases of up to five points from each FILE in turn (standard input when\n"
        "there is none, or for -) and write, for each case, a stack-machine program\n"
        "that evaluates the interpolation polynomial through its points.\n"
        "\n"
        "A case is a count n from 1 to 5 and n pairs \"x y\": x from 0 to 10, distinct\n"
        "within the case, and y a signed 32-bit integer, separated by any white space.\n"
        "A count of 0 ends each input.  Each case is completed to five points by the\n"
        "smallest x it leaves free, each with y = 0.  Each program is one command per\n"
        "line, closed by END and an empty line.\n"
        "\n"
        "      --form FORM  lagrange (the default): exact at the five points alone;\n"
        "                   horner: the value truncated toward zero wherever no step\n"
        "                   leaves the word (x from -40 to 50 in 64 bits);\n"
        "                   exact: that value wherever it fits the word, a fault\n"
        "                   elsewhere (x from -275 to 285 in 64 bits, 0 to 10 in 32)\n"
        "      --bits N     with --form exact, programs for words of N bits, 32 or 64\n"
        "                   (the default), as 'stackvm --bits N' runs them\n"
        "  -h, --help       show this help and exit\n"
        "  -V, --version    show the version and exit\n"
        "\n"
        "Exit status: 0 after the last 0; 1 for bad input (one line on standard error\n"
        "names its FILE and line) or a failed read or write; 2 for a bad command line,\n"
        "when nothing is read.  Run the programs with 'stackvm'.\n"
        "Full documentation: man stackpoly\n";
    opterr = 0; // the messages are ours, named "stackpoly" whatever argv[0] is
    files = new const char *[static_cast<std::size_t>(argc)];
    file_count = 0;
    while (optind < argc) {
        const char *arg = argv[optind];
        if (std::strcmp(arg, "--") == 0) {
            while (++optind < argc) files[file_count++] = argv[optind];
            break;
        }
        if (arg[0] != '-' || arg[1] == '\0') {
            // Options come first, whatever their place: "stackpoly FILE --help" helps.
            files[file_count++] = arg;
            ++optind;
            continue;
        }
        switch (getopt_long(argc, argv, "+:hV", options, nullptr)) {
        case 'h': answer(usage);
        case 'V': answer("stackpoly " STACKPOLY_VERSION "\n");
        case 'f':
            if (std::strcmp(optarg, "lagrange") == 0)
                form = Form::LAGRANGE;
            else if (std::strcmp(optarg, "horner") == 0)
                form = Form::HORNER;
            else if (std::strcmp(optarg, "exact") == 0)
                form = Form::EXACT;
            else
                usage_error("invalid value ", optarg, " for --form (lagrange, horner or exact)");
            break;
        case 'b':
            if (std::strcmp(optarg, "32") != 0 && std::strcmp(optarg, "64") != 0)
                usage_error("invalid word width ", optarg, " for --bits (32 or 64)");
            bits = optarg[1] == '2' ? 32 : 64;
            bits_given = true;
            break;
        case ':':
            if (optopt == 'b') usage_error("option ", "--bits", " needs a value: 32 or 64");
            usage_error("option ", "--form", " needs a value: lagrange, horner or exact");
        default:
            if (optopt == 0) usage_error("unrecognized option ", argv[optind - 1], "");
            if (argv[optind - 1][1] == '-') {
                // A value given to an option that takes none: name the option in full.
                const option *o = options;
                while (o->val != optopt) ++o;
                char name[16] = "--";
                put(name + 2, o->name)[0] = '\0';
                usage_error("option ", name, " doesn't allow an argument");
            }
            char option[2] = {static_cast<char>(optopt), '\0'};
            usage_error("invalid option -- ", option, "");
        }
    }
    if (bits_given && form != Form::EXACT)
        usage_error("option ", "--bits",
                    " goes with --form exact: the programs of the other forms do not depend on "
                    "the word");
}

// Looks at the first bytes of input, and reads on while they could still begin a byte-order
// mark, which may come over several reads: UTF-8's, as some editors write, is skipped, and
// UTF-16's ends the run with a message that names it.
static void skip_mark() {
    // Each mark, and what it means: null for the one that is skipped.
    static const struct {
        const char *bytes;
        const char *refused;
    } marks[] = {
        {"\xEF\xBB\xBF", nullptr},
        {"\xFF\xFE", "the input is UTF-16 text (it starts with the bytes FF FE); cases are read as "
                     "ASCII or UTF-8"},
        {"\xFE\xFF", "the input is UTF-16 text (it starts with the bytes FE FF); cases are read as "
                     "ASCII or UTF-8"},
    };
    for (;;) {
        bool begun = false; // the bytes read could still begin a mark
        for (const auto &mark : marks) {
            std::size_t len = std::strlen(mark.bytes);
            if (std::memcmp(in, mark.bytes, std::min(in_end, len)) != 0) continue;
            if (in_end < len) {
                begun = true;
                continue;
            }
            if (mark.refused) in_name ? die_at("1: ", mark.refused) : die("line 1: ", mark.refused);
            in_pos = len;
            return;
        }
        if (!begun || !refill(in_end)) return;
    }
}

// Reads cases until a count of 0 from `at`, completes each to five points and prints its
// program in the form F; returns where the 0 ends.  Each form has a copy of its own, so that the
// form is not tested again for every case.
template <Form F>
static Place write_programs(Place at) {
    for (;;) {
        if (out_len >= BLOCK) write_output(BLOCK);
        int n = read_number(at, 0, 5, Want::COUNT);
        if (n == 0) return at;
        in_fresh = false;
        int set = 0; // the x given in this case, as the bits 0 to 10
        for (int i = 0; i < n; ++i) {
            p[i] = read_number(at, 0, 10, Want::X, i, n);
            if (set >> p[i] & 1) {
                int earlier = 0;
                while (p[earlier] != p[i]) ++earlier;
                in_pos = at.pos;
                in_line = at.line;
                fail(Want::NEW_X, i, n, earlier);
            }
            v[i] = read_number(at, INT32_MIN, INT32_MAX, Want::VALUE, i, n);
            set |= 1 << p[i];
        }
        int next = n;
        for (int x = 0; x <= 10; ++x) {
            if (next <= 4 && !(set >> x & 1)) {
                p[next] = x;
                v[next] = 0;
                set |= 1 << x;
                ++next;
            }
        }
        if constexpr (F == Form::LAGRANGE)
            all(set);
        else if constexpr (F == Form::HORNER)
            horner(set, n);
        else if (bits == 64)
            exact64(set, n);
        else
            exact32(set, n);
    }
}

// Reads one input to its 0, from its start, and prints the programs of its cases.
static void write_input() {
    in_pos = in_end = 0;
    in_line = 1;
    in_ended = false;
    in_fresh = true;
    skip_mark();
    Place at{in_pos, in_line};
    switch (form) {
    case Form::LAGRANGE: at = write_programs<Form::LAGRANGE>(at); break;
    case Form::HORNER: at = write_programs<Form::HORNER>(at); break;
    case Form::EXACT: at = write_programs<Form::EXACT>(at); break;
    }
    in_pos = at.pos;
    in_line = at.line;
}

// Reads the command line, then the cases of each FILE in turn, or of standard input, and prints
// their programs.
int main(int argc, char **argv) {
    read_arguments(argc, argv);
    if (form != Form::LAGRANGE) make_weights();
    if (file_count == 0) {
        write_input();
        flush_output();
        // The 0 was read with the white space after it, unless that was not in the chunk.
        leave_input_after(in_pos > 0 && is_space[in[in_pos - 1]] ? in_pos - 1 : in_pos);
        return 0;
    }
    for (int k = 0; k < file_count; ++k) {
        const char *file = files[k];
        const bool standard = std::strcmp(file, "-") == 0;
        in_name = standard ? "standard input" : file;
        in_fd = standard ? STDIN_FILENO : open(file, O_RDONLY);
        if (in_fd < 0) {
            flush_output();
            char quoted[300];
            *put_quoted(quoted, file, std::strlen(file), '\'') = '\0';
            char text[400];
            *put(put(put(text, "cannot open "), quoted), ": ") = '\0';
            die(text, std::strerror(errno));
        }
        write_input();
        if (!standard) close(in_fd);
    }
    flush_output();
    return 0;
}

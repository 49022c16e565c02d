// Reading the cases that `stackvm --check` checks programs against.  This reader is a copy of
// stackpoly's, in program.cpp, which stays one file and so cannot share it: the same rules, the
// same messages, and the same plan (most numbers are short and lie wholly inside the chunk, and are
// scanned in one pass on local cursors; a word that may go on in the next chunk, and anything
// but a valid number, goes to the general reader of words).  The table of bad inputs in
// tests/bad_cases.cpp holds the two equal, row by row; a change here goes there too.
#include "cases.hpp"

#include "machine.hpp"
#include "text.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace cases {

using text::CHUNK;
// Bytes after the input read that a scan may look at: the sentinel, and the eight bytes of
// digits read at once, which may start at the sentinel.
constexpr std::size_t PADDING = 16;
// Magnitude beyond any number a case may hold; larger ones are kept at this value, so that a
// number of any length is read in constant memory.
constexpr std::uint64_t MAG_CAP = 10'000'000'000ULL;

// Marks the bytes that separate words: space, tab, newline, vertical tab, form feed, CR.
static constexpr auto is_space = [] {
    std::array<bool, 256> space{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) space[c] = true;
    return space;
}();

Reader::Reader(Source source) : source_(std::move(source)), buf_(CHUNK + PADDING) {
    buf_[0] = SENTINEL;
}

void Reader::restart(Source source) {
    source_ = std::move(source);
    buf_[0] = SENTINEL;
    pos_ = end_ = 0;
    ended_ = started_ = done_ = counted_ = last_newline_ = false;
    line_ = 1;
    last_x_ = LastX{};
}

// Reads more input after the `kept` bytes at pos_, which move to the start of the buffer; false
// when the input has ended.
bool Reader::read_more(std::size_t kept) {
    if (ended_) return false;
    std::memmove(buf_.data(), buf_.data() + pos_, kept);
    std::size_t n = source_(buf_.data() + kept, CHUNK - kept);
    ended_ = n == 0;
    pos_ = 0;
    end_ = kept + n;
    buf_[end_] = SENTINEL;
    if (n > 0) last_newline_ = buf_[end_ - 1] == '\n';
    return n > 0;
}

// Skips a UTF-8 byte-order mark at the very start, as some editors write; the mark of UTF-16
// says that no word can be read.  Its bytes may come in several reads.
void Reader::skip_mark() {
    started_ = true;
    text::Mark mark;
    while ((mark = text::first_mark(&buf_[pos_], end_ - pos_)) == text::Mark::MORE &&
           read_more(end_ - pos_)) {
    }
    if (mark == text::Mark::UTF8) pos_ += 3;
    if (mark == text::Mark::UTF16) throw BadCase{1, text::utf16_reason(&buf_[pos_], "cases")};
}

// Reads the next word: an optional sign and digits make a number; any other byte up to the
// next white space makes the word something else.  Words and white space may go on over
// several chunks of input.
Reader::Word Reader::read_word() {
    // The scans run on local cursors: the stores of a word's bytes, as chars, could alias
    // the members, which would then be reloaded at every byte.
    Word word;
    std::uint64_t line = line_;
    const char *p, *end;
    do {
        for (p = &buf_[pos_], end = buf_.data() + end_; p < end && is_space[uc(*p)]; ++p)
            line += *p == '\n';
        pos_ = static_cast<std::size_t>(p - buf_.data());
    } while (p == end && read_more(0));
    line_ = word.line = line;
    if (pos_ == end_) {
        // Input ending with a newline ends on the line that newline closes.
        word.end = true;
        if (last_newline_ && line_ > 1) --word.line;
        return word;
    }
    bool digits = false, other = false;
    word.negative = buf_[pos_] == '-';
    std::uint64_t size = 0, mag = 0;
    do {
        for (p = &buf_[pos_], end = buf_.data() + end_; p < end && !is_space[uc(*p)]; ++p, ++size) {
            unsigned char c = uc(*p);
            if (size < KEPT) word.text[size] = static_cast<char>(c);
            if (c >= '0' && c <= '9') {
                digits = true;
                mag = std::min(mag * 10 + (c - '0'), MAG_CAP);
            } else if (size > 0 || (c != '+' && c != '-')) {
                other = true;
            }
        }
        pos_ = static_cast<std::size_t>(p - buf_.data());
    } while (p == end && read_more(0));
    word.size = size;
    word.mag = mag;
    word.number = digits && !other;
    return word;
}

// True when the word of `size` bytes whose first bytes are `text` is a command of the machine
// that runs the programs, as its table names them: where the first count is wanted, the input is
// then likely a file of programs.  stackpoly, which stands alone, lists the names itself.
static bool is_command(const char *text, std::uint64_t size) {
    for (const machine::Command &command : machine::commands)
        if (size == std::strlen(command.name) && std::memcmp(text, command.name, size) == 0)
            return true;
    return false;
}

// Throws the fault of `word` where `want` was wanted, for point i of n (from 0); `earlier` is
// the point whose x a repeated x repeats; a file of programs where the first count is wanted is
// named as likely.
void Reader::fail(const Word &word, Want want, int i, int n, int earlier) const {
    // What was wanted, by Want: the words before "I of N" and after it (none for a count,
    // which belongs to no point).
    static const char *const wanted[][2] = {
        {"a point count from 1 to 5, or 0 to end the input", nullptr},
        {"the x of point ", " (a whole number from 0 to 10)"},
        {"the value of point ", " (a signed 32-bit integer)"},
        {"a new x for point ", " (the x of a case are distinct)"},
    };
    const char *const *words = wanted[static_cast<int>(want)];
    std::string what = std::string("expected ") + words[0];
    if (words[1]) what += std::to_string(i + 1) + " of " + std::to_string(n) + words[1];
    what += ", found " +
            (word.end ? std::string("the end of input") : text::quote(word.text, word.size));
    if (want == Want::NEW_X) what += ", already the x of point " + std::to_string(earlier + 1);
    if (want == Want::COUNT && !counted_ && !word.end && is_command(word.text, word.size))
        what += " (is this a file of programs? cases are wanted here)";
    throw BadCase{word.line, what};
}

// Reads a number that must lie in lo..hi; anything else is a fault naming what was wanted.  A
// number that lies wholly inside the chunk, with up to 18 digits, is scanned here in one pass,
// inline; any other word goes to read_word.
template <Reader::Want want>
inline std::int64_t Reader::read_number(At &at, std::int64_t lo, std::int64_t hi, int i, int n) {
    const unsigned char *s = at.s;
    std::uint64_t line = at.line;
    // The sentinel after the input read is not white space.
    while (is_space[*s]) line += *s++ == '\n';
    const unsigned char *start = s;
    // Takes the number that ends at s.  An x taken so is found again from there if it repeats.
    auto take = [&](std::int64_t value) {
        at.s = s;
        at.line = line;
        return value;
    };
    if (want != Want::VALUE) {
        // A count or an x: one digit or two, unsigned, as stackpoly reads them first.
        unsigned value = *s - 48u;
        if (value < 10u) {
            unsigned second = *++s - 48u;
            if (second < 10u) value = value * 10 + second, ++s;
            if (is_space[*s] && value <= hi) return take(value);
        }
        s = start;
    }
    bool negative = *s == '-';
    s += *s == '-' || *s == '+';
    const unsigned char *first_digit = s;
    std::uint64_t mag = 0;
    if (want == Want::VALUE) {
        // A value: usually nine or ten digits, the first eight taken at once.  The eight bytes
        // are buffered whatever the chunk holds.
        std::uint64_t w;
        std::memcpy(&w, s, 8);
        if (text::eight_digits(w)) mag = text::eight_digits_value(w), s += 8;
    }
    for (unsigned d; (d = *s - 48u) < 10u; ++s) mag = mag * 10 + d;
    // Up to 18 digits cannot overflow; the sentinel is not white space, so a word followed by
    // white space lies wholly inside the chunk.
    if (static_cast<std::size_t>(s - first_digit) - 1 < 18 && is_space[*s]) {
        std::int64_t value =
            negative ? -static_cast<std::int64_t>(mag) : static_cast<std::int64_t>(mag);
        if (value >= lo && value <= hi) return take(value);
    }
    leave({start, line});
    const std::int64_t value = read_word_number(lo, hi, want, i, n);
    at = here();
    return value;
}

// Reads the next word, which must be a number in lo..hi, with the general reader of words.
std::int64_t Reader::read_word_number(std::int64_t lo, std::int64_t hi, Want want, int i, int n) {
    Word word = read_word();
    std::int64_t value = static_cast<std::int64_t>(word.mag);
    if (word.negative) value = -value;
    if (!word.number || value < lo || value > hi) fail(word, want, i, n);
    if (want == Want::X) {
        last_x_.at = -1;
        last_x_.scanned = false;
        last_x_.word = word;
    }
    return value;
}

// Throws the fault of a repeated x: point i of n repeats point `earlier`.  The x is the last
// word read, which is still in the buffer unless read_word read it across chunks.
void Reader::fail_repeated(int i, int n, int earlier) const {
    Word word = last_x_.word;
    if (last_x_.at >= 0) {
        word.size = last_x_.size;
        word.line = last_x_.line;
        std::memcpy(word.text, &buf_[static_cast<std::size_t>(last_x_.at)],
                    std::min(last_x_.size, KEPT));
    }
    fail(word, Want::NEW_X, i, n, earlier);
}

bool Reader::next(Case &c) {
    if (done_) return false;
    if (!started_) skip_mark();
    At at = here();
    int n = static_cast<int>(read_number<Want::COUNT>(at, 0, 5, 0, 0));
    counted_ = true;
    if (n == 0) {
        leave(at);
        done_ = true;
        return more_ && more_() && next(c);
    }
    bool taken[11] = {};
    for (int i = 0; i < n; ++i) {
        last_x_.scanned = true;
        c.x[i] = read_number<Want::X>(at, 0, 10, i, n);
        if (taken[c.x[i]]) {
            leave(at);
            if (last_x_.scanned) {
                // It ends where the reading is, after white space or at the buffer's start.
                const unsigned char *start = at.s;
                while (start > base() && !is_space[start[-1]]) --start;
                last_x_.at = start - base();
                last_x_.size = static_cast<std::size_t>(at.s - start);
                last_x_.line = at.line;
            }
            int earlier = 0;
            while (c.x[earlier] != c.x[i]) ++earlier;
            fail_repeated(i, n, earlier);
        }
        taken[c.x[i]] = true;
        c.y[i] = read_number<Want::VALUE>(at, INT32_MIN, INT32_MAX, i, n);
    }
    leave(at);
    for (int x = 0, next = n; next < 5; ++x) {
        if (taken[x]) continue;
        c.x[next] = x;
        c.y[next++] = 0;
    }
    return true;
}

} // namespace cases

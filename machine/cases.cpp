// Reading the cases that `machine --check` checks programs against.
#include "cases.hpp"

#include "machine.hpp"

#include <cstring>

namespace cases {

// Bytes asked of the source at a time.
constexpr std::size_t CHUNK = 1 << 16;
// Bytes of a word kept to quote it in a message.
constexpr std::size_t KEPT = 24;
// Magnitude beyond any number a case may hold; larger ones are kept at this value, so that a
// number of any length is read in constant memory.
constexpr std::uint64_t MAG_CAP = 10'000'000'000ULL;

Reader::Reader(Source source) : source_(std::move(source)), buf_(CHUNK) {}

// The next byte of input without taking it, or -1 at the end of input.
int Reader::peek() {
    if (pos_ == end_) {
        if (ended_) return -1;
        std::size_t n = source_(buf_.data(), CHUNK);
        ended_ = n == 0;
        pos_ = 0;
        end_ = n;
        if (n == 0) return -1;
        last_newline_ = buf_[n - 1] == '\n';
    }
    return static_cast<unsigned char>(buf_[pos_]);
}

// True for the bytes that separate words: space, tab, newline, vertical tab, form feed, CR.
static bool is_space(int c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads the next word: an optional sign and digits make a number; any other byte up to the
// next white space makes the word something else.
Reader::Word Reader::read_word() {
    if (!started_) {
        // A UTF-8 byte-order mark, as some editors write, is not a word; the mark of UTF-16
        // says that no word can be read.  Its bytes may come in several reads.
        started_ = true;
        machine::Mark mark;
        while ((mark = machine::first_mark(&buf_[pos_], end_ - pos_)) == machine::Mark::MORE &&
               !ended_) {
            std::size_t rest = end_ - pos_;
            std::memmove(buf_.data(), buf_.data() + pos_, rest);
            std::size_t n = source_(buf_.data() + rest, CHUNK - rest);
            ended_ = n == 0;
            pos_ = 0;
            end_ = rest + n;
            if (n > 0) last_newline_ = buf_[end_ - 1] == '\n';
        }
        if (mark == machine::Mark::UTF8) pos_ += 3;
        if (mark == machine::Mark::UTF16)
            throw BadCase{1, machine::utf16_reason(&buf_[pos_], "cases")};
    }
    Word word;
    int c = peek();
    while (c >= 0 && is_space(c)) {
        line_ += c == '\n';
        ++pos_;
        c = peek();
    }
    word.line = line_;
    if (c < 0) {
        // Input ending with a newline ends on the line that newline closes.
        word.end = true;
        if (last_newline_ && line_ > 1) --word.line;
        return word;
    }
    bool digits = false, other = false;
    word.negative = c == '-';
    for (; c >= 0 && !is_space(c); ++pos_, c = peek()) {
        if (word.size < KEPT) word.text += static_cast<char>(c);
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
    return word;
}

// Throws the fault of `word` where `want` was wanted, for point i of n (from 0); `earlier` is
// the point whose x a repeated x repeats.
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
    what += ", found " + (word.end ? std::string("the end of input")
                                   : machine::quote(word.text.data(), word.size));
    if (want == Want::NEW_X) what += ", already the x of point " + std::to_string(earlier + 1);
    throw BadCase{word.line, what};
}

// Reads a number that must lie in lo..hi; anything else is a fault naming what was wanted.
std::int64_t Reader::read_number(std::int64_t lo, std::int64_t hi, Want want, int i, int n) {
    Word word = read_word();
    std::int64_t value = static_cast<std::int64_t>(word.mag);
    if (word.negative) value = -value;
    if (!word.number || value < lo || value > hi) fail(word, want, i, n);
    if (want == Want::X) last_x_ = word;
    return value;
}

bool Reader::next(Case &c) {
    if (done_) return false;
    int n = static_cast<int>(read_number(0, 5, Want::COUNT, 0, 0));
    if (n == 0) {
        done_ = true;
        return false;
    }
    bool taken[11] = {};
    for (int i = 0; i < n; ++i) {
        c.x[i] = read_number(0, 10, Want::X, i, n);
        if (taken[c.x[i]]) {
            int earlier = 0;
            while (c.x[earlier] != c.x[i]) ++earlier;
            fail(last_x_, Want::NEW_X, i, n, earlier);
        }
        taken[c.x[i]] = true;
        c.y[i] = read_number(INT32_MIN, INT32_MAX, Want::VALUE, i, n);
    }
    for (int x = 0, next = n; next < 5; ++x) {
        if (taken[x]) continue;
        c.x[next] = x;
        c.y[next++] = 0;
    }
    return true;
}

} // namespace cases

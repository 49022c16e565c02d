// Reading the cases that `machine --check` checks programs against.
#include "cases.hpp"

#include "machine.hpp"

#include <cstring>

namespace cases {

// Bytes asked of the source at a time.
constexpr std::size_t CHUNK = 1 << 16;
// Magnitude beyond any number a case may hold; larger ones are kept at this value, so that a
// number of any length is read in constant memory.
constexpr std::uint64_t MAG_CAP = 10'000'000'000ULL;

Reader::Reader(Source source) : source_(std::move(source)), buf_(CHUNK) {}

// Reads more input after the `kept` bytes at pos_, which move to the start of the buffer; false
// when the input has ended.
bool Reader::read_more(std::size_t kept) {
    if (ended_) return false;
    std::memmove(buf_.data(), buf_.data() + pos_, kept);
    std::size_t n = source_(buf_.data() + kept, CHUNK - kept);
    ended_ = n == 0;
    pos_ = 0;
    end_ = kept + n;
    if (n > 0) last_newline_ = buf_[end_ - 1] == '\n';
    return n > 0;
}

// True for the bytes that separate words: space, tab, newline, vertical tab, form feed, CR.
static inline bool is_space(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads the next word: an optional sign and digits make a number; any other byte up to the
// next white space makes the word something else.  Words and white space may go on over
// several chunks of input.
Reader::Word Reader::read_word() {
    if (!started_) {
        // A UTF-8 byte-order mark, as some editors write, is not a word; the mark of UTF-16
        // says that no word can be read.  Its bytes may come in several reads.
        started_ = true;
        machine::Mark mark;
        while ((mark = machine::first_mark(&buf_[pos_], end_ - pos_)) == machine::Mark::MORE &&
               read_more(end_ - pos_)) {
        }
        if (mark == machine::Mark::UTF8) pos_ += 3;
        if (mark == machine::Mark::UTF16)
            throw BadCase{1, machine::utf16_reason(&buf_[pos_], "cases")};
    }
    // The scans run on local cursors: the stores of a word's bytes, as chars, could alias
    // the members, which would then be reloaded at every byte.
    Word word;
    std::uint64_t line = line_;
    const char *p, *end;
    do {
        for (p = &buf_[pos_], end = buf_.data() + end_; p < end && is_space(*p); ++p)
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
        for (p = &buf_[pos_], end = buf_.data() + end_; p < end && !is_space(*p); ++p, ++size) {
            unsigned char c = static_cast<unsigned char>(*p);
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
    what += ", found " +
            (word.end ? std::string("the end of input") : machine::quote(word.text, word.size));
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

// Reads the cases a stream of programs was made from, in the input format of stackpoly and
// under its rules and messages, for `stackvm --check`: a count n from 1 to 5, then n pairs
// "x y" with x in 0..10, distinct within the case, and y a signed 32-bit integer, all separated
// by any white space; a count of 0 ends the cases, and nothing after it is read.
#pragma once

#include "text.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace cases {

// A case completed to five points as stackpoly completes it: the given points in their
// order, then the smallest x the case leaves free, each with y = 0.
struct Case {
    std::array<std::int64_t, 5> x;
    std::array<std::int64_t, 5> y;
};

// A case that breaks the format: the input line and what was wrong there, worded as stackpoly
// words it ("expected the x of point 2 of 2 (a whole number from 0 to 10), found \"x\"").
struct BadCase {
    std::uint64_t line;
    std::string what;
};

// Reads cases one at a time, in constant memory, from text that arrives in pieces.
class Reader {
  public:
    // Fills `buf` with at most `size` bytes of input; returns how many, 0 at its end.
    using Source = std::function<std::size_t(char *buf, std::size_t size)>;

    explicit Reader(Source source);

    // Starts over on new input, as a new reader would, keeping the buffer: a fuzz target
    // reuses one reader for every input, and allocates no buffer per input.
    void restart(Source source);

    // Reads the next case and completes it; false at the terminating 0, and on every call
    // after it.  Throws BadCase for a case that breaks the format or input that ends before
    // the 0.
    bool next(Case &c);

    // At each terminating 0, calls `more`: when it returns true, having restarted the reader on
    // the next input, the cases go on there, as one stream.
    void then(std::function<bool()> more) { more_ = std::move(more); }

  private:
    // Bytes of a word kept to quote it in a message: as many as a quote shows whole.
    static constexpr std::size_t KEPT = text::SHOWN;
    // The byte after the input read: neither white space nor a digit, so that it stops every
    // scan at the end of the chunk.
    static constexpr char SENTINEL = 'x';
    // One white-space separated word of input, as the reader saw it.
    struct Word {
        bool end = false;       // no word: the input ended
        bool number = false;    // an optional sign and one or more digits
        bool negative = false;  // it starts with '-'
        std::uint64_t mag = 0;  // its magnitude, held at a cap once larger than any valid one
        std::uint64_t line = 0; // input line of the word, or of the end of input
        std::uint64_t size = 0; // its length in bytes
        char text[KEPT];        // its first bytes, for messages
    };
    // The last x read, to quote if it repeats an earlier one: where it lies in the buffer, or
    // the word itself when the general reader read it.
    struct LastX {
        std::ptrdiff_t at = -1; // its first byte in the buffer, or -1: see `word`
        bool scanned = false;   // it was scanned in place and ends where the reading is
        std::size_t size = 0;   // its length
        std::uint64_t line = 0; // its input line
        Word word;
    };
    // What was wanted where a word was wrong.
    enum class Want { COUNT, X, VALUE, NEW_X };
    // Where the reading of a case is, pos_ and line_ in a local of next() for all of the case:
    // as members they would be stored and loaded again at every number, since the stores of a
    // case's numbers could alias them.  The general reader of words works on the members.
    struct At {
        const unsigned char *s;
        std::uint64_t line;
    };
    // The members' place as a cursor, and a cursor's place back into the members.
    const unsigned char *base() const {
        return reinterpret_cast<const unsigned char *>(buf_.data());
    }
    At here() const { return {base() + pos_, line_}; }
    void leave(const At &at) {
        pos_ = static_cast<std::size_t>(at.s - base());
        line_ = at.line;
    }

    static unsigned char uc(char c) { return static_cast<unsigned char>(c); }
    bool read_more(std::size_t kept);
    void skip_mark();
    Word read_word();
    template <Want want>
    std::int64_t read_number(At &at, std::int64_t lo, std::int64_t hi, int i, int n);
    std::int64_t read_word_number(std::int64_t lo, std::int64_t hi, Want want, int i, int n);
    [[noreturn]] void fail(const Word &word, Want want, int i, int n, int earlier = 0) const;
    [[noreturn]] void fail_repeated(int i, int n, int earlier) const;

    Source source_;
    std::vector<char> buf_;      // input read but not yet taken, the sentinel, and padding
    std::size_t pos_ = 0;        // next byte to take
    std::size_t end_ = 0;        // end of the bytes read
    bool ended_ = false;         // the source has no more
    bool started_ = false;       // the byte-order mark has been looked for
    bool done_ = false;          // the terminating 0 has been read
    std::function<bool()> more_; // restarts the reader on the next input, if there is one
    bool counted_ = false;       // the first count has been read
    bool last_newline_ = false;  // the last byte read from the source was a newline
    std::uint64_t line_ = 1;     // input line at pos_
    LastX last_x_;
};

} // namespace cases

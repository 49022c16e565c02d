// What the readers of programs and of cases share: the size of their reads, the reading of
// eight digits at once, the encodings they look for at the start of their input, and text in
// messages, as both tools write it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace text {

// Bytes each reader asks of its source at a time, which the build sets for every reader,
// program's too.
#ifndef STACKPOLY_CHUNK
#error "the build sets STACKPOLY_CHUNK, the bytes each reader asks of its source at a time"
#endif
constexpr std::size_t CHUNK = STACKPOLY_CHUNK;
static_assert(CHUNK >= 64, "a chunk holds a whole line of a program and a byte-order mark");

// True when the eight bytes of w, the first in its lowest byte, are all ASCII digits.
inline bool eight_digits(std::uint64_t w) {
    constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
    return ((w & high) | (((w + 0x0606060606060606) & high) >> 4)) == 0x3333333333333333;
}

// Value of the eight ASCII digits in w, the first in its lowest byte: neighbours are paired up
// three times, each step in one multiplication.  stackpoly reads values so too (program.cpp).
inline std::uint64_t eight_digits_value(std::uint64_t w) {
    w -= 0x3030303030303030;
    w = (w * 10 + (w >> 8)) & 0x00FF00FF00FF00FF;
    w = (w * 100 + (w >> 16)) & 0x0000FFFF0000FFFF;
    return (w * 10000 + (w >> 32)) & 0xFFFFFFFF;
}
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "digits are read as little-endian words");

// Bytes of a word or a line that a quote shows whole; a longer one is cut to SHOWN - 4.
constexpr std::size_t SHOWN = 24;

// Quotes a word, a line of input or an argument for a message, as both tools quote them,
// between two `mark`s: the mark and backslashes escaped by a backslash, bytes outside printable
// ASCII as \xHH, and one longer than SHOWN bytes cut to its first SHOWN - 4 and followed by its
// length ("..."... (1000 bytes)), unless `whole`.  `text` holds the first bytes, at least SHOWN
// or all `size` of them (all of them when `whole`).  No message then runs over several lines.
// A `mark` of '\0' quotes without marks, as a file name before ":LINE:" is written.  stackpoly
// quotes by the same rule (put_quoted in program.cpp).
std::string quote(const char *text, std::uint64_t size, char mark = '"', bool whole = false);

// What the first bytes of a text tell of its encoding: nothing, the UTF-8 byte-order mark that
// some editors write (to be skipped), the mark of UTF-16 (refused, by name), or that the bytes
// read so far could still be the start of a mark.
enum class Mark { NONE, UTF8, UTF16, MORE };
Mark first_mark(const char *bytes, std::size_t n);

// The reason given for a text that starts with the mark of UTF-16; `what` says what is read
// from it ("programs", "cases").
std::string utf16_reason(const char *bytes, const char *what);

} // namespace text

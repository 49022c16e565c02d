// Quoting for messages, and the byte-order marks.
#include "text.hpp"

#include <algorithm>
#include <cstring>

namespace text {

std::string quote(const char *text, std::uint64_t size, char mark, bool whole) {
    // With SHOWN at 24, a text of 24 bytes is shown in full, but one of 25 is cut to 20.
    std::size_t shown = size <= SHOWN || whole ? static_cast<std::size_t>(size) : SHOWN - 4;
    std::string q(mark != '\0', mark);
    for (std::size_t i = 0; i < shown; ++i) {
        // Unsigned, so that a byte of 0x80 or more stays positive and c >> 4 stays within the
        // sixteen digits.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == static_cast<unsigned char>(mark) || c == '\\') {
            q += '\\';
            q += static_cast<char>(c);
        } else if (c >= ' ' && c < 0x7f) {
            q += static_cast<char>(c);
        } else {
            q += "\\x";
            q += "0123456789abcdef"[c >> 4];
            q += "0123456789abcdef"[c & 15];
        }
    }
    if (mark != '\0') q += mark;
    // The length counts bytes of input, not the characters their escapes take.
    if (shown < size) q += "... (" + std::to_string(size) + " bytes)";
    return q;
}

// The byte-order marks, by what they tell.
struct MarkBytes {
    const char *bytes;
    std::size_t size;
    Mark mark;
};
constexpr MarkBytes MARKS[] = {
    {"\xEF\xBB\xBF", 3, Mark::UTF8}, {"\xFF\xFE", 2, Mark::UTF16}, {"\xFE\xFF", 2, Mark::UTF16}};

Mark first_mark(const char *bytes, std::size_t n) {
    // Only the bytes at hand are compared: a lone EF, or no byte at all, gives MORE, while FF then
    // 41 gives NONE.
    for (const MarkBytes &m : MARKS)
        if (std::memcmp(bytes, m.bytes, std::min(n, m.size)) == 0)
            return n < m.size ? Mark::MORE : m.mark;
    return Mark::NONE;
}

std::string utf16_reason(const char *bytes, const char *what) {
    // The first byte alone tells the two marks apart, so first_mark must already have given
    // Mark::UTF16.
    return std::string("the input is UTF-16 text (it starts with the bytes ") +
           (bytes[0] == '\xFF' ? "FF FE" : "FE FF") + "); " + what + " are read as ASCII or UTF-8";
}

} // namespace text

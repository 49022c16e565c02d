// The text stackvm writes.
#include "report.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace report {

namespace {

// The text of a command as it stands in a program: "DUP", "NUM 7", ...
std::string command_text(const machine::Instr &instr) {
    std::string text = machine::command(instr.op).name;
    if (machine::command(instr.op).operand) text += ' ' + std::to_string(instr.operand);
    return text;
}

// "1 thing" or "3 things".
std::string count_of(std::uint64_t n, const char *thing) {
    return std::to_string(n) + ' ' + thing + (n == 1 ? "" : "s");
}

// "<what> K<one>" for one thing, "<what>s K to M<many>" for several.
std::string range(const char *what, std::uint64_t first, std::uint64_t last, const char *one,
                  const char *many) {
    return std::string(what) + (first == last ? " " : "s ") + std::to_string(first) +
           (first == last ? one : " to " + std::to_string(last) + many);
}

// A Wide in decimal.
std::string wide_text(polynomial::Wide v) {
    if (v >= INT64_MIN && v <= INT64_MAX) return std::to_string(static_cast<std::int64_t>(v));
    const bool negative = v < 0;
    std::string digits;
    for (; v != 0; v /= 10) digits += static_cast<char>('0' + (negative ? -(v % 10) : v % 10));
    if (negative) digits += '-';
    return std::string(digits.rbegin(), digits.rend());
}

// "want W" for a miss, W the value wanted truncated toward zero, and the exact value in lowest
// terms after it when it is not whole.
std::string wanted(const Miss &miss) {
    std::string text = "want " + wide_text(miss.want / miss.over);
    const auto rest = static_cast<std::int64_t>(miss.want % miss.over);
    if (rest == 0) return text;
    std::int64_t common = miss.over;
    for (std::int64_t a = rest < 0 ? -rest : rest; a != 0;) {
        const std::int64_t b = common % a;
        common = a;
        a = b;
    }
    return text + " (the polynomial is " + wide_text(miss.want / common) + '/' +
           std::to_string(miss.over / common) + " there)";
}

// ---- Writing results fast ----
//
// A run at many x writes a result for each, so the results are written eight digits at a
// time: each group of eight is made in a 64-bit word, its digits split off by multiplications
// in all its parts at once, and stored at once.  A number then writes up to seven bytes past
// its end, which what follows it overwrites; results_size leaves room for them after the last.
// stackpoly writes its operands below 10^8 so too (put_digits in program.cpp).

// The eight decimal digits of v < 10^8, leading zeros included, as the bytes 0 to 9 with the
// first digit in the lowest byte: v is split into halves of four digits, each half into pairs
// and each pair into digits, every split done in all the parts at once by one multiplication
// (x * 10486 >> 20 is x / 100 for x < 10^4, and x * 103 >> 10 is x / 10 for x < 100).
std::uint64_t eight_digit_bytes(std::uint32_t v) {
    std::uint64_t x = v / 10000 | static_cast<std::uint64_t>(v % 10000) << 32;
    const std::uint64_t hundreds = (x * 10486 >> 20) & 0x0000007F0000007F;
    x = hundreds | (x - hundreds * 100) << 16;
    const std::uint64_t tens = (x * 103 >> 10) & 0x000F000F000F000F;
    return tens | (x - tens * 10) << 8;
}

constexpr std::uint64_t ZEROS = 0x3030303030303030; // eight '0'

// Writes v < 10^8 in full, as eight digits.
char *put_eight(char *o, std::uint32_t v) {
    const std::uint64_t digits = eight_digit_bytes(v) + ZEROS;
    std::memcpy(o, &digits, 8);
    return o + 8;
}

// Writes 0 < v < 10^8 without leading zeros: each leading zero is a zero low byte.
char *put_head(char *o, std::uint32_t v) {
    const std::uint64_t digits = eight_digit_bytes(v);
    const int zeros = __builtin_ctzll(digits) / 8;
    const std::uint64_t text = (digits + ZEROS) >> 8 * zeros;
    std::memcpy(o, &text, 8);
    return o + 8 - zeros;
}

// Writes v in decimal as std::to_chars does, and up to seven bytes past it.
char *put_result(char *o, std::int64_t v) {
    std::uint64_t mag = static_cast<std::uint64_t>(v);
    if (v < 0) {
        *o++ = '-';
        mag = 0 - mag;
    }
    if (mag < 10) {
        *o = static_cast<char>('0' + mag);
        return o + 1;
    }
    if (mag < 100000000) return put_head(o, static_cast<std::uint32_t>(mag));
    const std::uint64_t high = mag / 100000000;
    const auto low = static_cast<std::uint32_t>(mag % 100000000);
    if (high < 100) {
        // Most results past eight digits are values of 32 bits, of nine or ten: their one or
        // two first digits are written as they are, without a group of eight.
        const auto h = static_cast<unsigned>(high);
        if (h >= 10) *o++ = static_cast<char>('0' + h / 10);
        *o++ = static_cast<char>('0' + h % 10);
    } else if (high < 100000000) {
        o = put_head(o, static_cast<std::uint32_t>(high));
    } else {
        o = put_head(o, static_cast<std::uint32_t>(high / 100000000));
        o = put_eight(o, static_cast<std::uint32_t>(high % 100000000));
    }
    return put_eight(o, low);
}

} // namespace

// ---- Results ----

char *results(char *o, const machine::Outcome &outcome, const machine::Program *stats) {
    for (std::size_t i = 0; i < outcome.results.size(); ++i) {
        *o = ' ';
        o += i > 0;
        if (outcome.faults[i].line != 0)
            *o++ = '?';
        else
            o = put_result(o, outcome.results[i]);
    }
    if (stats) {
        *o++ = ' ';
        *o++ = '|';
        *o++ = ' ';
        o = std::to_chars(o, o + 20, stats->lines).ptr;
        *o++ = ' ';
        o = std::to_chars(o, o + 20, stats->max_depth).ptr;
    }
    *o++ = '\n';
    return o;
}

char *unknown_results(char *o, std::size_t n, bool stats) {
    for (std::size_t i = 0; i < n; ++i) {
        *o = ' ';
        o += i > 0;
        *o++ = '?';
    }
    if (stats) o = std::copy_n(" | ? ?", 6, o);
    *o++ = '\n';
    return o;
}

// ---- Traces ----

std::string trace_head(std::uint64_t count, std::int64_t x) {
    return "program " + std::to_string(count) + ", x = " + std::to_string(x) + "\n";
}

int trace_line_width(const machine::Program &program) {
    char digits[24];
    std::uint64_t last = program.first_line + program.lines - 1;
    int len = static_cast<int>(std::to_chars(digits, digits + sizeof digits, last).ptr - digits);
    return std::max(len, 7);
}

void trace_step(std::string &out, std::uint64_t line, int line_width, const machine::Instr &instr,
                const std::int64_t *stack, std::size_t depth) {
    // The widest command is "NUM 9223372036854775807".
    constexpr std::size_t COMMAND_WIDTH = 23;
    char field[24];
    std::size_t len = static_cast<std::size_t>(std::to_chars(field, field + 24, line).ptr - field);
    if (len < static_cast<std::size_t>(line_width))
        out.append(static_cast<std::size_t>(line_width) - len, ' ');
    out.append(field, len);
    out += "  ";
    std::string text = command_text(instr);
    out += text;
    if (text.size() < COMMAND_WIDTH) out.append(COMMAND_WIDTH - text.size(), ' ');
    for (std::size_t i = 0; i < depth; ++i) {
        out += ' ';
        out.append(field, std::to_chars(field, field + 24, stack[i]).ptr);
    }
    out += '\n';
}

namespace {

// `text` as a JSON string: quotes, backslashes and control bytes escaped, other bytes as they
// are.
void json_string(std::string &out, const std::string &text) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20 || b == 0x7f) {
            out += "\\u00";
            out += hex[b >> 4];
            out += hex[b & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// A JSON array of values as decimal strings, bottom to top.
void json_values(std::string &out, const std::int64_t *values, std::size_t n) {
    out += '[';
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) out += ',';
        out += '"' + std::to_string(values[i]) + '"';
    }
    out += ']';
}

// The fields that every line of a JSON trace starts with.
void json_head(std::string &out, std::uint64_t count, const std::int64_t *x, std::uint64_t line) {
    out += "{\"program\":" + std::to_string(count);
    if (x) out += ",\"x\":\"" + std::to_string(*x) + '"';
    out += ",\"line\":" + std::to_string(line);
}

} // namespace

void trace_json_step(std::string &out, std::uint64_t count, std::int64_t x, std::uint64_t line,
                     const machine::Instr &instr, const std::int64_t *before,
                     std::size_t before_depth, const std::int64_t *after, std::size_t depth) {
    const machine::Command &c = machine::command(instr.op);
    const std::size_t popped = c.needs;
    const std::size_t pushed = static_cast<std::size_t>(c.needs + c.adds);
    json_head(out, count, &x, line);
    out += ",\"command\":";
    json_string(out, command_text(instr));
    out += ",\"popped\":";
    json_values(out, before + before_depth - popped, popped);
    out += ",\"pushed\":";
    json_values(out, after + depth - pushed, pushed);
    out += ",\"stack\":";
    json_values(out, after, depth);
    out += "}\n";
}

std::string trace_json_fault(std::uint64_t count, const std::int64_t *x,
                             const machine::Fault &fault) {
    std::string out;
    json_head(out, count, x, fault.line);
    out += ",\"fault\":";
    json_string(out, fault.reason());
    out += "}\n";
    return out;
}

// ---- Faults ----

std::string fault(std::uint64_t count, const machine::Fault &fault, const std::string &where) {
    return "program " + std::to_string(count) + ", line " + std::to_string(fault.line) + ": " +
           where + fault.reason();
}

std::string at_x(std::int64_t x) {
    return "at x = " + std::to_string(x) + ": ";
}

std::string cases_hint(std::uint64_t count, const machine::Fault &fault, std::uint64_t first_line) {
    static const char unknown[] = "unknown command \"";
    const std::string &text = fault.text;
    if (count != 1 || fault.line != first_line || text.compare(0, sizeof unknown - 1, unknown) != 0)
        return "";
    // The line as the reason quotes it, up to its closing quote (a long line is cut to its
    // first bytes), with the white space that the quote escapes as \xHH made spaces again.
    std::string line;
    for (std::size_t i = sizeof unknown - 1; i < text.size() && text[i] != '"'; ++i) {
        if (text[i] != '\\') {
            line += text[i];
        } else if (text.compare(i + 1, 3, "x09") == 0 || text.compare(i + 1, 3, "x0d") == 0) {
            line += ' ';
            i += 3;
        } else {
            return "";
        }
    }
    // One word at least, and each an optional sign and digits.
    bool words = false;
    for (std::size_t at = 0; at < line.size();) {
        if (line[at] == ' ') {
            ++at;
            continue;
        }
        const std::size_t end = std::min(line.find(' ', at), line.size());
        const std::size_t digits = at + (line[at] == '-' || line[at] == '+');
        if (digits == end || line.find_first_not_of("0123456789", digits) < end) return "";
        words = true;
        at = end;
    }
    if (!words) return "";
    return " (is this a file of cases? stackvm reads programs on standard input)";
}

// ---- Checking ----

std::string wrong_program(std::uint64_t program, const std::vector<Miss> &missed) {
    std::string line = "program " + std::to_string(program) + ": ";
    // The lines of the faults and remainders met, each with the first x named there.
    std::vector<std::pair<const machine::Fault *, std::int64_t>> causes;
    const std::size_t named = std::min(missed.size(), NAMED_X);
    for (std::size_t i = 0; i < named; ++i) {
        const Miss &miss = missed[i];
        line += (i > 0 ? "; x = " : "x = ") + std::to_string(miss.x) + ": ";
        const machine::Fault *cause = miss.cause;
        if (miss.fault->line != 0) {
            line += "fault";
            cause = miss.fault;
        } else if (miss.want == miss.got && miss.over == 1) {
            line += "got " + std::to_string(miss.got) + " as wanted, but not by exact division";
        } else {
            line += "got " + std::to_string(miss.got) + ", " + wanted(miss);
        }
        if (cause && std::none_of(causes.begin(), causes.end(), [cause](const auto &named_cause) {
                return named_cause.first->line == cause->line;
            }))
            causes.push_back({cause, miss.x});
    }
    if (missed.size() > named) // "…" in UTF-8
        line += "; \xe2\x80\xa6 and " + std::to_string(missed.size() - named) + " more x";
    for (const auto &[cause, x] : causes)
        line += "; line " + std::to_string(cause->line) + ": " + at_x(x) + cause->reason();
    return line;
}

std::string end_missing(std::uint64_t program, std::uint64_t line) {
    return "program " + std::to_string(program) + ", line " + std::to_string(line) +
           ": END missing before this empty line";
}

std::string swapped(std::uint64_t first) {
    return "programs " + std::to_string(first) + " and " + std::to_string(first + 1) +
           " fit each other's cases";
}

std::string lone_cases(std::uint64_t first, std::uint64_t last) {
    return range("case", first, last, ": no program for it", ": no program for them");
}

std::string lone_programs(std::uint64_t first, std::uint64_t last) {
    return range("program", first, last, ": no case for it", ": no case for them");
}

std::string cases_left(std::uint64_t first, std::uint64_t last) {
    return range("case", first, last, ": no program left for it", ": no programs left for them");
}

std::string programs_left(std::uint64_t first, std::uint64_t last) {
    return range("program", first, last, ": no case left for it", ": no cases left for them");
}

std::string not_shown(std::uint64_t hidden) {
    return count_of(hidden, "more finding") + " not shown (--max-findings 0 shows all)";
}

namespace {

// Where the runs of lone cases or programs stand: after the program before the one run, at the
// end, or in how many places.
std::string where(const check::Runs &runs, bool left) {
    if (runs.count + left > 1) return " in " + std::to_string(runs.count + left) + " places";
    if (left) return " at the end";
    if (runs.after == 0) return " before program 1";
    return " after program " + std::to_string(runs.after);
}

} // namespace

std::string summary(const check::Tally &tally, const std::string &cases_name, int bits) {
    std::string line = std::to_string(tally.wrong) + " of " + count_of(tally.programs, "program") +
                       " wrong in place";
    if (tally.lone_cases == 0 && tally.lone_programs == 0) line += ", no slip";
    if (tally.swaps > 0) line += "; " + count_of(tally.swaps, "swapped pair");
    if (tally.lone_cases > 0)
        line += "; " + count_of(tally.lone_cases, "case") + " without a program" +
                where(tally.case_runs, tally.cases_left);
    if (tally.lone_programs > 0)
        line += "; " + count_of(tally.lone_programs, "program") + " without a case" +
                where(tally.program_runs, tally.programs_left);
    if (tally.wrong_at_x > 0)
        line += "; " + std::to_string(tally.wrong_at_x) +
                " wrong only at X, right at every point " +
                (tally.wrong_at_x == 1 ? "of its case" : "of their cases");
    if (tally.default_at_x > 0)
        line += ": " + std::to_string(tally.default_at_x) +
                " in stackpoly's default form, which promises only its points ('stackpoly --form "
                "horner' holds at every x where no step of it leaves the word, and 'stackpoly "
                "--form exact' wherever the value fits, from -275 to 285 in 64-bit words)";
    switch (tally.hint) {
    case check::Hint::NONE: break;
    case check::Hint::NOTHING_FITS:
        line += "; almost no program fits its case: they may come from another file of cases "
                "than " +
                cases_name + ", or all be wrong";
        break;
    case check::Hint::OVERFLOW:
        line += bits == 32 ? "; most wrong programs overflow a 32-bit word: they may need 64-bit "
                             "words (--bits 64)"
                           : "; almost no program fits its case, and most overflow even a 64-bit "
                             "word";
        break;
    }
    return line;
}

} // namespace report

// The text stackvm writes.
#include "report.hpp"

#include <algorithm>
#include <charconv>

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

} // namespace

// ---- Results ----

char *results(char *o, const machine::Outcome &outcome, const machine::Program *stats) {
    for (std::size_t i = 0; i < outcome.results.size(); ++i) {
        *o = ' ';
        o += i > 0;
        if (outcome.faults[i].line != 0)
            *o++ = '?';
        else
            o = std::to_chars(o, o + 20, outcome.results[i]).ptr;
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

// ---- Faults ----

std::string fault(std::uint64_t count, const machine::Fault &fault, const std::string &where) {
    return "program " + std::to_string(count) + ", line " + std::to_string(fault.line) + ": " +
           where + fault.reason;
}

std::string at_x(std::int64_t x) {
    return "at x = " + std::to_string(x) + ": ";
}

// ---- Checking ----

std::string faulted_at(std::uint64_t program, std::int64_t x, const std::string &reason) {
    return "program " + std::to_string(program) + ": x = " + std::to_string(x) + ": " + reason;
}

std::string wrong_at(std::uint64_t program, std::int64_t x, std::int64_t got, std::int64_t want) {
    return faulted_at(program, x, "got " + std::to_string(got) + ", want " + std::to_string(want));
}

std::string lone_case(std::uint64_t number) {
    return "case " + std::to_string(number) + ": no program for it";
}

std::string lone_program(std::uint64_t number) {
    return "program " + std::to_string(number) + ": no case for it";
}

std::string cases_left(std::uint64_t first, std::uint64_t last) {
    return range("case", first, last, ": no program left for it", ": no programs left for them");
}

std::string programs_left(std::uint64_t first, std::uint64_t last) {
    return range("program", first, last, ": no case left for it", ": no cases left for them");
}

std::string summary(const check::Tally &tally) {
    std::string line =
        std::to_string(tally.wrong) + " of " + count_of(tally.programs, "program") + " wrong";
    if (tally.lone_cases > 0)
        line += "; " + count_of(tally.lone_cases, "case") + " without a program";
    if (tally.lone_programs > 0)
        line += "; " + count_of(tally.lone_programs, "program") + " without a case";
    return line;
}

} // namespace report

// A tool's command-line options as one table.  getopt_long's table of long options, its string
// of letters, the options part of --help and the messages of the mistakes getopt_long finds all
// come from the rows, so that none of them can fall behind another.  stackvm and
// stackpoly-cases read their options so; "Adding an option" in docs/contributing.md names every
// place a new option touches.
#pragma once

#include "text.hpp"

#include <array>
#include <cstddef>
#include <cstring>
#include <getopt.h>
#include <string>

namespace option_table {

// One option: its value in the tool's enumeration of options, its long name, its letter ('\0':
// none), the value it takes as --help names it (null: none), what the messages about that value
// say it needs, and its help, in lines that --help indents under one another.
template <typename Opt>
struct Row {
    Opt opt;
    const char *name;
    char letter;
    const char *value;
    const char *needs;
    const char *help;
};

// True when the rows stand in the order of Opt, and each that takes a value says what it needs.
template <typename Opt, std::size_t N>
constexpr bool well_formed(const Row<Opt> (&rows)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].opt) != i ||
            (rows[i].value == nullptr) != (rows[i].needs == nullptr))
            return false;
    return true;
}

// What getopt_long returns for the option of row i: its letter, or 256 and i for one that has
// none, so that it is told apart from every letter.
template <typename Opt, std::size_t N>
constexpr int code(const Row<Opt> (&rows)[N], std::size_t i) {
    return rows[i].letter != '\0' ? rows[i].letter : 256 + static_cast<int>(i);
}

// getopt_long's table of long options, ended by a row of zeros.
template <typename Opt, std::size_t N>
constexpr std::array<option, N + 1> long_options(const Row<Opt> (&rows)[N]) {
    std::array<option, N + 1> options{};
    for (std::size_t i = 0; i < N; ++i)
        options[i] = {rows[i].name, rows[i].value ? required_argument : no_argument, nullptr,
                      code(rows, i)};
    return options;
}

// getopt_long's letters: '+' first when it is to stop at the first argument that is not an
// option, then ':' to tell a missing value from an unknown option, then each letter, with ':'
// after one that takes a value.
template <typename Opt, std::size_t N>
constexpr std::array<char, 2 * N + 3> letters(const Row<Opt> (&rows)[N], bool stop_at_argument) {
    std::array<char, 2 * N + 3> letters{};
    std::size_t n = 0;
    if (stop_at_argument) letters[n++] = '+';
    letters[n++] = ':';
    for (const Row<Opt> &row : rows) {
        if (row.letter == '\0') continue;
        letters[n++] = row.letter;
        if (row.value) letters[n++] = ':';
    }
    return letters;
}

// The row of what getopt_long returned for an option, or of optopt; null for none.
template <typename Opt, std::size_t N>
const Row<Opt> *row_of(const Row<Opt> (&rows)[N], int c) {
    for (std::size_t i = 0; i < N; ++i)
        if (code(rows, i) == c) return &rows[i];
    return nullptr;
}

// The lines of --help that list the options, each help starting at `column`; names that leave
// no two blanks before it stand on a line of their own.
template <typename Opt, std::size_t N>
std::string help(const Row<Opt> (&rows)[N], std::size_t column) {
    std::string text;
    for (const Row<Opt> &row : rows) {
        std::string names = "  ";
        if (row.letter != '\0') names += std::string("-") + row.letter + ", ";
        names += std::string("--") + row.name;
        if (row.value) names += std::string(" ") + row.value;
        text += names.size() + 2 <= column ? names + std::string(column - names.size(), ' ')
                                           : names + "\n" + std::string(column, ' ');
        for (const char *line = row.help; *line;) {
            const char *end = std::strchr(line, '\n');
            if (!end) end = line + std::strlen(line);
            if (line != row.help) text += std::string(column, ' ');
            text.append(line, end);
            text += '\n';
            line = *end ? end + 1 : end;
        }
    }
    return text;
}

// An argument in single quotes for a message, escaped and cut as words are quoted.
inline std::string quoted(const char *arg) {
    return text::quote(arg, std::strlen(arg), '\'');
}

// The message of a mistake for which getopt_long returned `c`, not an option's code, in the
// argument `given`: a value missing, an unknown option, or a value given to one that takes none.
template <typename Opt, std::size_t N>
std::string mistake(const Row<Opt> (&rows)[N], int c, const char *given) {
    const Row<Opt> *about = row_of(rows, optopt);
    if (c == ':')
        return std::string("option '--") + about->name + "' needs a value: " + about->needs;
    if (optopt == 0) return "unrecognized option " + quoted(given);
    if (given[1] == '-')
        return std::string("option '--") + about->name + "' doesn't allow an argument";
    const char letter[2] = {static_cast<char>(optopt), '\0'};
    return "invalid option -- " + quoted(letter);
}

} // namespace option_table

// stackpoly FILE...: each FILE read in turn to its own 0, "-" for standard input, as cat reads
// the files it is given; each with its own start (a byte-order mark, the hint for a file of
// programs) and its own name in messages; the run stops at the first FILE that cannot be read
// or breaks the format, after the programs of the cases before.
#include "support.hpp"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct FilesCase {
    const char *name;
    std::vector<std::string> files; // each "@k" is temporary file k of `texts`, "-" stdin
    std::vector<std::string> texts; // the temporary files' texts
    std::string in;                 // standard input
    std::vector<std::string> made;  // the inputs whose programs are written, in order
    std::string err;                // "@k" stands for the path of file k
    int exit_code;
};

void PrintTo(const FilesCase &row, std::ostream *os) {
    *os << row.name;
}

class Files : public testing::TestWithParam<FilesCase> {};

TEST_P(Files, ReadInTurnAsCatReadsThem) {
    const FilesCase &row = GetParam();
    std::deque<TempFile> temps;
    for (const std::string &text : row.texts) temps.emplace_back(text);
    auto named = [&temps](std::string text) {
        for (std::size_t k = 0; k < temps.size(); ++k)
            for (std::size_t at; (at = text.find("@" + std::to_string(k))) != std::string::npos;)
                text.replace(at, 2, temps[k].path);
        return text;
    };
    Invocation how;
    for (const std::string &file : row.files) how.args.push_back(named(file));
    RunResult r = run_tool(how, row.in);
    // The programs are those stackpoly writes for each input alone.
    std::string want;
    for (const std::string &input : row.made) want += run_stackpoly(input).out;
    EXPECT_EQ(r.out, want);
    EXPECT_EQ(r.err, named(row.err));
    EXPECT_EQ(r.exit_code, row.exit_code);
}

const std::string road = "2 1 5 3 -7\n0\n", one = "1 4 9\n0\n";
const std::string hint = " (is this a file of programs? cases are wanted here)\n";

INSTANTIATE_TEST_SUITE_P(
    Table, Files,
    testing::Values(
        FilesCase{"InTurnWithStandardInputBetween",
                  {"@0", "-", "@1"},
                  {road, one},
                  one + "junk",
                  {road, one, one},
                  "",
                  0},
        FilesCase{"EachToItsOwnZero",
                  {"@0", "@0"},
                  {road + "anything after the 0"},
                  "",
                  {road, road},
                  "",
                  0},
        FilesCase{"StopsAtAFileThatCannotBeOpened",
                  {"@0", "no-such.in", "@0"},
                  {road},
                  "",
                  {road},
                  "stackpoly: cannot open 'no-such.in': No such file or directory\n",
                  1},
        FilesCase{"NamesTheFileAndLine",
                  {"@0", "@1"},
                  {road, "1 0 5\n2 3\n"},
                  "",
                  {road, "1 0 5\n0\n"},
                  "stackpoly: @1:2: expected the value of point 1 of 2 (a signed 32-bit integer), "
                  "found the end of input\n",
                  1},
        FilesCase{"StandardInputNamed",
                  {"@0", "-"},
                  {road},
                  "1 0 x\n0\n",
                  {road},
                  "stackpoly: standard input:1: expected the value of point 1 of 1 (a signed "
                  "32-bit integer), found \"x\"\n",
                  1},
        // Each file has its own start: the hint for a file of programs, a byte-order mark.
        FilesCase{"EachFileItsOwnStart",
                  {"@0", "@1", "@2"},
                  {road, "\xEF\xBB\xBF" + one, "END\n"},
                  "",
                  {road, one},
                  "stackpoly: @2:1: expected a point count from 1 to 5, or 0 to end the input, "
                  "found \"END\"" +
                      hint,
                  1},
        // A name that looks like an option, after "--"; names quoted as stackvm quotes them.
        FilesCase{"AfterDoubleDash",
                  {"--", "--help"},
                  {},
                  "",
                  {},
                  "stackpoly: cannot open '--help': No such file or directory\n",
                  1},
        FilesCase{"NameWithANewline",
                  {"a\nb"},
                  {},
                  "",
                  {},
                  "stackpoly: cannot open 'a\\x0ab': No such file or directory\n",
                  1}),
    [](const auto &row) { return row.param.name; });

} // namespace

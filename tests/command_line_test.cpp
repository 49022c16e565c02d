// Both tools' command lines, and their standard streams at the edges: descriptors left
// non-blocking, and a regular file left after the terminating 0.
#include "support.hpp"

#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <tuple>

namespace {

// Checks how the tools answer on their command lines, and that their --help agrees with the
// documents that describe it. The table-driven tests hand each row to expect_answer, which puts
// the tool's name in place of "TOOL", runs the tool and compares exit code, both output streams
// and how far standard input was read. The remaining tests run a tool directly: one checks "--" on
// its own, the others cut option and command names out of --help, the README and the manual pages
// and compare them as sets in both directions. The tests share only constant strings and keep no
// state, so they can run in any order or alone.
struct ArgumentCase {
    const char *name;
    std::vector<std::string> args;
    int exit_code;
    std::string out; // the start of standard output ("TOOL" stands for the tool's name)
    std::string err; // the whole of standard error (likewise)
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ArgumentCase. Without it a failing row would be printed as the raw bytes of the struct instead
// of by its name.
void PrintTo(const ArgumentCase &row, std::ostream *os) {
    *os << row.name;
}

// Runs `tool` with the row's arguments and a regular file on standard input, and checks that it
// answers at once: nothing is read.
void expect_answer(const char *tool, const ArgumentCase &row) {
    // Takes its text by value, so the row, which is const and shared by the tools in BothTools,
    // keeps its "TOOL" for the next run.
    auto named = [tool](std::string text) {
        // Each search starts again from the front, which ends only because no tool name itself
        // contains "TOOL" in capitals.
        for (std::size_t at; (at = text.find("TOOL")) != std::string::npos;)
            text.replace(at, 4, tool);
        return text;
    };
    Invocation how;
    // The name is turned into a std::string so that == compares characters, not pointers. A name
    // other than the first two falls through to stackpoly-cases, so a new tool needs a branch of
    // its own here.
    how.path = std::string(tool) == "stackpoly" ? STACKPOLY_PATH
               : std::string(tool) == "stackvm" ? STACKVM_PATH
                                                : STACKPOLY_CASES_PATH;
    how.args = row.args;
    // A regular file has an offset that can be looked at after the run, which is what the last
    // check relies on.
    how.in = Stdin::File;
    // The input is not empty on purpose: with nothing to read, the offset would be 0 even for a
    // tool that did try to read.
    RunResult r = run_tool(how, "1 0 7\n0\n");
    EXPECT_EQ(r.exit_code, row.exit_code);
    // An empty row.out means that nothing may be printed, while any other value is only a prefix.
    // The two need separate branches, since an empty prefix would match whatever output there was.
    std::string out = named(row.out);
    if (out.empty()) {
        EXPECT_EQ(r.out, "");
    } else {
        // If the tool printed less than expected, substr just returns the shorter text and the
        // comparison fails without throwing.
        EXPECT_EQ(r.out.substr(0, out.size()), out);
    }
    // Standard error is compared whole, so a stray warning fails even the rows that exit with 0.
    EXPECT_EQ(r.err, named(row.err));
    // Holds for the refusals as well as for help and version: a bad command line has to be noticed
    // before the first read, even a buffered one.
    EXPECT_EQ(r.input_offset, 0);
}

// The conventions the tools keep, each row run against each with the same expectations: help
// and version answer at once, the first of them that comes; short forms; unknown options.
class BothTools : public testing::TestWithParam<std::tuple<const char *, ArgumentCase>> {};

// The tuple comes from Combine below: element 0 is the tool's name, element 1 the row.
TEST_P(BothTools, AnswerAlikeWithoutReadingInput) {
    expect_answer(std::get<0>(GetParam()), std::get<1>(GetParam()));
}

// usage is only the beginning of the help, but version runs to the newline, so nothing may follow
// the number on its line. TOOLS_VERSION has to be a string literal, as it is joined to its
// neighbours by the preprocessor's adjacent-literal rule.
const std::string usage = "Usage: TOOL ", version = "TOOL " TOOLS_VERSION "\n";
// Closes the messages about a wrong command line. The row CheckTwiceOneMissing goes without it,
// because there the arguments are well formed and it is a file that cannot be opened.
const std::string try_help = "Try 'TOOL --help'.\n";

// Combine crosses 3 tools with 14 rows, giving 42 tests, so a row added here must hold for every
// one of the tools. In LongOptionCut the argument is 2 dashes and 300 letters, hence the 302 bytes
// in the message, which count the whole argument and not the part shown.
INSTANTIATE_TEST_SUITE_P(
    Table, BothTools,
    testing::Combine(
        testing::Values("stackpoly", "stackvm", "stackpoly-cases"),
        testing::Values(
            ArgumentCase{"Help", {"--help"}, 0, usage, ""},
            ArgumentCase{"ShortHelp", {"-h"}, 0, usage, ""},
            ArgumentCase{"Version", {"--version"}, 0, version, ""},
            ArgumentCase{"ShortVersion", {"-V"}, 0, version, ""},
            ArgumentCase{"AbbreviatedVersion", {"--vers"}, 0, version, ""},
            ArgumentCase{"VersionBeforeHelp", {"--version", "--help"}, 0, version, ""},
            ArgumentCase{"HelpBeforeVersion", {"-h", "-V"}, 0, usage, ""},
            // Options come before arguments, wherever they stand.
            ArgumentCase{"HelpAfterAnArgument", {"file.txt", "--help"}, 0, usage, ""},
            ArgumentCase{"UnknownOption",
                         {"--fast"},
                         2,
                         "",
                         "TOOL: unrecognized option '--fast'\n" + try_help},
            ArgumentCase{
                "UnknownShortOption", {"-x"}, 2, "", "TOOL: invalid option -- 'x'\n" + try_help},
            // Arguments in messages are quoted as words are: one line, whatever they hold.
            ArgumentCase{"OptionWithANewline",
                         {"--fa\nst"},
                         2,
                         "",
                         "TOOL: unrecognized option '--fa\\x0ast'\n" + try_help},
            ArgumentCase{"ShortOptionAControlByte",
                         {"-\x1b"},
                         2,
                         "",
                         "TOOL: invalid option -- '\\x1b'\n" + try_help},
            ArgumentCase{"LongOptionCut",
                         {"--" + std::string(300, 'o')},
                         2,
                         "",
                         "TOOL: unrecognized option '--oooooooooooooooooo'... (302 bytes)\n" +
                             try_help},
            ArgumentCase{"HelpGivenAValue",
                         {"--help=all"},
                         2,
                         "",
                         "TOOL: option '--help' doesn't allow an argument\n" + try_help})),
    [](const auto &row) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique within the table. The hyphen is therefore dropped: "stackpoly-cases" with the row
        // Help becomes "stackpolycases_Help". The rows' own names have to keep to the same rule.
        std::string tool = std::get<0>(row.param);
        tool.erase(std::remove(tool.begin(), tool.end(), '-'), tool.end());
        return tool + "_" + std::get<1>(row.param).name;
    });

// One fixture for each tool, since their options differ and each needs its own table. The rows for
// these two spell the tool's name out in the message; "TOOL" reaches them only through try_help.
class StackpolyArguments : public testing::TestWithParam<ArgumentCase> {};
class StackvmArguments : public testing::TestWithParam<ArgumentCase> {};

TEST_P(StackpolyArguments, AnswerWithoutReadingInput) {
    expect_answer("stackpoly", GetParam());
}

TEST_P(StackvmArguments, AnswerWithoutReadingInput) {
    expect_answer("stackvm", GetParam());
}

// Values are matched exactly, so 'Horner' is refused where horner is a form.
// BitsWithoutTheExactForm gives a width that is valid in itself, 32, so that only the clash with
// the form can be the cause of the refusal.
INSTANTIATE_TEST_SUITE_P(
    Table, StackpolyArguments,
    testing::Values(
        ArgumentCase{"FormWithoutItsValue",
                     {"--form"},
                     2,
                     "",
                     "stackpoly: option '--form' needs a value: lagrange, horner or exact\n" +
                         try_help},
        ArgumentCase{"UnknownForm",
                     {"--form=Horner"},
                     2,
                     "",
                     "stackpoly: invalid value 'Horner' for --form (lagrange, horner or exact)\n" +
                         try_help},
        // The word matters to the exact form alone.
        ArgumentCase{"BitsWithoutTheExactForm",
                     {"--form", "horner", "--bits", "32"},
                     2,
                     "",
                     "stackpoly: option '--bits' goes with --form exact: the programs of the other "
                     "forms do not depend on the word\n" +
                         try_help},
        ArgumentCase{"BitsOfAnotherWidth",
                     {"--form", "exact", "--bits=16"},
                     2,
                     "",
                     "stackpoly: invalid word width '16' for --bits (32 or 64)\n" + try_help},
        ArgumentCase{"BitsWithoutItsValue",
                     {"--form", "exact", "--bits"},
                     2,
                     "",
                     "stackpoly: option '--bits' needs a value: 32 or 64\n" + try_help}),
    [](const auto &row) { return row.param.name; });

// Begins with the quote that closes the refused word, so a row writes "invalid X '", the word, and
// then this. LongXCut takes substr(1) instead, because there the quote is already closed ahead of
// the "..." and the byte count.
const std::string x_wanted = "' (a signed 64-bit decimal integer, or a range of them such as "
                             "0..10; programs are read from standard input: stackvm X... < FILE)\n";

// Many rows sit one step past a limit: 9223372036854775808 is 2^63, 2147483648 is 2^31, and
// 0..1048575 already holds 1048576 values, so the single 7 after it is one too many. RangeTooLong
// spans 2^64 values, a count that would wrap to 0 in 64 bits and look short. Its text has 20 + 2 +
// 19 = 41 bytes and is cut to the first 20, whereas the 22 bytes of '0..9223372036854775808' are
// shown whole.
INSTANTIATE_TEST_SUITE_P(
    Table, StackvmArguments,
    testing::Values(
        ArgumentCase{"WithoutX",
                     {},
                     2,
                     "",
                     "stackvm: no X given: the values of x to run each program at\n" + try_help},
        ArgumentCase{"FileName",
                     {"examples/road.in"},
                     2,
                     "",
                     "stackvm: invalid X 'examples/road.in" + x_wanted + try_help},
        ArgumentCase{
            "XWithANewline", {"1\n2"}, 2, "", "stackvm: invalid X '1\\x0a2" + x_wanted + try_help},
        ArgumentCase{"LongXCut",
                     {std::string(250, '9')},
                     2,
                     "",
                     "stackvm: invalid X '99999999999999999999'... (250 bytes)" +
                         x_wanted.substr(1) + try_help},
        ArgumentCase{"XBeyond64Bits",
                     {"9223372036854775808"},
                     2,
                     "",
                     "stackvm: invalid X '9223372036854775808" + x_wanted + try_help},
        ArgumentCase{"OptionAfterDoubleDash",
                     {"1", "--", "--bits"},
                     2,
                     "",
                     "stackvm: invalid X '--bits" + x_wanted + try_help},
        ArgumentCase{"OddWidth",
                     {"--bits", "16", "1"},
                     2,
                     "",
                     "stackvm: invalid word width '16' for --bits (32 or 64)\n" + try_help},
        ArgumentCase{"OddWidthJoined",
                     {"--bits=16", "1"},
                     2,
                     "",
                     "stackvm: invalid word width '16' for --bits (32 or 64)\n" + try_help},
        ArgumentCase{"WidthMissing",
                     {"1", "--bits"},
                     2,
                     "",
                     "stackvm: option '--bits' needs a value: 32 or 64\n" + try_help},
        ArgumentCase{"XBeyond32Bits",
                     {"--bits", "32", "2147483648"},
                     2,
                     "",
                     "stackvm: X 2147483648 does not fit in a 32-bit word (--bits 32)\n" +
                         try_help},
        ArgumentCase{"JsonWithoutTrace",
                     {"--json", "1"},
                     2,
                     "",
                     "stackvm: --json goes with --trace: it writes the trace as JSON Lines\n" +
                         try_help},
        ArgumentCase{"TraceAndStats",
                     {"--trace", "--stats", "1"},
                     2,
                     "",
                     "stackvm: --trace and --stats do not go together: the trace shows every "
                     "stack\n" +
                         try_help},
        // Under --check the exact values are computed for X up to a million: one past it is
        // named, the first of a range too.
        ArgumentCase{"CheckWithXBeyondItsRange",
                     {"--check", "cases.txt", "3", "1000001"},
                     2,
                     "",
                     "stackvm: X 1000001 is outside the range of --check, -1000000..1000000 (in "
                     "which the exact values of the polynomials are computed)\n" +
                         try_help},
        ArgumentCase{"CheckWithARangeBeyondItsRange",
                     {"--check", "cases.txt", "-1000002..0"},
                     2,
                     "",
                     "stackvm: X -1000002 is outside the range of --check, -1000000..1000000 (in "
                     "which the exact values of the polynomials are computed)\n" +
                         try_help},
        ArgumentCase{"CheckWithTrace",
                     {"--trace", "--check=cases.txt"},
                     2,
                     "",
                     "stackvm: --check does not go with --trace: it writes only what is wrong\n" +
                         try_help},
        // What stands where FILE was expected is named.
        ArgumentCase{"CheckFileEmpty",
                     {"--check="},
                     2,
                     "",
                     "stackvm: option '--check' needs the file of cases, found ''\n" + try_help},
        ArgumentCase{"CheckFileAnOption",
                     {"--check", "--bits", "32"},
                     2,
                     "",
                     "stackvm: option '--check' needs the file of cases, found the option "
                     "'--bits'\n" +
                         try_help},
        ArgumentCase{"CheckFileAnX",
                     {"--check", "-5"},
                     2,
                     "",
                     "stackvm: option '--check' needs the file of cases, found the X '-5'\n" +
                         try_help},
        ArgumentCase{"CheckFileADash",
                     {"--check", "-"},
                     2,
                     "",
                     "stackvm: option '--check' needs the file of cases, found '-': standard "
                     "input holds the programs\n" +
                         try_help},
        ArgumentCase{"CheckWithKeepGoing",
                     {"--check", "cases.txt", "-k"},
                     2,
                     "",
                     "stackvm: --check does not go with --keep-going: it always goes on\n" +
                         try_help},
        ArgumentCase{"RangeBackwards",
                     {"5..3"},
                     2,
                     "",
                     "stackvm: invalid range '5..3': its end is below its start\n" + try_help},
        ArgumentCase{"RangeBeyond64Bits",
                     {"0..9223372036854775808"},
                     2,
                     "",
                     "stackvm: invalid range '0..9223372036854775808' (from one signed 64-bit "
                     "decimal integer to another, such as 0..10 or -5..-1)\n" +
                         try_help},
        ArgumentCase{"RangeHalfGiven",
                     {"3.."},
                     2,
                     "",
                     "stackvm: invalid range '3..' (from one signed 64-bit decimal integer to "
                     "another, such as 0..10 or -5..-1)\n" +
                         try_help},
        ArgumentCase{"RangeTooLong",
                     {"1", "-9223372036854775808..9223372036854775807"},
                     2,
                     "",
                     "stackvm: range '-9223372036854775808'... (41 bytes) takes the X past "
                     "1048576, the most a run takes\n" +
                         try_help},
        // A single X past the most is refused as a range past it is.
        ArgumentCase{"SingleXPastTheMost",
                     {"0..1048575", "7"},
                     2,
                     "",
                     "stackvm: X '7' takes the X past 1048576, the most a run takes\n" + try_help},
        ArgumentCase{"RangeBeyond32Bits",
                     {"--bits=32", "2147483646..2147483648"},
                     2,
                     "",
                     "stackvm: X 2147483648 does not fit in a 32-bit word (--bits 32)\n" +
                         try_help},
        ArgumentCase{"ProgramZero",
                     {"--program", "0", "1"},
                     2,
                     "",
                     "stackvm: invalid program number '0' for --program (a whole number from "
                     "1)\n" +
                         try_help},
        ArgumentCase{"ProgramNotANumber",
                     {"-p", "+2", "1"},
                     2,
                     "",
                     "stackvm: invalid program number '+2' for --program (a whole number from "
                     "1)\n" +
                         try_help},
        ArgumentCase{"CheckWithProgram",
                     {"--check", "cases.txt", "-p", "2"},
                     2,
                     "",
                     "stackvm: --check does not go with --program: it pairs every program with "
                     "its case\n" +
                         try_help},
        // Every FILE is opened before a program is read.
        ArgumentCase{"CheckTwiceOneMissing",
                     {"--check=/dev/null", "--check=no-such-cases"},
                     2,
                     "",
                     "stackvm: cannot open the file of cases 'no-such-cases': No such file or "
                     "directory\n"},
        ArgumentCase{"CheckWithoutFile",
                     {"--check"},
                     2,
                     "",
                     "stackvm: option '--check' needs a value: the file of cases\n" + try_help},
        ArgumentCase{"MaxFindingsNotACount",
                     {"--check", "cases.txt", "--max-findings", "-1"},
                     2,
                     "",
                     "stackvm: invalid count '-1' for --max-findings (a count of findings, 0 for "
                     "all)\n" +
                         try_help},
        ArgumentCase{"MaxFindingsWithoutCheck",
                     {"--max-findings=5", "1"},
                     2,
                     "",
                     "stackvm: --max-findings goes with --check: it limits its report\n" +
                         try_help}),
    [](const auto &row) { return row.param.name; });

// "--" ends the options; after it stackpoly reads its input as usual.
TEST(StackpolyArguments, DoubleDashAloneRunsAsUsual) {
    // The path is left at its default here. A plain TEST may share the name StackpolyArguments
    // with the fixture because the parameterized tests are registered under
    // "Table/StackpolyArguments", a different suite.
    Invocation how;
    how.args = {"--"};
    RunResult r = run_tool(how, "1 0 7\n0\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // Compared with a run without "--" rather than with fixed text, so a change in what stackpoly
    // prints does not touch this test.
    EXPECT_EQ(r.out, run_stackpoly("1 0 7\n0\n").out);
}

// Each tool's --help lists its options (stackvm's and stackpoly-cases' from their tables of
// options): the tool's table of options in the README and the OPTIONS of its manual page name
// each of them, and no other.  Each difference is a failure of its own that names it.
TEST(Documents, HelpReadmeAndManualPageNameTheSameOptions) {
    // Every word of one or two dashes and a letter, not glued to a word before it.
    auto options = [](const std::string &text) {
        // The hyphen counts as part of a word, which keeps "--max-findings" in one piece and stops
        // "stackpoly-cases" from yielding an option "-cases".
        auto word = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
        };
        // A set, so an option that is mentioned twice in one place counts once, and the order in
        // which a document lists its options does not matter.
        std::set<std::string> found;
        for (std::size_t i = 0; i < text.size(); ++i) {
            // Only a dash at the start of the text or after a character outside a word can begin
            // an option. This also passes over the later dashes of a run such as "---".
            if (text[i] != '-' || (i > 0 && word(text[i - 1]))) continue;
            // name is where the letters should begin: 2 past i for "--bits", 1 past it for "-k".
            std::size_t name = text.compare(i, 2, "--") == 0 ? i + 2 : i + 1, end = name;
            // Asking for a letter leaves out negative numbers such as -5, a bare "--" and the
            // rules of dashes in tables.
            if (end >= text.size() || !std::isalpha(static_cast<unsigned char>(text[end])))
                continue;
            while (end < text.size() && word(text[end])) ++end;
            // Kept with its dashes, so "-k" and "--k" would be different options. The word stops
            // at "=", so "--form=exact" is recorded as "--form".
            found.insert(text.substr(i, end - i));
            // The loop's ++i then steps over the character at end. Nothing is lost by that: it is
            // not a word character, so it cannot be the dash of another option.
            i = end;
        }
        return found;
    };
    // The lines of `text` that `keep` picks, joined.
    auto lines_where = [](const std::string &text, auto keep) {
        // keep is given each line together with the one before it, which is empty for the first
        // line. The line before is the one in the text, whether or not it was kept, so a caller
        // can pick lines by what precedes them.
        std::istringstream in(text);
        std::string kept;
        for (std::string line, before; std::getline(in, line); before = line)
            if (keep(line, before)) kept += line + "\n";
        return kept;
    };
    const std::string readme = read_file(README_PATH);
    // The name does more than label failures: it also forms the heading looked for in the README
    // and the file name of the manual page.
    const std::pair<const char *, const char *> tools[] = {
        {"stackpoly", STACKPOLY_PATH},
        {"stackvm", STACKVM_PATH},
        {"stackpoly-cases", STACKPOLY_CASES_PATH}};
    for (const auto &[tool, path] : tools) {
        // In --help, the option words that start a line, before the two spaces of their help.
        std::string help = lines_where(
            run_tool({path, {"--help"}}, "").out, [](const std::string &line, const auto &) {
                // Refuses lines that start in the first column and lines that are blank, where
                // find_first_not_of gives npos. What passes is indented and starts with a dash, so
                // options merely mentioned inside a description are not counted.
                std::size_t at = line.find_first_not_of(' ');
                return at != 0 && at != std::string::npos && line[at] == '-';
            });
        std::string listed;
        std::istringstream help_lines(help);
        for (std::string line; std::getline(help_lines, line);) {
            // The filter above left only lines with a visible character, so at is valid here.
            std::size_t at = line.find_first_not_of(' ');
            // Cuts at the first double space: "  -h, --help  text" gives "-h, --help". With no
            // double space, npos - at is still larger than the line and substr takes the rest of
            // it.
            listed += line.substr(at, line.find("  ", at) - at) + "\n";
        }
        // In the README, the first cells of the table headed "| `TOOL` option | Effect |".
        std::string head = "| `" + std::string(tool) + "` option | Effect |\n";
        // The heading is matched to the letter, newline included, so rewording it in the README
        // means changing it here too.
        std::size_t table = readme.find(head);
        // Fatal, because the offset computed next would wrap round from npos to a small number and
        // the cells would be read from the top of the README.
        ASSERT_NE(table, std::string::npos) << "README.md has no table headed " << head;
        std::string cells;
        // The table ends at the first line that does not begin with "|". Only the text up to the
        // second "|" is taken, so options named in the Effect column do not count as listed.
        std::istringstream rows(readme.substr(table + head.size()));
        for (std::string row; std::getline(rows, row) && row.rfind("|", 0) == 0;)
            if (row.rfind("|---", 0) != 0) cells += row.substr(1, row.find('|', 1) - 1) + "\n";
        // In the manual page, the tags (the line after each .TP) of its OPTIONS.
        std::string page = read_file(MAN_DIR "/" + std::string(tool) + ".1");
        // The newlines on both sides make this match a whole line, not a mention of the heading in
        // running text.
        std::size_t section = page.find("\n.SH OPTIONS\n");
        ASSERT_NE(section, std::string::npos) << tool << ".1 has no OPTIONS";
        // Starts at the heading's own dot and runs through the newline before the next .SH. If
        // OPTIONS is the last section, the length comes from npos and substr stops at the end of
        // the page.
        page = page.substr(section + 1, page.find("\n.SH", section + 1) - section);
        // Manual pages write a dash as "\-", which has to become a plain "-" before options() can
        // see it. Each replacement shortens the page, so the loop ends.
        for (std::size_t at; (at = page.find("\\-")) != std::string::npos;)
            page.replace(at, 2, "-");
        // Only a line that is exactly ".TP" announces a tag. The dash of an option in the tag
        // needs a space or punctuation before it, since options() passes over one that follows a
        // letter directly.
        std::string tags = lines_where(
            page, [](const std::string &, const std::string &before) { return before == ".TP"; });

        const std::set<std::string> in_help = options(listed);
        // Without this, a change in the layout of --help could leave the set empty, and the search
        // for options the documents lack would pass with nothing to look for.
        ASSERT_FALSE(in_help.empty()) << tool << " --help lists no option";
        // Each set travels with the words that name its source, so the two loops below serve both
        // documents and a failure says which one is wrong.
        const std::pair<std::string, std::set<std::string>> documents[] = {
            {"README.md's table of " + std::string(tool) + "'s options", options(cells)},
            {"the OPTIONS of " + std::string(tool) + ".1", options(tags)}};
        for (const auto &[document, in_document] : documents) {
            // ADD_FAILURE does not stop the test, so one run reports every difference for all the
            // tools and not just the first.
            for (const std::string &option : in_help)
                if (!in_document.count(option))
                    ADD_FAILURE() << document << " lacks " << option << " of " << tool << " --help";
            // The opposite direction catches an option that was removed or renamed in the tool but
            // still stands in a document.
            for (const std::string &option : in_document)
                if (!in_help.count(option))
                    ADD_FAILURE() << document << " names " << option << ", which " << tool
                                  << " --help lacks";
        }
    }
}

// Every command of the machine's table is in stackvm's --help with its operand, in the list of
// commands of its manual page (a tag after .TP) and in the README's tables of commands, and
// none of them names a command the table lacks; each difference is a failure that names it.
// --help, which is made from the table, stays under 80 columns.
TEST(Documents, HelpManualPageAndReadmeNameEveryCommand) {
    std::string help = run_tool({STACKVM_PATH, {"--help"}}, "").out;
    std::string readme = read_file(README_PATH), page = read_file(MAN_DIR "/stackvm.1");
    // A page without this heading makes find return npos and erase throw std::out_of_range, so the
    // test fails here instead of reading option tags as commands.
    page.erase(page.find("\n.SH OPTIONS\n")); // the commands come before the options
    std::set<std::string> known;
    // The table is the authority: the words gathered below are looked up in this set, and later
    // the table itself is walked to find what the documents lack.
    for (const machine::Command &c : machine::commands) known.insert(c.name);
    // The words of capitals, two or more, that `text` holds, with where they were found.
    std::vector<std::pair<std::string, std::string>> named;
    // Appends to named through the reference capture, so the words of all three sources end up in
    // one list, each with its place.
    auto capitals = [&](const std::string &text, const std::string &where) {
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = at;
            while (end < text.size() && std::isupper(static_cast<unsigned char>(text[end]))) ++end;
            // The run must be at least two capitals with no letter or digit on either side. In
            // "Line" the run is a single L and is dropped; in "AB1" the digit after it rules the
            // run out.
            bool word =
                end - at >= 2 &&
                (at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]))) &&
                (end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end])));
            if (word) named.push_back({text.substr(at, end - at), where});
            // Goes past the run just read, or one character on when there was none. Without the +
            // 1 the loop would stand still on the first character that is not a capital.
            at = end > at ? end : at + 1;
        }
    };
    std::string tags, listed;
    std::istringstream page_lines(page);
    for (std::string line, before; std::getline(page_lines, line); before = line)
        if (before == ".TP") {
            // The spaces around each tag let has_word look at the character before and after a
            // match without testing for the ends of the text.
            tags += " " + line + " \n";
            // Drops the macro that opens the line, since the capitals of one such as ".BR" would
            // otherwise be taken for a command. On a line without a space, npos + 1 is 0 and the
            // whole line is read.
            capitals(line.substr(line.find(' ') + 1), "the commands of stackvm.1");
        }
    std::istringstream help_lines(help);
    for (std::string line; std::getline(help_lines, line);) {
        EXPECT_LT(line.size(), 80u) << line;
        // A command's line has exactly two spaces and then a capital; deeper indentation is left
        // out. Only the word up to the next space is checked, so capitals in an operand or a
        // description are not mistaken for commands.
        if (line.size() > 2 && line.compare(0, 2, "  ") == 0 &&
            std::isupper(static_cast<unsigned char>(line[2])))
            capitals(line.substr(2, line.find(' ', 2) - 2), "stackvm --help");
    }
    // In the README, the first cell of each row of a table headed "| Line ... | Meaning ...".
    std::istringstream readme_lines(readme);
    // True from a matching heading until the first line that does not begin with "|", so the
    // README's other tables, such as those of options, are passed over.
    bool in_table = false;
    for (std::string line; std::getline(readme_lines, line);) {
        // The heading is tested first, as it begins with "|" itself and would otherwise be treated
        // as a row or ignored.
        if (line.rfind("| Line ", 0) == 0 && line.find("| Meaning") != std::string::npos)
            in_table = true;
        else if (line.rfind("|", 0) != 0)
            in_table = false;
        else if (in_table && line.rfind("|---", 0) != 0)
            capitals(line.substr(1, line.find('|', 1) - 1), "README.md's tables of commands");
    }
    // From the documents to the table: a word found in several places is reported once for each,
    // with where it stands.
    for (const auto &[word, where] : named)
        if (!known.count(word))
            ADD_FAILURE() << where << ": " << word << " is no command of the machine's table";
    // Whether `text` holds `word` with no letter or digit on either side.
    auto has_word = [](const std::string &text, const std::string &word) {
        auto letter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; };
        // Starts at 1 so that text[at - 1] exists; the space that opens tags means no match is
        // missed at 0. A match glued to other letters does not end the search: for "AB" in " ABC
        // AB " the first is rejected and the second found.
        for (std::size_t at = 1; (at = text.find(word, at)) != std::string::npos; ++at)
            if (!letter(text[at - 1]) && !letter(text[at + word.size()])) return true;
        return false;
    };
    for (const machine::Command &c : machine::commands) {
        // operand is null for a command that takes none, and appending a null pointer to a string
        // is undefined, hence the test before it is added.
        std::string name = c.name;
        if (c.operand) name += std::string(" ") + c.operand;
        // The newline and spaces pin the name to its own line and column, and the two spaces after
        // it make a forgotten operand fail: "NAME  " is not "NAME OPERAND  ".
        if (help.find("\n  " + name + "  ") == std::string::npos)
            ADD_FAILURE() << "stackvm --help lacks the command " << name;
        // The manual page is held to the name alone, as its tags may put font macros or quotes
        // between a command and its operand.
        if (!has_word(tags, c.name))
            ADD_FAILURE() << "the commands of stackvm.1 lack the command " << name;
        // The closing backtick directly after the name means the operand has to be there and
        // spelled as in the table.
        if (readme.find("| `" + name + "`") == std::string::npos)
            ADD_FAILURE() << "README.md's tables of commands lack the command " << name;
    }
}

} // namespace

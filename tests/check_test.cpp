// stackvm --check: programs checked against the cases they were made from, by pairs, with one
// line for each point where a program is wrong, and exit statuses as comparison tools give.
#include "bad_cases.hpp"
#include "check.hpp"
#include "report.hpp"
#include "support.hpp"

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Replaces the first `from` in text by `to`.
std::string replace_first(std::string text, const std::string &from, const std::string &to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" to replace");
    return text.replace(at, from.size(), to);
}

struct CheckCase {
    const char *name;
    std::vector<std::string> args; // besides --check FILE
    std::string cases;             // the file's text
    // The programs on standard input, made from what stackpoly writes for `cases`.
    std::function<std::string(const std::string &)> programs;
    std::string out;
    std::string err; // "FILE" stands for the file's path
    int exit_code;
};

void PrintTo(const CheckCase &row, std::ostream *os) {
    *os << row.name;
}

class Checks : public testing::TestWithParam<CheckCase> {};

TEST_P(Checks, WriteWhatIsWrongAndExitAsCmpDoes) {
    const CheckCase &row = GetParam();
    TempFile file(row.cases);
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"--check", file.path});
    RunResult r = run_stackvm(args, row.programs(run_stackpoly(row.cases).out));
    std::string err = row.err, out = row.out;
    for (std::size_t at; (at = err.find("FILE")) != std::string::npos;)
        err.replace(at, 4, file.path);
    for (std::size_t at; (at = out.find("FILE")) != std::string::npos;)
        out.replace(at, 4, file.path);
    EXPECT_EQ(r.out, out);
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.exit_code, row.exit_code);
}

const std::string two_cases = "2\n1 5\n3 -7\n1 4 9\n0\n";
std::string as_written(const std::string &programs) {
    return programs;
}

// What stackpoly --form horner writes for `cases`: programs exact, truncated, at every x.
std::string horner(const std::string &cases) {
    Invocation how;
    how.args = {"--form", "horner"};
    return run_tool(how, cases).out;
}

// Cases whose programs of the form horner hold numbers too large for 32-bit words.
const std::string big_cases = "2 0 2000000000 5 -2000000000\n2 1 2000000001 6 -1999999999\n"
                              "2 2 1999999999 7 2000000000\n0\n";
// The same, then two cases whose programs fit.
const std::string big_and_small_cases =
    big_cases.substr(0, big_cases.size() - 2) + "1 0 5\n1 3 6\n0\n";

// The end of the count when no program fits its case, checked against the file FILE.
const std::string nothing_fits = "; almost no program fits its case: they may come from another "
                                 "file of cases than 'FILE', or all be wrong\n";

// The line that ends the count when n programs were right at their points and wrong at an X,
// `in_default` of them in stackpoly's default form.
std::string only_at_x(int n, int in_default) {
    return "; " + std::to_string(n) + " wrong only at X, right at every point of " +
           (n == 1 ? "its case" : "their cases") +
           (in_default == 0 ? ""
                            : ": " + std::to_string(in_default) +
                                  " in stackpoly's default form, which promises only its points "
                                  "('stackpoly --form horner' holds at every x where no step of "
                                  "it leaves the word, and 'stackpoly --form exact' wherever the "
                                  "value fits, from -275 to 285 in 64-bit words)") +
           "\n";
}

// Six cases of one point each, (k - 1, 10 + k) for case k, so that no program is right for
// another case: the programs of each, 121 lines with the empty line after END.
const std::string six_cases = "1 0 11\n1 1 12\n1 2 13\n1 3 14\n1 4 15\n1 5 16\n0\n";

// The programs of a stream, each with its END line and the empty line after it.
std::vector<std::string> programs_of(const std::string &stream) {
    std::vector<std::string> programs;
    for (std::size_t at = 0, end; (end = stream.find("END\n\n", at)) != std::string::npos;
         at = end + 5)
        programs.push_back(stream.substr(at, end + 5 - at));
    return programs;
}

// The stream with program k (from 1) changed by `edit`.
std::function<std::string(const std::string &)>
edit_program(std::size_t k, std::function<std::string(const std::string &)> edit) {
    return [k, edit](const std::string &stream) {
        std::string out;
        std::vector<std::string> programs = programs_of(stream);
        for (std::size_t i = 0; i < programs.size(); ++i)
            out += i + 1 == k ? edit(programs[i]) : programs[i];
        return out;
    };
}

// The stream with programs j and k (from 1) swapped.
std::function<std::string(const std::string &)> swapped(std::size_t j, std::size_t k) {
    return [j, k](const std::string &stream) {
        std::vector<std::string> programs = programs_of(stream);
        std::swap(programs[j - 1], programs[k - 1]);
        std::string out;
        for (const std::string &program : programs) out += program;
        return out;
    };
}

// The stream without the programs numbered in `ks` (from 1).
std::function<std::string(const std::string &)> without(std::vector<std::size_t> ks) {
    return [ks](const std::string &stream) {
        std::string out;
        std::vector<std::string> programs = programs_of(stream);
        for (std::size_t i = 0; i < programs.size(); ++i)
            if (std::find(ks.begin(), ks.end(), i + 1) == ks.end()) out += programs[i];
        return out;
    };
}

// Twenty cases of one point each, (k % 11, k) for case k.
std::string twenty_cases() {
    std::string text;
    for (int k = 1; k <= 20; ++k)
        text += "1 " + std::to_string(k % 11) + " " + std::to_string(k) + "\n";
    return text + "0\n";
}

// Cases of one point each, (k % 11, k + shift) for case k from 1 to n.
std::string numbered_cases(int n, int shift = 0) {
    std::string text;
    for (int k = 1; k <= n; ++k)
        text += "1 " + std::to_string(k % 11) + " " + std::to_string(k + shift) + "\n";
    return text + "0\n";
}

// The programs of numbered_cases(n), whatever the file they are checked against.
std::function<std::string(const std::string &)> programs_of_cases(int n) {
    return [n](const std::string &) { return run_stackpoly(numbered_cases(n)).out; };
}

// The lines of programs first..last of numbered_cases() checked against numbered_cases(n,
// 1000): each is wrong at its point.
std::string another_file_lines(int first, int last) {
    std::string lines;
    for (int k = first; k <= last; ++k)
        lines += "program " + std::to_string(k) + ": x = " + std::to_string(k % 11) + ": got " +
                 std::to_string(k) + ", want " + std::to_string(k + 1000) + "\n";
    return lines;
}

// The stream with each odd program made to give one more at every x.
std::string odd_ones_off(const std::string &stream) {
    std::string out;
    std::vector<std::string> programs = programs_of(stream);
    for (std::size_t i = 0; i < programs.size(); ++i)
        out += i % 2 == 0 ? replace_first(programs[i], "END\n", "NUM 1\nADD\nEND\n") : programs[i];
    return out;
}

// The line of program k of numbered_cases() when it gives one more at every x: its point and
// the four that completion adds, the smallest free x with y 0, in increasing x.
std::string one_more(int k) {
    const int x = k % 11;
    std::vector<int> xs = {x};
    for (int free = 0; xs.size() < 5; ++free)
        if (free != x) xs.push_back(free);
    std::sort(xs.begin(), xs.end());
    std::string line = "program " + std::to_string(k) + ": ";
    for (int at : xs)
        line += (at == xs[0] ? "x = " : "; x = ") + std::to_string(at) + ": got " +
                (at == x ? std::to_string(k + 1) + ", want " + std::to_string(k) : "1, want 0");
    return line + "\n";
}

// The stream with every program made to give one more at every x: a writer's bug.
std::string all_one_more(const std::string &stream) {
    std::string out;
    for (const std::string &program : programs_of(stream))
        out += replace_first(program, "END\n", "NUM 1\nADD\nEND\n");
    return out;
}

// The lines of programs first..last of numbered_cases() made one more.
std::string one_more_lines(int first, int last) {
    std::string lines;
    for (int k = first; k <= last; ++k) lines += one_more(k);
    return lines;
}

// The lines of the odd programs first..last of numbered_cases() made one more.
std::string odd_lines(int first, int last) {
    std::string lines;
    for (int k = first; k <= last; k += 2) lines += one_more(k);
    return lines;
}

// The programs of two_cases in the form horner, the second made one more at every x: its c0,
// 0, made D, 24.
std::string horner_one_more(const std::string &) {
    return edit_program(2, [](const std::string &p) {
        return replace_first(p, "NUM 0\nADD\nNUM 24\n", "NUM 24\nADD\nNUM 24\n");
    })(horner(two_cases));
}

// The program of the points (5, 2) and (7, 4) in the form horner, divided by 2D and doubled:
// right at its points, whose y are even, and wrong where the value truncated is odd.
std::string horner_halved(const std::string &) {
    return replace_first(horner("2 5 2 7 4 0"), "NUM 840\nDIV\n", "NUM 1680\nDIV\nNUM 2\nMUL\n");
}

// Cases whose y lie at the ends of the 32-bit range, then at the README's points and its road.
const std::string extreme_cases =
    "5 0 2147483647 3 -2147483648 5 2147483647 8 -2147483648 10 2147483647\n"
    "5 0 1 7 2 8 3 9 4 10 5\n2 1 5 3 -7\n0\n";

// A case of three points and its program, alike for a run of cases.
const std::string alike = "3 1 2 5 12987806 6 -693245364";

INSTANTIATE_TEST_SUITE_P(
    Table, Checks,
    testing::Values(
        CheckCase{"AllRight", {}, two_cases, as_written, "", "", 0},
        // The value of the point (4, 9) is the last NUM 9 of program 2.
        CheckCase{"WrongValue",
                  {},
                  two_cases,
                  [](const std::string &p) { return replace_first(p, "NUM 9\nMUL", "NUM 8\nMUL"); },
                  "program 2: x = 4: got 8, want 9\n"
                  "1 of 2 programs wrong in place, no slip\n",
                  "",
                  1},
        // Term 1 is the completion point (0, 0): its value 0 made 3 is wrong at x = 0 alone.
        CheckCase{"WrongAtACompletionPoint",
                  {},
                  "1 4 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 0\nMUL", "NUM 3\nMUL"); },
                  "program 1: x = 0: got 3, want 0\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"OverflowAtAPointIn32Bits",
                  {"--bits", "32"},
                  "1 0 7\n0\n",
                  [](const std::string &) { return "NUM 65536\nMUL\nNUM 65536\nMUL\nEND\n"; },
                  "program 1: x = 0: got 0, want 7; x = 1: fault; x = 2: fault; x = 3: fault; "
                  "x = 4: fault; line 4: at x = 1: 65536 MUL 65536 overflows a 32-bit word\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        // The one value whose program a 32-bit machine cannot run: its literal does not fit.
        CheckCase{"SmallestValueIn32Bits",
                  {"--bits", "32"},
                  "1 0 -2147483648\n1 0 2147483647\n0\n",
                  as_written,
                  "program 1, line 21: NUM operand \"2147483648\" does not fit in a 32-bit word\n"
                  "1 of 2 programs wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"TextFaultThenARightProgram",
                  {},
                  two_cases,
                  [](const std::string &p) { return replace_first(p, "SWP\n", "SWP\nnop\n"); },
                  "program 1, line 6: unknown command \"nop\"\n"
                  "1 of 2 programs wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"FewerProgramsThanCases",
                  {},
                  "1 0 1\n1 0 2\n1 0 3\n0\n",
                  [](const std::string &p) { return p.substr(0, p.find("END\n\n") + 5); },
                  "cases 2 to 3: no programs left for them\n"
                  "0 of 1 program wrong in place; 2 cases without a program at the end\n",
                  "",
                  1},
        // Program 2, from line 122, is cut after nine lines: it is paired with case 2, and case
        // 3 is left.
        CheckCase{"InputEndsInsideAProgram",
                  {},
                  "1 0 1\n1 0 2\n1 0 3\n0\n",
                  [](const std::string &p) { return p.substr(0, p.find("END\n\n") + 5 + 40); },
                  "program 2, line 130: the input ends inside the program, before END\n"
                  "case 3: no program left for it\n"
                  "1 of 2 programs wrong in place; 1 case without a program at the end\n",
                  "",
                  1},
        CheckCase{"MoreProgramsThanCases",
                  {},
                  two_cases,
                  [](const std::string &p) { return p + p; },
                  "programs 3 to 4: no cases left for them\n"
                  "0 of 4 programs wrong in place; 2 programs without a case at the end\n",
                  "",
                  1},
        // The END of program 2 is lost, its empty line kept: the program ends there, is named
        // so, and the programs after it are checked against their own cases.
        CheckCase{
            "LostEnd",
            {},
            six_cases,
            edit_program(2, [](const std::string &p) { return replace_first(p, "END\n", ""); }),
            "program 2, line 241: END missing before this empty line\n"
            "1 of 6 programs wrong in place, no slip\n",
            "",
            1},
        CheckCase{"LostProgram",
                  {},
                  six_cases,
                  without({3}),
                  "case 3: no program for it\n"
                  "0 of 5 programs wrong in place; 1 case without a program after program 2\n",
                  "",
                  1},
        // Program 5 again after program 2.
        CheckCase{"ExtraProgram",
                  {},
                  six_cases,
                  [](const std::string &p) {
                      std::vector<std::string> programs = programs_of(p);
                      programs.insert(programs.begin() + 2, programs[4]);
                      std::string out;
                      for (const std::string &program : programs) out += program;
                      return out;
                  },
                  "program 3: no case for it\n"
                  "0 of 7 programs wrong in place; 1 program without a case after program 2\n",
                  "",
                  1},
        // Case 3 is missing from the file the programs are checked against.
        CheckCase{"LostCase",
                  {},
                  "1 0 11\n1 1 12\n1 3 14\n1 4 15\n1 5 16\n0\n",
                  [](const std::string &) { return run_stackpoly(six_cases).out; },
                  "program 3: no case for it\n"
                  "0 of 6 programs wrong in place; 1 program without a case after program 2\n",
                  "",
                  1},
        // Two programs swapped are named in one line, count as two wrong programs, and nothing
        // after them is wrong.
        CheckCase{"SwappedPrograms",
                  {},
                  six_cases,
                  swapped(2, 3),
                  "programs 2 and 3 fit each other's cases\n"
                  "2 of 6 programs wrong in place, no slip; 1 swapped pair\n",
                  "",
                  1},
        // At the end too: not a case without a program and a program without a case.
        CheckCase{"LastTwoProgramsSwapped",
                  {},
                  six_cases,
                  swapped(5, 6),
                  "programs 5 and 6 fit each other's cases\n"
                  "2 of 6 programs wrong in place, no slip; 1 swapped pair\n",
                  "",
                  1},
        // Cases 3 to 5 are alike, so their programs are right for each other: the slip is
        // named where it costs least over all that was read, not where the streams first
        // pair up again.
        CheckCase{"LostProgramBeforeLikeCases",
                  {},
                  "1 0 9\n1 1 5\n1 2 0\n1 2 0\n1 2 0\n0\n",
                  without({2}),
                  "case 2: no program for it\n"
                  "0 of 4 programs wrong in place; 1 case without a program after program 1\n",
                  "",
                  1},
        // A run of lone cases is one line.
        CheckCase{"EightProgramsLost",
                  {},
                  twenty_cases(),
                  without({4, 5, 6, 7, 8, 9, 10, 11}),
                  "cases 4 to 11: no program for them\n"
                  "0 of 12 programs wrong in place; 8 cases without a program after program 3\n",
                  "",
                  1},
        // The cases stop at a fault: what follows it is not known, but a swap before it costs
        // less than two wrong programs whatever follows; then the fault is trouble.
        CheckCase{"SwappedProgramsBeforeABadCase",
                  {},
                  "1 0 11\n1 1 12\n1 2 13\nx\n0\n",
                  [](const std::string &) {
                      return swapped(2,
                                     3)(run_stackpoly("1 0 11\n1 1 12\n1 2 13\n1 3 14\n0\n").out);
                  },
                  "programs 2 and 3 fit each other's cases\n",
                  "stackvm: FILE:4: expected a point count from 1 to 5, or 0 to end the input, "
                  "found \"x\"\n",
                  2},
        // Past ten, slips are found through an index of the points read ahead: one line each,
        // and nothing after them wrong.
        CheckCase{"NineProgramsLost",
                  {},
                  numbered_cases(40),
                  without({11, 12, 13, 14, 15, 16, 17, 18, 19}),
                  "cases 11 to 19: no program for them\n"
                  "0 of 31 programs wrong in place; 9 cases without a program after program 10\n",
                  "",
                  1},
        CheckCase{"ThreeHundredProgramsLost",
                  {},
                  numbered_cases(330),
                  [](const std::string &p) {
                      std::vector<std::string> programs = programs_of(p);
                      programs.erase(programs.begin() + 10, programs.begin() + 310);
                      std::string out;
                      for (const std::string &program : programs) out += program;
                      return out;
                  },
                  "cases 11 to 310: no program for them\n"
                  "0 of 30 programs wrong in place; 300 cases without a program after program 10\n",
                  "",
                  1},
        // The file lacks cases 11 to 310.
        CheckCase{
            "ThreeHundredCasesLost",
            {},
            [] {
                std::string all = numbered_cases(330), kept;
                std::size_t at = 0;
                for (int k = 1; k <= 330; ++k) {
                    std::size_t end = all.find('\n', at) + 1;
                    if (k <= 10 || k > 310) kept += all.substr(at, end - at);
                    at = end;
                }
                return kept + "0\n";
            }(),
            programs_of_cases(330),
            "programs 11 to 310: no case for them\n"
            "0 of 330 programs wrong in place; 300 programs without a case after program 10\n",
            "",
            1},
        // Programs of one case file checked against another: each is wrong in place, up to the
        // limit, no slip is invented, and the count says what that may mean, naming the file.
        CheckCase{"WrongCaseFile",
                  {},
                  numbered_cases(30, 1000),
                  programs_of_cases(30),
                  another_file_lines(1, 20) +
                      "10 more findings not shown (--max-findings 0 shows all)\n"
                      "30 of 30 programs wrong in place, no slip" +
                      nothing_fits,
                  "",
                  1},
        CheckCase{"WrongCaseFileOfThree",
                  {},
                  numbered_cases(3, 1000),
                  programs_of_cases(3),
                  another_file_lines(1, 3) + "3 of 3 programs wrong in place, no slip" +
                      nothing_fits,
                  "",
                  1},
        // After 20 findings the rest are counted, not written.
        CheckCase{"LimitOfFindings",
                  {},
                  numbered_cases(44),
                  odd_ones_off,
                  odd_lines(1, 39) + "2 more findings not shown (--max-findings 0 shows all)\n"
                                     "22 of 44 programs wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"LimitGiven",
                  {"--max-findings", "3"},
                  numbered_cases(44),
                  odd_ones_off,
                  odd_lines(1, 5) + "19 more findings not shown (--max-findings 0 shows all)\n"
                                    "22 of 44 programs wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"NoLimit",
                  {"--max-findings=0"},
                  numbered_cases(44),
                  odd_ones_off,
                  odd_lines(1, 43) + "22 of 44 programs wrong in place, no slip\n",
                  "",
                  1},
        // A writer's bug, every program wrong and in step: each is wrong in place, written up
        // to the limit and all of them with none, and the count says that none fits.
        CheckCase{"EveryProgramWrongInStep",
                  {},
                  numbered_cases(30),
                  all_one_more,
                  one_more_lines(1, 20) +
                      "10 more findings not shown (--max-findings 0 shows all)\n"
                      "30 of 30 programs wrong in place, no slip" +
                      nothing_fits,
                  "",
                  1},
        CheckCase{"EveryProgramWrongInStepAllShown",
                  {"--max-findings", "0"},
                  numbered_cases(30),
                  all_one_more,
                  one_more_lines(1, 30) + "30 of 30 programs wrong in place, no slip" +
                      nothing_fits,
                  "",
                  1},
        // Programs whose numbers do not fit the word: the count says they need wider words.
        CheckCase{"ProgramsForWiderWords",
                  {"--bits", "32"},
                  big_cases,
                  [](const std::string &) { return horner(big_cases); },
                  "program 1, line 4: NUM operand \"6000000000\" does not fit in a 32-bit word\n"
                  "program 2, line 26: NUM operand \"74000000035\" does not fit in a 32-bit "
                  "word\n"
                  "program 3, line 48: NUM operand \"169999999916\" does not fit in a 32-bit "
                  "word\n"
                  "3 of 3 programs wrong in place, no slip; most wrong programs overflow a "
                  "32-bit word: they may need 64-bit words (--bits 64)\n",
                  "",
                  1},
        // Most wrong programs overflow a 32-bit word: the count says so, though the programs of
        // small cases fit theirs.
        CheckCase{"MostOverflowThoughSomeFit",
                  {"--bits", "32"},
                  big_and_small_cases,
                  [](const std::string &) { return horner(big_and_small_cases); },
                  "program 1, line 4: NUM operand \"6000000000\" does not fit in a 32-bit word\n"
                  "program 2, line 26: NUM operand \"74000000035\" does not fit in a 32-bit "
                  "word\n"
                  "program 3, line 48: NUM operand \"169999999916\" does not fit in a 32-bit "
                  "word\n"
                  "3 of 5 programs wrong in place, no slip; most wrong programs overflow a "
                  "32-bit word: they may need 64-bit words (--bits 64)\n",
                  "",
                  1},
        // The file of cases given as the programs too: the fault asks about it, as a run's
        // does.
        CheckCase{"CasesGivenAsThePrograms",
                  {},
                  two_cases,
                  [](const std::string &) { return two_cases; },
                  "program 1, line 1: unknown command \"2\" (is this a file of cases? stackvm "
                  "reads programs on standard input)\n"
                  "case 2: no program left for it\n"
                  "1 of 1 program wrong in place; 1 case without a program at the end\n",
                  "",
                  1},
        // A wrong program among alike cases is wrong in place, not a case lost before them and
        // a program added after: position comes first.
        CheckCase{"WrongProgramAmongAlikeCases",
                  {},
                  "2 0 5 1 7 2 0 5 1 7 2 0 5 1 7 2 0 5 1 7 2 0 5 1 7 2 0 5 1 8 2 0 5 1 7 2 0 5 1 7 "
                  "2 0 5 1 7 0\n",
                  [](const std::string &) {
                      std::string program = run_stackpoly("2 0 5 1 7 0\n").out, programs;
                      for (int i = 0; i < 9; ++i) programs += program;
                      return programs;
                  },
                  "program 6: x = 1: got 7, want 8\n"
                  "1 of 9 programs wrong in place, no slip\n",
                  "",
                  1},
        // Cases whose y are all 0, their x apart: the four programs lost first are named, and
        // no right program is called wrong.
        CheckCase{"AllZeroCasesLost",
                  {},
                  "4 10 0 4 0 6 0 1 0 3 5 0 3 0 8 0 3 0 0 1 0 9 0 4 1 0 4 0 6 0 10 0 1 10 0 1 3 0 "
                  "3 5 0 1 0 4 0 3 0 0 6 0 1 0 2 3 0 1 0 1 0 0 4 8 0 3 0 2 0 6 0 4 1 0 6 0 9 0 3 0 "
                  "0\n",
                  [](const std::string &) {
                      return run_stackpoly("1 10 0 1 3 0 3 5 0 1 0 4 0 3 0 0 6 0 1 0 2 3 0 1 0 1 "
                                           "0 0 4 8 0 3 0 2 0 6 0 4 1 0 6 0 9 0 3 0 0\n")
                          .out;
                  },
                  "cases 1 to 4: no program for them\n"
                  "0 of 8 programs wrong in place; 4 cases without a program before program 1\n",
                  "",
                  1},
        // A run of eight alike cases with four programs added after its first.
        CheckCase{"ProgramsAddedInsideAlikeCases",
                  {},
                  [] {
                      std::string text;
                      for (int i = 0; i < 8; ++i) text += alike + "\n";
                      return text + "2 0 5 1 -6\n1 4 77\n0\n";
                  }(),
                  [](const std::string &) {
                      std::string text = run_stackpoly(alike + " 0").out +
                                         run_stackpoly("1 1 1001 1 2 1002 1 3 1003 1 4 1004 0").out;
                      std::string rest;
                      for (int i = 0; i < 7; ++i) rest += alike + "\n";
                      return text + run_stackpoly(rest + "2 0 5 1 -6 1 4 77 0").out;
                  },
                  "programs 2 to 5: no case for them\n"
                  "0 of 14 programs wrong in place; 4 programs without a case after program 1\n",
                  "",
                  1},
        // A wrong program right before eight added programs, near the end: it is compared with
        // its own case, and the programs after the slip are right.
        CheckCase{"WrongProgramBeforeASlip",
                  {},
                  "1 0 11\n1 1 22\n1 2 33\n1 3 44\n0\n",
                  [](const std::string &) {
                      return replace_first(run_stackpoly("1 0 11\n1 1 22\n0\n").out, "NUM 22\n",
                                           "NUM 23\n") +
                             run_stackpoly("1 5 501 1 5 502 1 5 503 1 5 504 1 5 505 1 5 506 1 5 "
                                           "507 1 5 508 0")
                                 .out +
                             run_stackpoly("1 2 33\n1 3 44\n0\n").out;
                  },
                  "program 2: x = 1: got 23, want 22\n"
                  "programs 3 to 10: no case for them\n"
                  "1 of 12 programs wrong in place; 8 programs without a case after program 2\n",
                  "",
                  1},
        // A wrong program right after a slip costs as much as the program paired with the case
        // before it and the slip after: position goes first, the slip is met as late as it can be.
        CheckCase{"WrongProgramAfterASlip",
                  {},
                  "1 0 11\n1 1 22\n1 2 33\n1 3 44\n1 4 55\n0\n",
                  [](const std::string &) {
                      return run_stackpoly("1 0 11\n1 6 999\n0\n").out +
                             replace_first(run_stackpoly("1 1 22\n1 2 33 1 3 44 1 4 55\n0\n").out,
                                           "NUM 22\n", "NUM 23\n");
                  },
                  "program 2: x = 1: got 0, want 22; x = 4: got 0 as wanted, but not by exact "
                  "division; line 141: at x = 4: 24 DIV 360 leaves a remainder of 24\n"
                  "program 3: no case for it\n"
                  "1 of 6 programs wrong in place; 1 program without a case after program 2\n",
                  "",
                  1},
        // One lost line costs one line of report: a lost SWP makes one program wrong at three
        // points, in one line.
        CheckCase{"LostSwp",
                  {},
                  "2\n1 5\n3 -7\n0\n",
                  [](const std::string &p) { return replace_first(p, "\nSWP\n", "\n"); },
                  "program 1: x = 1: got 40, want 5; x = 2: got 25, want 0; x = 4: got -10, want "
                  "0\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"TwoSlipsFarApart",
                  {},
                  twenty_cases(),
                  without({4, 15}),
                  "case 4: no program for it\n"
                  "case 15: no program for it\n"
                  "0 of 18 programs wrong in place; 2 cases without a program in 2 places\n",
                  "",
                  1},
        // A denominator 4 made 5 truncates to the right value at every point: only the
        // remainder it leaves at x = 2 tells, which --check finds by default, on line 67.
        CheckCase{"OperandEditThatTruncationHides",
                  {},
                  "1 0 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 4\nDIV", "NUM 5\nDIV"); },
                  "program 1: x = 2: got 0 as wanted, but not by exact division; line 67: at x "
                  "= 2: 4 DIV 5 leaves a remainder of 4\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"OperandEditPassedWithoutExact",
                  {"--no-exact"},
                  "1 0 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 4\nDIV", "NUM 5\nDIV"); },
                  "",
                  "",
                  0},
        // A factor x - 4 made x - 3 gives a wrong value at x = 0, and the division that left a
        // remainder there is named as the likely cause, once, with the first x it met.
        CheckCase{"RemainderNamedAsTheCause",
                  {},
                  "1 0 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 4\nSUB", "NUM 3\nSUB"); },
                  "program 1: x = 0: got 0, want 9; x = 4: got 0 as wanted, but not by exact "
                  "division; line 20: at x = 0: 18 DIV 24 leaves a remainder of 18\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        // A program of the writer's own layout promises no exact division: it is held to its
        // values, unless --exact says otherwise.
        CheckCase{"OwnLayoutHeldToItsValues",
                  {},
                  "1 0 0\n0\n",
                  [](const std::string &) { return "NUM 5\nDIV\nEND\n"; },
                  "",
                  "",
                  0},
        CheckCase{"OwnLayoutHeldToExactDivision",
                  {"--no-exact", "--exact"},
                  "1 0 0\n0\n",
                  [](const std::string &) { return "NUM 5\nDIV\nEND\n"; },
                  "program 1: x = 1: got 0 as wanted, but not by exact division; x = 2: got 0 as "
                  "wanted, but not by exact division; x = 3: got 0 as wanted, but not by exact "
                  "division; x = 4: got 0 as wanted, but not by exact division; line 2: at x = 1: "
                  "1 DIV 5 leaves a remainder of 1\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        // The Horner form promises exact division at its points too.
        CheckCase{
            "HornerRemainderAtAPoint",
            {},
            "2 0 4 1 5\n0\n",
            [](const std::string
                   &) { return replace_first(horner("2 0 4 1 5\n0\n"), "NUM 96\n", "NUM 97\n"); },
            "program 1: x = 0: got 4 as wanted, but not by exact division; x = 1: got 5 as "
            "wanted, but not by exact division; x = 2: got 0 as wanted, but not by exact "
            "division; x = 3: got 0 as wanted, but not by exact division; x = 4: got 0 as "
            "wanted, but not by exact division; line 20: at x = 0: 97 DIV 24 leaves a "
            "remainder of 1\n"
            "1 of 1 program wrong in place, no slip\n",
            "",
            1},
        // The stream ends inside line 3 of program 2, which starts on line 123: "NU" is a cut
        // line, not an unknown command.
        CheckCase{"CutInsideALine",
                  {},
                  two_cases,
                  [](const std::string &p) { return p.substr(0, p.find("END\n\n") + 5 + 10); },
                  "program 2, line 125: the input ends inside the program, before END\n"
                  "1 of 2 programs wrong in place, no slip\n",
                  "",
                  1},
        CheckCase{"OneProgramMore",
                  {},
                  "1 0 1\n0\n",
                  [](const std::string &p) { return p + "END\n"; },
                  "program 2: no case left for it\n"
                  "0 of 2 programs wrong in place; 1 program without a case at the end\n",
                  "",
                  1},
        // The programs before a bad case are checked; the bad case is trouble.
        CheckCase{"ValueNotANumber",
                  {},
                  "1 0 7\n1 0 x\n0\n",
                  [](const std::string &) { return run_stackpoly("1 0 7\n1 0 8\n0\n").out; },
                  "",
                  "stackvm: FILE:2: expected the value of point 1 of 1 (a signed 32-bit "
                  "integer), found \"x\"\n",
                  2},
        CheckCase{"RepeatedX",
                  {},
                  "2 1 5\n1 3\n0\n",
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "stackvm: FILE:2: expected a new x for point 2 of 2 (the x of a case are "
                  "distinct), found \"1\", already the x of point 1\n",
                  2},
        CheckCase{"XAboveTen",
                  {},
                  "\n\n1 11 5\n0\n",
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "stackvm: FILE:3: expected the x of point 1 of 1 (a whole number from 0 to "
                  "10), found \"11\"\n",
                  2},
        CheckCase{"Utf16Cases",
                  {},
                  std::string("\xFF\xFE"
                              "1\0 \0"
                              "0\0",
                              8),
                  [](const std::string &) { return std::string("END\n"); },
                  "",
                  "stackvm: FILE:1: the input is UTF-16 text (it starts with the bytes FF FE); "
                  "cases are read as ASCII or UTF-8\n",
                  2},
        CheckCase{"CasesEndBeforeTheZero",
                  {},
                  "1 0 7\n",
                  [](const std::string &) { return run_stackpoly("1 0 7\n1 0 7\n0\n").out; },
                  "",
                  "stackvm: FILE:1: expected a point count from 1 to 5, or 0 to end the input, "
                  "found the end of input\n",
                  2},
        // With X, a program runs there too and must give its polynomial's value truncated
        // toward zero: the form horner does at every x, the 32-bit extremes of y included.
        CheckCase{"HornerRightAtEveryX",
                  {"0..10", "-40..50"},
                  extreme_cases,
                  [](const std::string &) { return horner(extreme_cases); },
                  "",
                  "",
                  0},
        // The default form divides term by term: right at its points, wrong between them,
        // where the exact value is named when it is not whole, and the count says why.
        CheckCase{"DefaultFormWrongBetweenItsPoints",
                  {"0..10"},
                  "5 0 1 7 2 8 3 9 4 10 5\n0\n",
                  as_written,
                  "program 1: x = 1: got 2, want 0 (the polynomial is -2/5 there); x = 2: got -4, "
                  "want -1; x = 6: got 2, want 1 (the polynomial is 36/35 there)\n"
                  "1 of 1 program wrong in place, no slip" +
                      only_at_x(1, 1),
                  "",
                  1},
        CheckCase{"HalvedHornerWrongAtAnX",
                  {"0..10"},
                  "2 5 2 7 4\n0\n",
                  horner_halved,
                  "program 1: x = 6: got 2, want 3 (the polynomial is 22/7 there); x = 10: got 0, "
                  "want -1 (the polynomial is -12/7 there)\n"
                  "1 of 1 program wrong in place, no slip" +
                      only_at_x(1, 0),
                  "",
                  1},
        // An X that is a point of the case is that point, checked once; the X beside the
        // points come after them, each once, and past five x the line counts the rest.  The
        // program, wrong at its points, is run again at its case's X.
        CheckCase{"XAtAPointCheckedOnce",
                  {"4", "4", "0..5"},
                  two_cases,
                  horner_one_more,
                  "program 2: x = 0: got 1, want 0; x = 1: got 1, want 0; x = 2: got 1, want 0; "
                  "x = 3: got 1, want 0; x = 4: got 10, want 9; \u2026 and 1 more x\n"
                  "1 of 2 programs wrong in place, no slip\n",
                  "",
                  1},
        // D·P overflows a 64-bit word at x = 100000, where P, x choose 4, fits: a finding, on
        // the input line of the program run again after a wrong one before it.
        CheckCase{"FaultAtAnXWhereTheValueFits",
                  {"100000"},
                  "1 0 7\n1 4 1\n0\n",
                  [](const std::string &) { return horner("1 0 8 1 4 1 0"); },
                  "program 1: x = 0: got 8, want 7\n"
                  "program 2: x = 100000: fault; line 38: at x = 100000: 100000 MUL "
                  "999940001099994 overflows a 64-bit word\n"
                  "2 of 2 programs wrong in place, no slip" +
                      only_at_x(1, 0),
                  "",
                  1},
        // With many X a program read ahead is kept as its text, shorter than its results
        // there, and run again: the same finding, on the same line; the wrong program before
        // it names five x and counts the rest.
        CheckCase{"FaultAtAnXWhereTheValueFitsAmongMany",
                  {"-40..-11", "100000"},
                  "1 0 7\n1 4 1\n0\n",
                  [](const std::string &) { return horner("1 0 8 1 4 1 0"); },
                  "program 1: x = 0: got 8, want 7; x = -40: got 1086008, want 950257; x = -39: "
                  "got 987280, want 863870; x = -38: got 895440, want 783510; x = -37: got "
                  "810160, want 708890; \u2026 and 26 more x\n"
                  "program 2: x = 100000: fault; line 38: at x = 100000: 100000 MUL "
                  "999940001099994 overflows a 64-bit word\n"
                  "2 of 2 programs wrong in place, no slip" +
                      only_at_x(1, 0),
                  "",
                  1},
        // With X, divisions at the points are still exact: the remainder that truncation
        // hides is found at x = 2, while at the X beside the points they may truncate.
        CheckCase{"RemainderAtAPointWithX",
                  {"0..10"},
                  "1 0 9\n0\n",
                  [](const std::string &p) { return replace_first(p, "NUM 4\nDIV", "NUM 5\nDIV"); },
                  "program 1: x = 2: got 0 as wanted, but not by exact division; line 67: at x "
                  "= 2: 4 DIV 5 leaves a remainder of 4\n"
                  "1 of 1 program wrong in place, no slip\n",
                  "",
                  1},
        // Past x = 5 the value leaves a 32-bit word, and the program faults there as it must.
        CheckCase{"FaultWhereTheValueDoesNotFit",
                  {"--bits", "32", "0..10"},
                  "1 0 2000000000\n0\n",
                  as_written,
                  "",
                  "",
                  0}),
    [](const auto &row) { return row.param.name; });

class CheckRejected : public testing::TestWithParam<BadInput> {};

// --check reads its cases under stackpoly's rules and in stackpoly's words: each bad input is
// trouble, with the line and the words stackpoly gives, after the programs of the cases before
// it, which are right.
TEST_P(CheckRejected, AsTheProgramRejectsThem) {
    const BadInput &row = GetParam();
    TempFile file(row.input);
    RunResult r = run_stackvm({"--check", file.path}, run_stackpoly(row.kept + "0\n").out);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "stackvm: " + file.path + ":" + std::to_string(row.line) + ": " + row.what + "\n");
    EXPECT_EQ(r.exit_code, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, CheckRejected, testing::ValuesIn(bad_inputs()),
                         [](const auto &row) { return row.param.name; });

// A FILE that opens but cannot be read, such as a folder, is trouble, named as one that does not
// open is.
TEST(Check, UnreadableFileIsTrouble) {
    RunResult r = run_stackvm({"--check", "/"}, "END\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "stackvm: cannot read the file of cases '/': Is a directory\n");
    EXPECT_EQ(r.exit_code, 2);
}

TEST(Check, MissingFileIsTrouble) {
    RunResult r = run_stackvm({"--check", "/nonexistent/cases"}, "END\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "stackvm: cannot open the file of cases '/nonexistent/cases': No such file or "
                     "directory\n");
    EXPECT_EQ(r.exit_code, 2);
}

// With standard input closed, the file of cases does not take its descriptor: reading the
// programs fails, which is trouble.
TEST(Check, ClosedStandardInputIsTrouble) {
    TempFile file(std::string(70000, ' ') + "1 0 7\n0\n");
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = {"--check", file.path};
    how.in = Stdin::Closed;
    RunResult r = run_tool(how, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "stackvm: read error: Bad file descriptor\n");
    EXPECT_EQ(r.exit_code, 2);
}

// The cases may come through a pipe, such as the shell's <(...), and are read as a stream.
TEST(Check, CasesThroughAPipe) {
    const std::string cases = "2 1 5 3 -7\n1 4 9\n0\n";
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], cases.data(), cases.size()), static_cast<ssize_t>(cases.size()));
    close(fds[1]);
    RunResult r = run_stackvm({"--check", "/dev/fd/" + std::to_string(fds[0])},
                              replace_first(run_stackpoly(cases).out, "NUM 5\nMUL", "NUM 6\nMUL"));
    close(fds[0]);
    EXPECT_EQ(r.out, "program 1: x = 1: got 6, want 5\n1 of 2 programs wrong in place, no slip\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
}

// At every x of 0..10 and beyond, a program of the form horner gives its polynomial's value
// truncated toward zero, and one of the default form is right at every point of its case: a
// wrong one is wrong only at the X, and the count says so.
TEST(Check, EachFormKeepsWhatItPromises) {
    std::mt19937_64 rng(5);
    std::vector<Points> cases;
    for (int i = 0; i < 300; ++i) cases.push_back(random_case(rng));
    const std::string input = format_input(cases);
    TempFile file(input);
    RunResult r = run_stackvm({"--check", file.path, "-40..50"}, horner(input));
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 0);

    r = run_stackvm({"--check", file.path, "0..10", "--max-findings", "0"},
                    run_stackpoly(input).out);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_code, 1);
    const int wrong = static_cast<int>(std::count(r.out.begin(), r.out.end(), '\n')) - 1;
    EXPECT_GT(wrong, 100);
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1),
              std::to_string(wrong) + " of 300 programs wrong in place, no slip" +
                  only_at_x(wrong, wrong));
}

// Random slips far apart in a stream of sixty programs, up to its last: each costs a few lines
// of report, the programs after it are checked against their own cases again, and the count is
// exact.  In every third stream, ten cases in the middle are alike (all their points are 0), as
// generated data often has them, so that their programs are right for each other.
TEST(Check, EachSlipCostsAFewLines) {
    for (int seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
        std::vector<Points> cases;
        for (int i = 0; i < 60; ++i)
            cases.push_back(seed % 3 == 0 && i >= 20 && i < 25 ? Points{{2, 0}} : random_case(rng));
        std::vector<std::string> programs = programs_of(run_stackpoly(format_input(cases)).out);
        ASSERT_EQ(programs.size(), cases.size());
        // Up to three edits, at least ten programs apart, made from the last one back so that
        // each place still counts programs as written.
        std::vector<std::size_t> places;
        for (std::size_t at = std::uniform_int_distribution<std::size_t>(0, 9)(rng); at < 60;
             at += std::uniform_int_distribution<std::size_t>(10, 25)(rng))
            places.push_back(at);
        check::Tally want;
        std::size_t most_lines = 1; // the count
        for (auto at = places.rbegin(); at != places.rend(); ++at) {
            switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: // a program lost
                programs.erase(programs.begin() + static_cast<long>(*at));
                ++want.lone_cases, most_lines += 1;
                break;
            case 1: // a program written twice
                programs.insert(programs.begin() + static_cast<long>(*at), programs[*at]);
                ++want.lone_programs, most_lines += 1;
                break;
            case 2: // a case lost
                cases.erase(cases.begin() + static_cast<long>(*at));
                ++want.lone_programs, most_lines += 1;
                break;
            case 3: { // two programs swapped, the last two for the last place
                std::size_t first = std::min<std::size_t>(*at, programs.size() - 2);
                if (programs[first] == programs[first + 1]) break; // alike: nothing changes
                std::swap(programs[first], programs[first + 1]);
                want.wrong += 2, most_lines += 10;
                break;
            }
            default: // an END lost, its empty line kept
                programs[*at] = replace_first(programs[*at], "END\n", "");
                ++want.wrong, most_lines += 1;
            }
        }
        want.programs = programs.size();
        std::string stream;
        for (const std::string &program : programs) stream += program;
        TempFile file(format_input(cases));
        RunResult r = run_stackvm({"--check", file.path}, stream);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.exit_code, 1);
        std::size_t lines = static_cast<std::size_t>(std::count(r.out.begin(), r.out.end(), '\n'));
        EXPECT_LE(lines, most_lines) << r.out;
        // The summary counts what was done, each kind of lone ones where it stands.
        std::size_t last = r.out.rfind('\n', r.out.size() - 2);
        const std::string summary = r.out.substr(last == std::string::npos ? 0 : last + 1);
        auto counted = [](std::uint64_t n, const char *what) {
            return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
        };
        EXPECT_EQ(summary.rfind(std::to_string(want.wrong) + " of " +
                                    counted(want.programs, "program") + " wrong in place",
                                0),
                  0u)
            << summary;
        EXPECT_EQ(want.lone_cases == 0, summary.find(" without a program") == std::string::npos)
            << summary;
        EXPECT_EQ(want.lone_programs == 0, summary.find(" without a case") == std::string::npos)
            << summary;
        if (want.lone_cases > 0) {
            EXPECT_NE(summary.find(counted(want.lone_cases, "case") + " without a program"),
                      std::string::npos)
                << summary;
        }
        if (want.lone_programs > 0) {
            EXPECT_NE(summary.find(counted(want.lone_programs, "program") + " without a case"),
                      std::string::npos)
                << summary;
        }
    }
}

} // namespace

// A run of cases or programs lost is named at its place in either form, whatever is left to
// read when the realignment begins: exactly 30 cases (the old look-ahead's fill), or a slip of
// 1,000 in the Horner form, whose programs fit alike cases less often than the default form's.
TEST(Check, SlipsNamedAtTheirPlaceInEitherForm) {
    struct Loss {
        const char *what;
        bool horner;
        int cases, first, count; // of `cases`, `count` from `first` (numbered from 1) are lost
        bool programs_lost;      // the programs lost, not the cases
    };
    const Loss losses[] = {
        {"cases 12 to 22 of 41", false, 41, 12, 11, false},
        {"programs 1001 to 2000 of 3000, horner", true, 3000, 1001, 1000, true},
        {"cases 1001 to 2000 of 3000, horner", true, 3000, 1001, 1000, false},
        {"programs 500 to 999 of 3000", false, 3000, 500, 500, true},
    };
    for (const Loss &loss : losses) {
        SCOPED_TRACE(loss.what);
        std::mt19937_64 rng(static_cast<std::uint64_t>(loss.cases + loss.first));
        std::vector<Points> cases;
        for (int i = 0; i < loss.cases; ++i) cases.push_back(random_case(rng));
        const std::string all = format_input(cases);
        std::vector<std::string> programs =
            programs_of(loss.horner ? horner(all) : run_stackpoly(all).out);
        ASSERT_EQ(programs.size(), cases.size());
        const auto from = static_cast<std::ptrdiff_t>(loss.first - 1);
        if (loss.programs_lost)
            programs.erase(programs.begin() + from, programs.begin() + from + loss.count);
        else
            cases.erase(cases.begin() + from, cases.begin() + from + loss.count);
        std::string stream;
        for (const std::string &program : programs) stream += program;
        TempFile file(format_input(cases));
        RunResult r = run_stackvm({"--check", file.path}, stream);
        const std::string range =
            std::to_string(loss.first) + " to " + std::to_string(loss.first + loss.count - 1);
        const int left = loss.cases - loss.count;
        EXPECT_EQ(r.out,
                  loss.programs_lost
                      ? "cases " + range + ": no program for them\n0 of " + std::to_string(left) +
                            " programs wrong in place; " + std::to_string(loss.count) +
                            " cases without a program after program " +
                            std::to_string(loss.first - 1) + "\n"
                      : "programs " + range + ": no case for them\n0 of " +
                            std::to_string(loss.cases) + " programs wrong in place; " +
                            std::to_string(loss.count) + " programs without a case after program " +
                            std::to_string(loss.first - 1) + "\n");
    }
}

// Several FILEs are one stream of cases, each ended by its own 0: a slip across their boundary
// is named as in one file, a case at fault names its own file and line, and the hint names
// them all.
TEST(Check, SeveralFilesReadAsOneStream) {
    const std::string first = "1 0 11\n1 1 12\n1 2 13\n0\n", second = "1 3 14\n1 4 15\n1 5 16\n0\n";
    TempFile a(first), b(second), bad("1 3 14\n1 4 x\n0\n");
    const std::string programs = run_stackpoly(six_cases).out;
    RunResult r = run_stackvm({"--check", a.path, "--check", b.path}, programs);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.exit_code, 0);
    std::vector<std::string> each = programs_of(programs);
    std::string lost;
    for (std::size_t k = 0; k < each.size(); ++k)
        if (k != 3) lost += each[k];
    r = run_stackvm({"--check", a.path, "--check", b.path}, lost);
    EXPECT_EQ(r.out, "case 4: no program for it\n0 of 5 programs wrong in place; 1 case without a "
                     "program after program 3\n");
    r = run_stackvm({"--check", a.path, "--check", bad.path}, programs);
    EXPECT_EQ(r.err, "stackvm: " + bad.path +
                         ":2: expected the value of point 1 of 1 (a signed 32-bit integer), found "
                         "\"x\"\n");
    EXPECT_EQ(r.exit_code, 2);
    r = run_stackvm({"--check", b.path, "--check", a.path}, programs);
    EXPECT_NE(r.out.find("another file of cases than '" + b.path + "' and '" + a.path + "'"),
              std::string::npos)
        << r.out;
}

// Programs of another file are named as such even where right programs of cases whose y are
// all 0 stand among them: those fit many cases by chance and are left out of the hint's test.
// The last of --exact and --no-exact holds under --check too.
TEST(Check, HintLeavesOutAllZeroCasesAndTheLastExactOptionHolds) {
    std::string ours, theirs;
    for (int k = 1; k <= 30; ++k) {
        const std::string zero = k % 6 == 0 ? "1 " + std::to_string(k % 11) + " 0\n" : "";
        ours += zero + "1 " + std::to_string(k % 11) + " " + std::to_string(k) + "\n";
        theirs += zero + "1 " + std::to_string(k % 11) + " " + std::to_string(k + 1000) + "\n";
    }
    TempFile file(theirs + "0\n");
    RunResult r = run_stackvm({"--check", file.path}, run_stackpoly(ours + "0\n").out);
    EXPECT_NE(r.out.find("almost no program fits its case: they may come from another file"),
              std::string::npos)
        << r.out;
    // A program of the writer's own that divides with a remainder at its points.
    TempFile zeros("1 0 0\n0\n");
    EXPECT_EQ(run_stackvm({"--exact", "--no-exact", "--check", zeros.path}, "NUM 5\nDIV\nEND\n")
                  .exit_code,
              0);
    EXPECT_EQ(run_stackvm({"--no-exact", "--exact", "--check", zeros.path}, "NUM 5\nDIV\nEND\n")
                  .exit_code,
              1);
}

// An X given twice, beside the points, is checked once: a finding names it once, and the
// program counts once.
TEST(Check, AnXGivenTwiceIsCheckedOnce) {
    TempFile file("5 0 1 7 2 8 3 9 4 10 5\n0\n");
    RunResult r = run_stackvm({"--check", file.path, "6", "6", "1..1"},
                              run_stackpoly("5 0 1 7 2 8 3 9 4 10 5\n0\n").out);
    EXPECT_EQ(
        r.out.substr(0, r.out.find('\n')),
        "program 1: x = 1: got 2, want 0 (the polynomial is -2/5 there); x = 6: got 2, want 1 "
        "(the polynomial is 36/35 there)");
    EXPECT_EQ(r.out.find("1 of 1 program wrong in place"), r.out.find('\n') + 1);
}

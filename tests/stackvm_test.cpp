// stackvm: what each command means, its results, traces and faults, and its use at
// the end of a pipe behind stackpoly.
#include "report.hpp"
#include "support.hpp"

#include <charconv>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

std::string road_program() {
    return run_stackpoly(read_file(EXAMPLES_DIR "/road.in")).out;
}

TEST(Stackvm, RoadExampleGivesItsPointsValues) {
    RunResult r = run_stackvm({"0", "1", "2", "3", "4"}, road_program());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "0 5 0 -7 0\n");
}

// Every command the trace shows, with the line numbers of the input and the stack after each.
TEST(Stackvm, TraceOfTheRoadExampleMatchesItsFixture) {
    RunResult r = run_stackvm({"--trace", "3"}, road_program());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, read_file(FIXTURES_DIR "/road.trace"));
}

struct RunCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string out; // the whole of standard output
};

void PrintTo(const RunCase &row, std::ostream *os) {
    *os << row.name;
}

class Runs : public testing::TestWithParam<RunCase> {};

TEST_P(Runs, WriteOneLineOfResultsPerProgram) {
    RunResult r = run_stackvm(GetParam().args, GetParam().input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Runs,
    testing::Values(
        // At x = 5: (5 - 3) * -2 / 2 = -2 goes under x, then 5 + 5 + -2 = 8.
        RunCase{"EveryCommand",
                {"5"},
                "DUP\nNUM 3\nSUB\nNUM 2\nINV\nMUL\nNUM 2\nDIV\nSWP\nDUP\nADD\nADD\nEND\n",
                "8\n"},
        // -7 / 2 is -3 (toward zero), not -4.
        RunCase{"DivisionTruncatesTowardZero",
                {"0", "10"},
                "NUM 7\nINV\nNUM 2\nDIV\nADD\nEND\n",
                "-3 7\n"},
        RunCase{"ProgramsAndEmptyLinesBetween",
                {"2", "-3"},
                "\n\nDUP\nMUL\nEND\n\n\n\nNUM 1\nADD\nEND\n\n",
                "4 9\n3 -2\n"},
        RunCase{"StatsGiveLinesAndDeepestStack",
                {"--stats", "2"},
                "DUP\nDUP\nMUL\nMUL\nEND\nEND\n",
                "8 | 5 3\n2 | 1 1\n"},
        RunCase{"MoreXThanRunTogether",
                {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "-11"},
                "DUP\nMUL\nEND\n",
                "1 4 9 16 25 36 49 64 81 100 121\n"},
        RunCase{"SignedAndPaddedX", {"+7", "-0", "007", "--", "-2"}, "END\n", "7 0 7 -2\n"},
        RunCase{"ByteOrderMarkAtTheStart",
                {"4"},
                "\xEF\xBB\xBF"
                "END\n",
                "4\n"},
        RunCase{"LastLineWithoutNewline", {"4"}, "DUP\nADD\nEND", "8\n"},
        RunCase{"NoPrograms", {"1"}, "\n\n", ""},
        RunCase{"Widest64BitValues",
                {"-9223372036854775807"},
                "NUM 1\nSUB\nEND\nNUM 9223372036854775807\nADD\nEND\n",
                "-9223372036854775808\n0\n"},
        RunCase{"Widest32BitValues",
                {"--bits", "32", "-2147483648"},
                "NUM 2147483647\nADD\nEND\n",
                "-1\n"},
        // Overflows a 32-bit word, but not a 64-bit one.
        RunCase{"SquareBeyond32Bits", {"65536"}, "DUP\nMUL\nEND\n", "4294967296\n"},
        // The stack has no limit of its own: 70,000 values, more than 16 bits can count.
        RunCase{"DeepStack",
                {"--stats", "5"},
                [] {
                    std::string text;
                    for (int i = 0; i < 70000; ++i) text += "NUM 1\n";
                    for (int i = 0; i < 70000; ++i) text += "ADD\n";
                    return text + "END\n";
                }(),
                "70005 | 140001 70001\n"},
        // Lines may end in CRLF, as a file passed through a Windows editor has them.
        RunCase{"CrLfLines", {"2"}, "DUP\r\nADD\r\nEND\r\n\r\nNUM 1\r\nADD\r\nEND\r\n", "4\n3\n"},
        // A range stands for each X from its start to its end, in order, among single X.
        RunCase{"RangesAmongSingleX",
                {"-2..0", "5", "7..8", "3..3"},
                "DUP\nMUL\nEND\n",
                "4 1 0 25 49 64 9\n"},
        // 1,048,576 X in all, the most a run takes.
        RunCase{"MostXARunTakes",
                {"0..1048574", "-3"},
                "DUP\nSUB\nEND\n",
                [] {
                    std::string zeros;
                    for (int i = 0; i < 1048575; ++i) zeros += "0 ";
                    return zeros + "0\n";
                }()},
        RunCase{"RangesAtTheEdgesOfTheWord",
                {"9223372036854775806..9223372036854775807",
                 "-9223372036854775808..-9223372036854775807"},
                "END\n",
                "9223372036854775806 9223372036854775807 -9223372036854775808 "
                "-9223372036854775807\n"},
        // --program runs one program, numbered as messages number them: a faulty program
        // before it is one program, passed over silently.
        RunCase{"ProgramPicked",
                {"--program", "3", "1..2"},
                "nop\nEND\n\nEND\n\nDUP\nADD\nEND\n\nDUP\nMUL\nEND\n",
                "2 4\n"},
        RunCase{"ProgramPickedWithStats",
                {"-p2", "--stats", "2"},
                "END\n\nDUP\nADD\nEND\n",
                "4 | 3 2\n"},
        RunCase{"ProgramPickedAndTraced",
                {"--trace", "-p", "2", "3"},
                "END\n\nDUP\nADD\nEND\n",
                "program 2, x = 3\n"
                "      3  DUP                     3 3\n"
                "      4  ADD                     6\n"
                "      5  END                     6\n"}),
    [](const auto &row) { return row.param.name; });

struct KeepGoingCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string out;
    std::string err; // every line on standard error
    int exit_code;
};

void PrintTo(const KeepGoingCase &row, std::ostream *os) {
    *os << row.name;
}

class KeepGoing : public testing::TestWithParam<KeepGoingCase> {};

// Under --keep-going a faulty program is reported on standard error and keeps its line in the
// output, with '?' for each X where it faulted; the next program runs, and the exit status is
// 1 at the end.
TEST_P(KeepGoing, ReportsEachFaultyProgramAndGoesOn) {
    RunResult r = run_stackvm(GetParam().args, GetParam().input);
    EXPECT_EQ(r.out, GetParam().out);
    EXPECT_EQ(r.err, GetParam().err);
    EXPECT_EQ(r.exit_code, GetParam().exit_code);
}

const std::string doubles = "DUP\nADD\nEND\n\n"; // a program that doubles x

INSTANTIATE_TEST_SUITE_P(
    Table, KeepGoing,
    testing::Values(
        KeepGoingCase{"FaultOfTheText",
                      {"-k", "0", "2"},
                      doubles + "DUP\nnop\nEND\n\n" + doubles,
                      "0 4\n? ?\n0 4\n",
                      "stackvm: program 2, line 6: unknown command \"nop\"\n",
                      1},
        KeepGoingCase{"FaultAtOneX",
                      {"--keep-going", "0", "2"},
                      "DUP\nDIV\nEND\n\n" + doubles,
                      "? 1\n0 4\n",
                      "stackvm: program 1, line 2: at x = 0: 0 DIV 0 is a division by zero\n",
                      1},
        // The faulty program ends at the empty line, where the next one starts.
        KeepGoingCase{"EmptyLineEndsAFaultyProgram",
                      {"-k", "2"},
                      "DUP\nnop\n\nDUP\nADD\nEND\n",
                      "?\n4\n",
                      "stackvm: program 1, line 2: unknown command \"nop\"\n",
                      1},
        KeepGoingCase{"EmptyLineWithCrlfEndsAFaultyProgram",
                      {"-k", "2"},
                      "DUP\r\nnop\r\n\r\nDUP\r\nADD\r\nEND\r\n",
                      "?\n4\n",
                      "stackvm: program 1, line 2: unknown command \"nop\"\n",
                      1},
        // A lost END: the empty line ends the program, in CRLF as in LF.
        KeepGoingCase{"EndLostBeforeACrlfEmptyLine",
                      {"-k", "2"},
                      "DUP\r\n\r\nDUP\r\nADD\r\nEND\r\n",
                      "?\n4\n",
                      "stackvm: program 1, line 2: an empty line inside a program\n",
                      1},
        // The last of --exact and --no-exact holds.
        KeepGoingCase{"ExactGivenLast",
                      {"--no-exact", "--exact", "-k", "1"},
                      "NUM 2\nDIV\nEND\n",
                      "?\n",
                      "stackvm: program 1, line 2: at x = 1: 1 DIV 2 leaves a remainder of 1\n",
                      1},
        KeepGoingCase{"NoExactGivenLast",
                      {"--exact", "--no-exact", "-k", "1"},
                      "NUM 2\nDIV\nEND\n",
                      "0\n",
                      "",
                      0},
        KeepGoingCase{"Stats",
                      {"-k", "--stats", "2"},
                      "nop\nEND\n\n" + doubles,
                      "? | ? ?\n4 | 3 2\n",
                      "stackvm: program 1, line 1: unknown command \"nop\"\n",
                      1},
        // Each X's trace goes up to its fault; the next X is traced.
        KeepGoingCase{"Trace",
                      {"-k", "--trace", "0", "1"},
                      "DUP\nDIV\nEND\n",
                      "program 1, x = 0\n"
                      "      1  DUP                     0 0\n"
                      "program 1, x = 1\n"
                      "      1  DUP                     1 1\n"
                      "      2  DIV                     1\n"
                      "      3  END                     1\n",
                      "stackvm: program 1, line 2: at x = 0: 0 DIV 0 is a division by zero\n",
                      1},
        KeepGoingCase{"NothingFaults", {"-k", "2"}, doubles, "4\n", "", 0}),
    [](const auto &row) { return row.param.name; });

// Line numbers of eight digits widen the line field for the whole of their program's trace, so
// that its columns still line up.
TEST(Stackvm, TraceColumnsPastLineTenMillion) {
    RunResult r = run_stackvm({"--trace", "1"}, std::string(9999998, '\n') + "NUM 1\nADD\nEND\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "program 1, x = 1\n"
                     " 9999999  NUM 1                   1 1\n"
                     "10000000  ADD                     2\n"
                     "10000001  END                     2\n");
}

struct FaultCase {
    const char *name;
    std::vector<std::string> args;
    std::string input;
    std::string kept;  // the results of the programs before the faulty one
    std::string error; // the whole line on standard error
};

void PrintTo(const FaultCase &row, std::ostream *os) {
    *os << row.name;
}

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, NameProgramLineAndReasonAndKeepTheResultsBefore) {
    const FaultCase &row = GetParam();
    RunResult r = run_stackvm(row.args, row.input);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "stackvm: " + row.error + "\n");
    EXPECT_EQ(r.out, row.kept);
}

const std::string ok = "DUP\nADD\nEND\n\n"; // a program that doubles x
const std::string cases_hint =
    " (is this a file of cases? stackvm reads programs on standard input)";

INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    testing::Values(
        FaultCase{"UnknownCommand",
                  {"2"},
                  ok + "DUP\nnop\nEND\n",
                  "4\n",
                  "program 2, line 6: unknown command \"nop\""},
        FaultCase{"ProgramPastTheEnd",
                  {"--program", "3", "1"},
                  ok + ok,
                  "",
                  "no program 3: the input holds only 2 programs"},
        FaultCase{"ProgramOfNone",
                  {"-p", "1", "1"},
                  "\n",
                  "",
                  "no program 1: the input holds no program"},
        // However far past the end K is, the count is of the programs the input holds, a
        // faulty one among them.
        FaultCase{"ProgramFarPastTheEnd",
                  {"-p", "5", "1"},
                  ok + "DUP\nnop\nEND\n\n" + ok,
                  "",
                  "no program 5: the input holds only 3 programs"},
        FaultCase{"ProgramPastTheOnlyOne",
                  {"-p", "3", "1"},
                  ok,
                  "",
                  "no program 3: the input holds only 1 program"},
        FaultCase{"ProgramPastAnEmptyInput",
                  {"-p", "2", "1"},
                  "",
                  "",
                  "no program 2: the input holds no program"},
        FaultCase{"ProgramPickedFaults",
                  {"-p", "2", "0", "2"},
                  ok + "DUP\nDIV\nEND\n",
                  "",
                  "program 2, line 6: at x = 0: 0 DIV 0 is a division by zero"},
        // A number, or a line of numbers, as the first line of the first program: a file of
        // cases, which the message names; anywhere else only an unknown command.
        FaultCase{"Cases",
                  {"0"},
                  "2\n1 5\n3 -7\n0\n",
                  "",
                  "program 1, line 1: unknown command \"2\"" + cases_hint},
        FaultCase{"CasesAfterEmptyLines",
                  {"0"},
                  "\n\n2\t1 5 3 -7\r\n0\r\n",
                  "",
                  "program 1, line 3: unknown command \"2\\x091 5 3 -7\"" + cases_hint},
        FaultCase{"NumberOnTheSecondLine",
                  {"0"},
                  "DUP\n2\nEND\n",
                  "",
                  "program 1, line 2: unknown command \"2\""},
        FaultCase{"NumberFirstInTheSecondProgram",
                  {"2"},
                  ok + "2\nEND\n",
                  "4\n",
                  "program 2, line 5: unknown command \"2\""},
        FaultCase{"NumbersAndAWord",
                  {"0"},
                  "2 1 x\nEND\n",
                  "",
                  "program 1, line 1: unknown command \"2 1 x\""},
        FaultCase{
            "LowerCase", {"2"}, "dup\nEND\n", "", "program 1, line 1: unknown command \"dup\""},
        FaultCase{"TrailingBlank",
                  {"2"},
                  "DUP \nEND\n",
                  "",
                  "program 1, line 1: unknown command \"DUP \""},
        FaultCase{"LoneCarriageReturn",
                  {"2"},
                  "DUP\rADD\nEND\n",
                  "",
                  "program 1, line 1: unknown command \"DUP\\x0dADD\""},
        FaultCase{"EmptyCrLfLineInsideAProgram",
                  {"2"},
                  "DUP\r\n\r\nEND\r\n",
                  "",
                  "program 1, line 2: an empty line inside a program"},
        // The four bytes after NUM and INV are not taken for a command by their slot alone:
        // "\nNUM" shares a slot with an arithmetic command.
        FaultCase{"EmptyLineAfterNumAndInv",
                  {"0"},
                  "NUM 128\nINV\n\nNUM 5\nMUL\nEND\n",
                  "",
                  "program 1, line 3: an empty line inside a program"},
        FaultCase{"CrLfOperandBeyond64Bits",
                  {"2"},
                  "NUM 9223372036854775808\r\nEND\r\n",
                  "",
                  "program 1, line 1: NUM operand \"9223372036854775808\" does not fit in a "
                  "64-bit word"},
        FaultCase{"Utf16",
                  {"2"},
                  std::string("\xFF\xFE"
                              "D\0U\0P\0\n\0",
                              10),
                  "",
                  "program 1, line 1: the input is UTF-16 text (it starts with the bytes FF FE); "
                  "programs are read as ASCII or UTF-8"},
        FaultCase{"LongLine",
                  {"2"},
                  std::string(100, 'A') + "\n",
                  "",
                  "program 1, line 1: unknown command \"AAAAAAAAAAAAAAAAAAAA\"... (100 bytes)"},
        // A line of up to 24 bytes is shown whole.
        FaultCase{"LineOf24Bytes",
                  {"2"},
                  std::string(24, 'A') + "\n",
                  "",
                  "program 1, line 1: unknown command \"" + std::string(24, 'A') + "\""},
        FaultCase{"EmptyLineInsideAProgram",
                  {"2"},
                  ok + "DUP\n\nEND\n",
                  "4\n",
                  "program 2, line 6: an empty line inside a program"},
        FaultCase{"SignedOperand",
                  {"2"},
                  "NUM -1\nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"-1\" (a decimal number without "
                  "sign or leading zeros)"},
        FaultCase{"LeadingZero",
                  {"2"},
                  "NUM 07\nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"07\" (a decimal number without "
                  "sign or leading zeros)"},
        FaultCase{"MissingOperand",
                  {"2"},
                  "NUM \nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"\" (a decimal number without "
                  "sign or leading zeros)"},
        FaultCase{"LettersInOperand",
                  {"2"},
                  "NUM 1x\nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"1x\" (a decimal number without "
                  "sign or leading zeros)"},
        // Not a number, however long: the whole operand is read before it is judged.
        FaultCase{"LongOperandWithALetter",
                  {"2"},
                  "NUM " + std::string(28, '9') + "x\nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"99999999999999999999\"... (29 bytes) "
                  "(a decimal number without sign or leading zeros)"},
        FaultCase{"MillionDigitsThenALetter",
                  {"2"},
                  "NUM " + std::string(1000000, '1') + "x\nEND\n",
                  "",
                  "program 1, line 1: malformed NUM operand \"11111111111111111111\"... (1000001 "
                  "bytes) (a decimal number without sign or leading zeros)"},
        FaultCase{"OperandBeyond64Bits",
                  {"2"},
                  "NUM 9223372036854775808\nEND\n",
                  "",
                  "program 1, line 1: NUM operand \"9223372036854775808\" does not fit in a "
                  "64-bit word"},
        FaultCase{"OperandOfThirtyDigits",
                  {"2"},
                  "NUM " + std::string(30, '9') + "\nEND\n",
                  "",
                  "program 1, line 1: NUM operand \"99999999999999999999\"... (30 bytes) does "
                  "not fit in a 64-bit word"},
        // The program of a value -2147483648 cannot run on a 32-bit machine.
        FaultCase{"OperandBeyond32Bits",
                  {"--bits", "32", "2"},
                  "NUM 2147483648\nINV\nADD\nEND\n",
                  "",
                  "program 1, line 1: NUM operand \"2147483648\" does not fit in a 32-bit "
                  "word"},
        FaultCase{"TooFewValues",
                  {"2"},
                  ok + "DUP\nADD\nADD\nEND\n",
                  "4\n",
                  "program 2, line 7: ADD needs 2 values on the stack, it holds 1"},
        FaultCase{"SwapOfOneValue",
                  {"2"},
                  "SWP\nEND\n",
                  "",
                  "program 1, line 1: SWP needs 2 values on the stack, it holds 1"},
        FaultCase{"TwoValuesAtEnd",
                  {"2"},
                  "DUP\nEND\n",
                  "",
                  "program 1, line 2: END needs exactly 1 value on the stack, it holds 2"},
        FaultCase{"InputEndsInsideAProgram",
                  {"2"},
                  ok + "DUP\nDUP\n",
                  "4\n",
                  "program 2, line 6: the input ends inside the program, before END"},
        // A last line that the input cut short is no command, whatever it holds.
        FaultCase{"InputCutInsideALine",
                  {"2"},
                  ok + "DUP\nNU",
                  "4\n",
                  "program 2, line 6: the input ends inside the program, before END"},
        FaultCase{"InputCutInsideALineWhenTracing",
                  {"--trace", "2"},
                  "DUP\nEN",
                  "",
                  "program 1, line 2: the input ends inside the program, before END"},
        FaultCase{"DivisionByZero",
                  {"7"},
                  "NUM 0\nDIV\nEND\n",
                  "",
                  "program 1, line 2: at x = 7: 7 DIV 0 is a division by zero"},
        FaultCase{"Overflow64",
                  {"2", "3037000500"},
                  ok + "DUP\nMUL\nEND\n",
                  "4 6074001000\n",
                  "program 2, line 6: at x = 3037000500: 3037000500 MUL 3037000500 overflows a "
                  "64-bit word"},
        FaultCase{"Overflow32",
                  {"--bits=32", "65536"},
                  "DUP\nMUL\nEND\n",
                  "",
                  "program 1, line 2: at x = 65536: 65536 MUL 65536 overflows a 32-bit word"},
        FaultCase{"NegatingTheSmallest",
                  {"--bits", "32", "-2147483648"},
                  "INV\nEND\n",
                  "",
                  "program 1, line 1: at x = -2147483648: INV of -2147483648 overflows a 32-bit "
                  "word"},
        FaultCase{"DividingTheSmallestByMinusOne",
                  {"-9223372036854775808"},
                  "NUM 1\nINV\nDIV\nEND\n",
                  "",
                  "program 1, line 3: at x = -9223372036854775808: -9223372036854775808 DIV "
                  "-1 overflows a 64-bit word"},
        // The smallest value by -1, on which C++'s own arithmetic traps (/ and %) or is undefined
        // (* and unary -): in both words, with -1 folded into the command and from the stack.
        FaultCase{"NegatingTheSmallest64",
                  {"-9223372036854775808"},
                  "INV\nEND\n",
                  "",
                  "program 1, line 1: at x = -9223372036854775808: INV of -9223372036854775808 "
                  "overflows a 64-bit word"},
        FaultCase{"DividingSmallest32ByMinusOneFromStack",
                  {"--bits", "32", "-1"},
                  "NUM 2147483647\nINV\nNUM 1\nSUB\nSWP\nDIV\nEND\n",
                  "",
                  "program 1, line 6: at x = -1: -2147483648 DIV -1 overflows a 32-bit word"},
        FaultCase{"MultiplyingTheSmallestByMinusOne",
                  {"-9223372036854775808"},
                  "NUM 1\nINV\nMUL\nEND\n",
                  "",
                  "program 1, line 3: at x = -9223372036854775808: -9223372036854775808 MUL "
                  "-1 overflows a 64-bit word"},
        FaultCase{"MinusOneTimesTheSmallest32FromTheStack",
                  {"--bits", "32", "-1"},
                  "NUM 2147483647\nINV\nNUM 1\nSUB\nMUL\nEND\n",
                  "",
                  "program 1, line 5: at x = -1: -1 MUL -2147483648 overflows a 32-bit word"},
        FaultCase{"RemainderWhenExact",
                  {"--exact", "6", "7"},
                  "NUM 2\nDIV\nEND\n",
                  "",
                  "program 1, line 2: at x = 7: 7 DIV 2 leaves a remainder of 1"},
        // At x = 0 the program fails on line 2, at x = 3 on line 4: the first x is reported.
        FaultCase{"FaultOfTheFirstXInOrder",
                  {"3", "0"},
                  "DUP\nDIV\nNUM 0\nDIV\nEND\n",
                  "",
                  "program 1, line 4: at x = 3: 1 DIV 0 is a division by zero"},
        // An x that faults again and again leaves the others, and the stack, as they were.
        FaultCase{"ManyFaultsOfOneX",
                  {"1", "0"},
                  [] {
                      std::string text;
                      for (int i = 0; i < 200; ++i) text += "DUP\nDIV\n";
                      return text + "END\n";
                  }(),
                  "",
                  "program 1, line 2: at x = 0: 0 DIV 0 is a division by zero"},
        // The first eight x run together, the ninth in a second group.
        FaultCase{"FaultInTheSecondGroupOfX",
                  {"1", "2", "3", "4", "5", "6", "7", "8", "0"},
                  ok + "DUP\nDIV\nEND\n",
                  "2 4 6 8 10 12 14 16 0\n",
                  "program 2, line 6: at x = 0: 0 DIV 0 is a division by zero"},
        // A trace is written up to the command that faults.
        FaultCase{"TraceUpToTheFault",
                  {"--trace", "0"},
                  "DUP\nNUM 0\nDIV\nADD\nEND\n",
                  "program 1, x = 0\n"
                  "      1  DUP                     0 0\n"
                  "      2  NUM 0                   0 0 0\n",
                  "program 1, line 3: at x = 0: 0 DIV 0 is a division by zero"},
        // The faults of a program's text come before the faults of its run.
        FaultCase{"LineFaultAfterAnArithmeticOne",
                  {"0"},
                  "NUM 0\nDIV\nmod\nEND\n",
                  "",
                  "program 1, line 3: unknown command \"mod\""}),
    [](const auto &row) { return row.param.name; });

// A random program that keeps its stack valid: 1 to 40 commands, now and then pushed deeper
// than the machine's first room for a stack, with operands that reach past 32 bits and near
// 64, the edges of the word and -1, so that its runs overflow, divide by zero and leave
// remainders.  Its arithmetic is every arithmetic command of the machine's table.
std::string random_program(std::mt19937_64 &rng, const machine::Rules &rules) {
    const char *const operands[] = {"0",
                                    "1",
                                    "2",
                                    "3",
                                    "7",
                                    "65536",
                                    "2147483647",
                                    "2147483648",
                                    "3037000500",
                                    "4294967296",
                                    "9223372036854775807"};
    // Lines that push the smallest value of the word, its largest, and -1.
    const std::string largest = "NUM " + std::to_string(rules.max()) + "\n";
    const std::string edges[] = {largest + "INV\nNUM 1\nSUB\n", largest, "NUM 1\nINV\n"};
    std::vector<std::string> arithmetic;
    for (const machine::Command &c : machine::commands)
        if (c.needs == 2 && c.adds == -1) arithmetic.push_back(std::string(c.name) + "\n");
    auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::string text;
    int depth = 1;
    if (pick(8) == 0)
        for (std::size_t i = pick(40); i > 0; --i, ++depth) text += "DUP\n";
    for (std::size_t i = 1 + pick(40); i > 0; --i) {
        switch (pick(depth > 1 ? 9 : 4)) {
        case 0: text += "NUM " + std::string(operands[pick(11)]) + "\n", ++depth; break;
        case 1: text += "DUP\n", ++depth; break;
        case 2: text += "INV\n"; break;
        case 3: text += edges[pick(3)], ++depth; break;
        case 4: text += "SWP\n"; break;
        default: text += arithmetic[pick(arithmetic.size())], --depth;
        }
    }
    for (; depth > 1; --depth) text += arithmetic[pick(arithmetic.size())];
    return text + "END\n";
}

// Every x, result and fault of running programs as they are read is what decoding them whole
// and then running them gives: on random programs, now and then broken by random edits, at 1 to
// 11 x with the edges of the word among them, in both words, with and without exact division.
// Each machine goes on after a faulty program's END.
TEST(Stackvm, RunningAsItReadsMatchesDecodingThenRunning) {
    for (int seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
        machine::Rules rules;
        rules.bits = seed % 2 ? 64 : 32;
        rules.exact = seed % 3 == 0;
        std::vector<std::int64_t> xs(std::uniform_int_distribution<std::size_t>(1, 11)(rng));
        for (std::int64_t &x : xs)
            x = std::uniform_int_distribution<std::int64_t>(-70000, 70000)(rng);
        // The edges of the word among the x: the largest first and the smallest last, or the
        // other way round.
        xs.front() = seed % 4 < 2 ? rules.max() : rules.min();
        if (xs.size() > 1) xs.back() = seed % 4 < 2 ? rules.min() : rules.max();
        std::string text;
        for (int i = 0; i < 12; ++i) text += random_program(rng, rules) + "\n";
        if (seed % 4 == 0) edit_randomly(text, rng, "DUPNMEADSIV \n0139");

        machine::Machine streamed = text_machine(text, rules), kept = text_machine(text, rules);
        machine::Program a, b;
        machine::Outcome ran, replayed;
        for (int program = 1; program < 100; ++program) {
            SCOPED_TRACE("program " + std::to_string(program));
            bool more_a = false, more_b = false;
            machine::Fault fault_a, fault_b;
            try {
                more_a = streamed.run_next(xs.data(), xs.size(), a, ran);
            } catch (const machine::Fault &fault) {
                fault_a = fault;
            }
            try {
                more_b = kept.read_next(b);
                if (more_b) kept.run(b, xs.data(), xs.size(), replayed);
            } catch (const machine::Fault &fault) {
                fault_b = fault;
            }
            ASSERT_EQ(more_a, more_b);
            ASSERT_EQ(fault_a.line, fault_b.line);
            ASSERT_EQ(fault_a.reason(), fault_b.reason());
            if (fault_a.line != 0) continue;
            if (!more_a) break;
            ASSERT_EQ(a.first_line, b.first_line);
            ASSERT_EQ(a.lines, b.lines);
            ASSERT_EQ(a.max_depth, b.max_depth);
            ASSERT_EQ(ran.faulted, replayed.faulted);
            for (std::size_t i = 0; i < xs.size(); ++i) {
                EXPECT_EQ(ran.faults[i].line, replayed.faults[i].line) << "x = " << xs[i];
                EXPECT_EQ(ran.faults[i].reason(), replayed.faults[i].reason()) << "x = " << xs[i];
                if (ran.faults[i].line == 0) {
                    EXPECT_EQ(ran.results[i], replayed.results[i]) << "x = " << xs[i];
                }
            }
        }
    }
}

// A run at many x gives at each x what a run at that x alone gives: its result, or its fault,
// and the count of the x that faulted.  The widths take every number of lanes the compiler
// knows, up to 16, and past them every number of lanes left after the full groups of eight,
// 17 to 24, then more groups, and 64.
TEST(Stackvm, ManyXGiveWhatEachXGivesAlone) {
    std::vector<std::size_t> widths = {25, 32, 33, 64};
    for (std::size_t n = 1; n <= 24; ++n) widths.push_back(n);
    for (std::size_t n : widths) {
        SCOPED_TRACE(std::to_string(n) + " x");
        std::mt19937_64 rng(n);
        machine::Rules rules;
        rules.bits = n % 2 ? 64 : 32;
        rules.exact = n % 3 == 0;
        std::vector<std::int64_t> xs(n);
        for (std::int64_t &x : xs) x = std::uniform_int_distribution<std::int64_t>(-9, 9)(rng);
        xs.front() = rules.max();
        if (n > 1) xs.back() = rules.min();
        std::string text;
        for (int i = 0; i < 20; ++i) text += random_program(rng, rules) + "\n";

        machine::Machine together = text_machine(text, rules), alone = text_machine(text, rules);
        machine::Program a, b;
        machine::Outcome ran, one;
        for (;;) {
            bool more_a = false, more_b = false;
            machine::Fault fault_a, fault_b;
            try {
                more_a = together.run_next(xs.data(), n, a, ran);
            } catch (const machine::Fault &fault) {
                fault_a = fault;
            }
            try {
                more_b = alone.read_next(b);
            } catch (const machine::Fault &fault) {
                fault_b = fault;
            }
            ASSERT_EQ(fault_a.line, fault_b.line);
            ASSERT_EQ(more_a, more_b);
            if (fault_a.line != 0) continue;
            if (!more_a) break;
            std::size_t faulted = 0;
            for (std::size_t i = 0; i < n; ++i) {
                alone.run(b, &xs[i], 1, one);
                EXPECT_EQ(ran.faults[i].line, one.faults[0].line) << "x = " << xs[i];
                EXPECT_EQ(ran.faults[i].reason(), one.faults[0].reason()) << "x = " << xs[i];
                if (one.faults[0].line == 0) {
                    EXPECT_EQ(ran.results[i], one.results[0]) << "x = " << xs[i];
                }
                faulted += one.faulted;
            }
            EXPECT_EQ(ran.faulted, faulted);
        }
    }
}

// The reader asks for more input wherever a line is cut: fed one byte at a time, it reads the
// same programs, and names the same line for a fault, as from whole text.
TEST(Stackvm, ReadsTheSameWhereverItsInputIsCut) {
    std::string text = "\xEF\xBB\xBF\n" + road_program() +
                       "\nNUM 1234567890123\nADD\nEND\nDUP\nNUM " + std::string(40, '7') +
                       "\nEND\n";
    machine::Rules rules;
    std::size_t at = 0;
    machine::Machine trickle(rules, [&](char *buf, std::size_t) {
        if (at == text.size()) return std::size_t{0};
        *buf = text[at++];
        return std::size_t{1};
    });
    machine::Machine whole = text_machine(text, rules);
    machine::Program a, b;
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(trickle.read_next(a));
        ASSERT_TRUE(whole.read_next(b));
        EXPECT_EQ(a.first_line, b.first_line);
        EXPECT_EQ(a.lines, b.lines);
        EXPECT_EQ(a.max_depth, b.max_depth);
        ASSERT_EQ(a.code.size(), b.code.size());
        for (std::size_t j = 0; j < a.code.size(); ++j) {
            EXPECT_EQ(a.code[j].op, b.code[j].op) << "command " << j;
            EXPECT_EQ(a.code[j].operand, b.code[j].operand) << "command " << j;
        }
    }
    EXPECT_EQ(b.code[0].operand, 1234567890123);
    for (machine::Machine *m : {&trickle, &whole}) {
        try {
            m->read_next(a);
            ADD_FAILURE() << "no fault";
        } catch (const machine::Fault &fault) {
            EXPECT_EQ(fault.line, 129u);
            EXPECT_EQ(fault.reason(), "NUM operand \"" + std::string(20, '7') +
                                          "\"... (40 bytes) does not fit in a 64-bit word");
        }
    }
}

// A stack that memory cannot hold ends the run with a fault, not an abort, after the results
// of the programs before it.
TEST(Stackvm, StackBeyondMemoryIsAFault) {
    if (UNDER_ADDRESS_SANITIZER)
        GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
    std::string input = "DUP\nADD\nEND\n";
    for (int i = 0; i < 2000000; ++i) input += "NUM 1\n";
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    how.address_space = 128 << 20; // 16 values a row: 2,000,000 rows would take 256 MiB
    RunResult r = run_tool(how, input);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "2 4 6 8 10 12 14 16 18 20 22\n");
    // Program 2 starts on line 4, so its command on line N leaves N - 2 values on the stack.
    const std::string head = "stackvm: program 2, line ";
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    std::size_t digits_end = r.err.find(':', head.size());
    long line = std::stol(r.err.substr(head.size(), digits_end - head.size()));
    EXPECT_EQ(r.err.substr(digits_end),
              ": out of memory for a stack of " + std::to_string(line - 2) + " values\n");
}

// Seeded random byte edits of valid programs never crash or hang stackvm: it ends with a
// whole line of results for each program it ran, and with one fault line exactly when it
// fails.
TEST(Stackvm, EditedProgramsEndCleanly) {
    const std::string programs =
        run_stackpoly("2 1 5 3 -7\n1 4 9\n5 0 1 7 2 8 3 9 4 10 5\n0\n").out;
    const std::string bytes = {'D', 'U', 'P', 'N', 'M', 'E', ' ', '\n', '0', '9', '-', '\0'};
    const std::vector<std::vector<std::string>> options = {
        {"0", "3", "-2"}, {"--exact", "0", "3", "-2"}, {"--bits", "32", "0", "3", "-2"}};
    for (int seed = 1; seed <= 300; ++seed) {
        std::mt19937_64 rng(static_cast<std::uint64_t>(seed));
        std::string input = programs;
        edit_randomly(input, rng, bytes);
        SCOPED_TRACE("seed " + std::to_string(seed));
        RunResult r = run_stackvm(options[static_cast<std::size_t>(seed) % options.size()], input);
        ASSERT_FALSE(r.timed_out);
        ASSERT_EQ(r.signal, 0);
        ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.exit_code;
        EXPECT_EQ(r.exit_code == 0, r.err.empty()) << r.err;
        if (!r.err.empty()) {
            EXPECT_EQ(r.err.rfind("stackvm: program ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find(", line "), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
        // Every line written holds three results.
        std::istringstream lines(r.out);
        for (std::string line; std::getline(lines, line);) {
            std::istringstream fields(line);
            long long value;
            int count = 0;
            while (fields >> value) ++count;
            EXPECT_TRUE(count == 3 && fields.eof()) << line;
        }
        EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
    }
}

// --program reads no further than the end of the program it picks: it answers and ends while
// the input is still open.
TEST(Stackvm, ProgramPickedEndsWithoutWaitingForTheRest) {
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = {"--program", "2", "5"};
    Child machine = spawn(how);
    const std::string two = "DUP\nADD\nEND\n\nDUP\nMUL\nEND\n\n";
    ASSERT_EQ(write(machine.in, two.data(), two.size()), static_cast<ssize_t>(two.size()));
    EXPECT_EQ(read_until(machine.out, "\n", 10000), "25\n");
    EXPECT_EQ(wait_child(machine), 0);
    close(machine.in);
}

// A process driving both tools through pipes gets each case's results before it sends more.
TEST(Stackvm, AnswersEachCaseOfAPipelineBeforeWaitingForMore) {
    Child program = spawn_stackpoly();
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = {"0", "1", "2", "3", "4"};
    Child machine = spawn(how, program.out);
    close(program.out); // stackvm reads it now
    program.out = -1;
    const std::pair<const char *, const char *> cases[] = {{"2 1 5 3 -7\n", "0 5 0 -7 0\n"},
                                                           {"1 4 9\n", "0 0 0 0 9\n"}};
    for (const auto &[input, results] : cases) {
        ASSERT_GT(write(program.in, input, std::strlen(input)), 0);
        EXPECT_EQ(read_until(machine.out, "\n", 10000), results) << "after " << input;
    }
    ASSERT_EQ(write(program.in, "0\n", 2), 2);
    EXPECT_EQ(wait_child(program), 0);
    EXPECT_EQ(wait_child(machine), 0);
}

// A line of results holds each result as std::to_chars writes it, or '?' where its x faulted,
// and stays within results_size: every length of number, both signs, and the word's ends.
TEST(Stackvm, ResultsAreWrittenAsToCharsWritesThem) {
    std::vector<std::int64_t> values = {0, INT64_MIN, INT64_MAX, INT64_MIN + 1};
    for (std::int64_t ten = 1; ten <= INT64_MAX / 10; ten *= 10)
        for (std::int64_t v : {ten - 1, ten, ten + 1, 9 * ten + ten - 1})
            values.insert(values.end(), {v, -v});
    std::mt19937_64 rng(7);
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<std::int64_t>(rng()) >>
                         std::uniform_int_distribution(0, 63)(rng));
    machine::Outcome outcome;
    outcome.results = values;
    outcome.faults.resize(values.size());
    std::string want;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % 7 == 3) outcome.faults[i].line = 1;
        char digits[24];
        want +=
            (i > 0 ? " " : "") +
            (i % 7 == 3 ? "?"
                        : std::string(digits, std::to_chars(digits, digits + 24, values[i]).ptr));
    }
    want += " | 12 3\n";
    machine::Program stats;
    stats.lines = 12;
    stats.max_depth = 3;
    std::string line(report::results_size(values.size()), '\0');
    line.resize(
        static_cast<std::size_t>(report::results(line.data(), outcome, &stats) - line.data()));
    EXPECT_EQ(line, want);
}
} // namespace

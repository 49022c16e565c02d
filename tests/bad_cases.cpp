// The inputs that break the format of cases, and what each reader must say of them.
#include "bad_cases.hpp"

namespace {

// Builds the table of malformed inputs that the parameterised tests run one row at a time. The
// wording of a message is put together from the strings and helpers here, and a row adds the part
// after the comma, what was found, so a changed phrase is edited once for the rows that share it.
// The tests compare the whole message and line exactly, and complete `kept` with "0\n" before
// reading it. The phrase below also serves when input ends where a count is due, since only a 0
// ends the cases properly.
const std::string count_wanted = "expected a point count from 1 to 5, or 0 to end the input";
// `i` counts points from 1 and `n` is the count the case declared. In "2 1 5\nx 3" the word x
// stands where the second of two points begins, so the call is x_wanted(2, 2).
std::string x_wanted(int i, int n) {
    return "expected the x of point " + std::to_string(i) + " of " + std::to_string(n) +
           " (a whole number from 0 to 10)";
}
std::string value_wanted(int i, int n) {
    // The range includes both ends, -2147483648 and 2147483647; the rows ValueAboveInt32 and
    // ValueBelowInt32 each go one past an end.
    return "expected the value of point " + std::to_string(i) + " of " + std::to_string(n) +
           " (a signed 32-bit integer)";
}
// Makes an input of 1000013 bytes. Being over 4096, it is cut by the reader's test only at every
// 997th offset, 1004 cuts in all, and is not read a byte at a time.
const std::string million_ones(1000000, '1');
// Begins with a space because it is appended straight after the closing quote of the found word.
// The row Letters expects no hint: "abc" is not a command, though it too stands where the first
// count is wanted.
const std::string programs_hint = " (is this a file of programs? cases are wanted here)";

} // namespace

// The rows are built on the first call from the strings above, so that call must come after this
// file's own initialisation, not from the initialiser of a global elsewhere.
const std::vector<BadInput> &bad_inputs() {
    static const std::vector<BadInput> rows = {
        BadInput{"Letters", "abc\n", "", 1, count_wanted + ", found \"abc\""},
        BadInput{"LettersAfterACase", "1 0 7\n2 1 5\nx 3\n0\n", "1 0 7\n", 3,
                 x_wanted(2, 2) + ", found \"x\""},
        BadInput{"Fraction", "1 0 7\n1 2 1.5\n0\n", "1 0 7\n", 2,
                 value_wanted(1, 1) + ", found \"1.5\""},
        BadInput{"LoneSign", "1 0 -\n0\n", "", 1, value_wanted(1, 1) + ", found \"-\""},
        BadInput{"TwoSigns", "1 0 --3\n0\n", "", 1, value_wanted(1, 1) + ", found \"--3\""},
        BadInput{"SignAfterDigits", "1 0 3-\n0\n", "", 1, value_wanted(1, 1) + ", found \"3-\""},
        BadInput{"DigitsGluedToLetters", "1 5x 3\n0\n", "", 1, x_wanted(1, 1) + ", found \"5x\""},
        BadInput{"NulByte", std::string("1 0 7\n1 0 \0\n0\n", 13), "1 0 7\n", 2,
                 value_wanted(1, 1) + ", found \"\\x00\""},
        BadInput{"QuotesBackslashesAndHighBytes", "1 0 a\"b\\c\xc3\xa9\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"a\\\"b\\\\c\\xc3\\xa9\""},
        BadInput{"CountAboveFive", "1 0 7\n6 0 1\n", "1 0 7\n", 2, count_wanted + ", found \"6\""},
        BadInput{"NegativeCount", "-1 0 1\n0\n", "", 1, count_wanted + ", found \"-1\""},
        BadInput{"XAboveTen", "2 1 1 11 2\n0\n", "", 1, x_wanted(2, 2) + ", found \"11\""},
        BadInput{"NegativeX", "1 -1 2\n0\n", "", 1, x_wanted(1, 1) + ", found \"-1\""},
        BadInput{"ValueAboveInt32", "1 0 2147483648\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"2147483648\""},
        BadInput{"ValueBelowInt32", "1 0 -2147483649\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"-2147483649\""},
        BadInput{"MillionDigits", "1 0 7\n1 0 " + million_ones + "\n0\n", "1 0 7\n", 2,
                 value_wanted(1, 1) + ", found \"11111111111111111111\"... (1000000 bytes)"},
        BadInput{"RepeatedX", "1 0 7\n3 1 1\n4 2\n1 3\n0\n", "1 0 7\n", 4,
                 "expected a new x for point 3 of 3 (the x of a case are distinct), "
                 "found \"1\", already the x of point 1"},
        BadInput{"RepeatedXAtEndOfLine", "3 1 1 4 2 1\n3\n0\n", "", 1,
                 "expected a new x for point 3 of 3 (the x of a case are distinct), "
                 "found \"1\", already the x of point 1"},
        BadInput{"EndsInsideACase", "1 0 7\n2 1 5\n", "1 0 7\n", 2,
                 x_wanted(2, 2) + ", found the end of input"},
        BadInput{"EndsAfterAnX", "1 0 7\n2 1 5 3", "1 0 7\n", 2,
                 value_wanted(2, 2) + ", found the end of input"},
        BadInput{"EndsBeforeTheTerminator", "1 0 7\n1 1 1\n\n", "1 0 7\n1 1 1\n", 3,
                 count_wanted + ", found the end of input"},
        BadInput{"EmptyInput", "", "", 1, count_wanted + ", found the end of input"},
        // A command of the machine where the first count is wanted: a file of programs, which
        // the message names; anywhere else a command is only a word that is not a number.
        BadInput{"Programs", "DUP\nNUM 3\nSUB\nEND\n\n", "", 1,
                 count_wanted + ", found \"DUP\"" + programs_hint},
        BadInput{"ProgramsAfterMarkAndEmptyLines",
                 "\xEF\xBB\xBF"
                 "\r\n\r\nNUM 3\r\nEND\r\n",
                 "", 3, count_wanted + ", found \"NUM\"" + programs_hint},
        BadInput{"ProgramAfterACase", "1 0 7\nEND\n", "1 0 7\n", 2,
                 count_wanted + ", found \"END\""},
        BadInput{"ByteOrderMarkAfterTheStart",
                 "1 0 7\n\xEF\xBB\xBF"
                 "1 0 7\n0\n",
                 "1 0 7\n", 2, count_wanted + ", found \"\\xef\\xbb\\xbf1\""},
        // A word of up to 24 bytes is shown whole; a longer one, cut to 20 and its length.
        BadInput{"WordOf24Bytes", "1 0 " + std::string(23, '1') + "x\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"" + std::string(23, '1') + "x\""},
        BadInput{"WordOf25Bytes", "1 0 " + std::string(24, '1') + "x\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"" + std::string(20, '1') + "\"... (25 bytes)"},
        BadInput{"CrLfLines", "1 0 7\r\n1 0 x\r\n0\r\n", "1 0 7\n", 2,
                 value_wanted(1, 1) + ", found \"x\""},
        BadInput{"Utf16LittleEndian",
                 std::string("\xFF\xFE"
                             "1\0 \0"
                             "0\0",
                             8),
                 "", 1,
                 "the input is UTF-16 text (it starts with the bytes FF FE); cases are "
                 "read as ASCII or UTF-8"},
        BadInput{"Utf16BigEndian",
                 std::string("\xFE\xFF\0"
                             "1\0 \0"
                             "0",
                             8),
                 "", 1,
                 "the input is UTF-16 text (it starts with the bytes FE FF); cases are "
                 "read as ASCII or UTF-8"},
        // Inputs the reader of --check once was held to stackpoly's words with, kept.
        BadInput{"LoneSignAtTheEnd", "1 0 -\n", "", 1, value_wanted(1, 1) + ", found \"-\""},
        BadInput{"ThirtyDigits", "1 0 " + std::string(30, '9') + "\n0\n", "", 1,
                 value_wanted(1, 1) + ", found \"99999999999999999999\"... (30 bytes)"},
        BadInput{"MarkThenQuotes",
                 "\xEF\xBB\xBF"
                 "1 0 a\"b\\c\xc3\xa9\n0\n",
                 "", 1, value_wanted(1, 1) + ", found \"a\\\"b\\\\c\\xc3\\xa9\""},
    };
    // The vector is static, so the reference stays valid after the return and later calls give the
    // same rows.
    return rows;
}

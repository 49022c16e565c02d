// Long inputs: words that straddle the chunks in which input is read, and many programs in a
// row, written out in blocks; pipes left non-blocking, and a file left where the input ended.
#include "support.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace {

constexpr std::size_t chunk = STACKPOLY_CHUNK; // the size of every reader's reads, from the build

// `before`, then blank space with a newline every 64 bytes so that `word` starts `back` bytes
// before the end of the first chunk, then `word` and `after`.
std::string straddling(const std::string &before, std::size_t back, const std::string &word,
                       const std::string &after) {
    std::string filler(chunk - back - before.size(), ' ');
    for (std::size_t i = 63; i < filler.size(); i += 64) filler[i] = '\n';
    return before + filler + word + after;
}

// Lines before the word in the input straddling() makes.
int lines_before(const std::string &input, const std::string &word) {
    std::size_t at = input.find(word, chunk - 32);
    return static_cast<int>(std::count(input.begin(), input.begin() + static_cast<long>(at), '\n'));
}

TEST(Stream, NumbersAcrossTheEndOfAChunkReadTheSame) {
    const std::string before = "1 0 7\n2 3 ", after = " 4 1234567890\n0\n";
    std::string plain = run_stackpoly(before + "-2147483648" + after).out;
    ASSERT_FALSE(plain.empty());
    for (std::size_t back = 1; back <= 12; ++back) {
        RunResult r = run_stackpoly(straddling(before, back, "-2147483648", after), Stdout::Pipe,
                                    60, Stdin::File);
        EXPECT_EQ(r.exit_code, 0) << "back " << back << ": " << r.err;
        EXPECT_EQ(r.out, plain) << "back " << back;
    }
}

TEST(Stream, ErrorsAcrossTheEndOfAChunkNameTheirLine) {
    const std::string before = "1 0 7\n2 3 ", after = " 4 1\n0\n";
    std::string kept = run_stackpoly("1 0 7\n0\n").out;
    for (std::size_t back : {1, 2, 3, 8}) {
        std::string input = straddling(before, back, "-12x45", after);
        RunResult r = run_stackpoly(input, Stdout::Pipe, 60, Stdin::File);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "stackpoly: line " + std::to_string(1 + lines_before(input, "-12x45")) +
                             ": expected the value of point 1 of 2 (a signed 32-bit integer), "
                             "found \"-12x45\"\n")
            << "back " << back;
        EXPECT_EQ(r.out, kept);
    }
}

// Runs stackvm with `args` on `input` as a regular file, which it reads in whole chunks.
RunResult run_stackvm_on_file(const std::vector<std::string> &args, const std::string &input) {
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = args;
    how.in = Stdin::File;
    return run_tool(how, input);
}

// stackvm's reader of programs: a line cut by the end of a chunk reads as the whole line,
// and a fault in it names its line.
TEST(Stream, ProgramLinesAcrossTheEndOfAChunkReadTheSame) {
    const std::string before = "DUP\nADD\nEND\n", after = "\nINV\nADD\nEND\n";
    for (std::size_t back = 1; back <= 24; ++back) {
        // Empty lines between the programs put the NUM line `back` bytes before the edge.
        std::string filler(chunk - back - before.size(), '\n');
        RunResult r = run_stackvm_on_file({"7"}, before + filler + "NUM 1234567890123" + after);
        EXPECT_EQ(r.err, "") << "back " << back;
        EXPECT_EQ(r.out, "14\n-1234567890116\n") << "back " << back;
        r = run_stackvm_on_file({"7"}, before + filler + "NUM 12345678x0123" + after);
        EXPECT_EQ(r.err, "stackvm: program 2, line " + std::to_string(4 + filler.size()) +
                             ": malformed NUM operand \"12345678x0123\" (a decimal number "
                             "without sign or leading zeros)\n")
            << "back " << back;
    }
}

// --check's reader of cases: a number cut by the end of a chunk reads as the whole number, and
// a fault in it names its line.
TEST(Stream, CaseNumbersAcrossTheEndOfAChunkReadTheSame) {
    const std::string before = "1 0 7\n2 3 ", after = " 4 1234567890\n0\n";
    const std::string programs = run_stackpoly(before + "-2147483648" + after).out;
    for (std::size_t back = 1; back <= 12; ++back) {
        TempFile cases(straddling(before, back, "-2147483648", after));
        RunResult r = run_stackvm({"--check", cases.path}, programs);
        EXPECT_EQ(r.out, "") << "back " << back;
        EXPECT_EQ(r.exit_code, 0) << "back " << back << ": " << r.err;
        std::string bad = straddling(before, back, "-12x45", after);
        TempFile bad_cases(bad);
        r = run_stackvm({"--check", bad_cases.path}, programs);
        EXPECT_EQ(r.err, "stackvm: " + bad_cases.path + ":" +
                             std::to_string(1 + lines_before(bad, "-12x45")) +
                             ": expected the value of point 1 of 2 (a signed 32-bit integer), "
                             "found \"-12x45\"\n")
            << "back " << back;
        EXPECT_EQ(r.exit_code, 2);
    }
}

// Many cases, from a file and through a pipe: every program whole, in order, and exact.
TEST(Stream, ManyCasesComeOutWholeAndInOrder) {
    std::mt19937_64 rng(7);
    std::vector<Points> cases;
    for (int i = 0; i < 5000; ++i) cases.push_back(random_case(rng));
    std::string input = format_input(cases);
    for (Stdin in : {Stdin::File, Stdin::Pipe}) {
        RunResult r = run_stackpoly(input, Stdout::Pipe, 120, in);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        std::string rest;
        auto programs = split_programs(r.out, &rest);
        EXPECT_EQ(rest, "");
        ASSERT_EQ(programs.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            Points points = complete(cases[i]);
            ASSERT_EQ(decode_points(programs[i]), points) << "case " << i;
            expect_interpolates(programs[i], points);
        }
    }
}

// A descriptor left non-blocking says EAGAIN when its pipe is full or empty for a moment;
// both tools wait for it and go on, and their output is the same as on a blocking pipe.
TEST(Streams, NonBlockingPipesFullOrEmptyForAMoment) {
    std::mt19937_64 rng(11);
    std::vector<Points> cases;
    for (int i = 0; i < 400; ++i) cases.push_back(random_case(rng)); // 230 KB of programs
    std::string input = format_input(cases);
    std::string programs = run_stackpoly(input).out;
    std::string results = run_stackvm({"0", "5", "10"}, programs).out;
    ASSERT_FALSE(results.empty());

    Invocation how;
    how.nonblocking = true;
    how.stall_ms = 300;
    RunResult r = run_tool(how, input);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, programs);

    how.path = STACKVM_PATH;
    how.args = {"0", "5", "10"};
    r = run_tool(how, programs);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, results);
}

// A regular file on standard input is left right after the terminating 0, however the 0 was
// read, so that the next command sharing the descriptor reads the rest.
TEST(Streams, RegularFileIsLeftRightAfterTheTerminatingZero) {
    const std::string rest = "\n" + std::string(200000, 'R');
    const std::string filler(STACKPOLY_CHUNK - 8, ' '); // then "1 0 5 " ends 2 bytes before it
    struct {
        const char *name;
        std::string input;
        long offset; // the byte after the 0
    } const inputs[] = {
        {"newline after", "1 0 5\n0" + rest, 7},
        {"at the end of the file", "1 0 5\n0", 7},
        {"signed and padded", "1 0 5 -00" + rest, 9},
        {"0 ending the first chunk", filler + "1 0 5 0" + rest, STACKPOLY_CHUNK - 1},
        {"0 across two chunks", filler + "1 0 5 000" + rest, STACKPOLY_CHUNK + 1},
    };
    for (const auto &row : inputs) {
        Invocation how;
        how.in = Stdin::File;
        RunResult r = run_tool(how, row.input);
        EXPECT_EQ(r.exit_code, 0) << row.name << ": " << r.err;
        EXPECT_EQ(r.input_offset, row.offset) << row.name;
    }
}

} // namespace

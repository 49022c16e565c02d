// An independent machine: a small evaluator written here from the commands' meaning, in
// 128-bit integers that hold every step of a 64-bit word exactly, and the oracle for random
// streams of programs of every command, in both words, with and without --exact, at X from the
// edges of the word, faults of every kind among them.  stackvm --keep-going must give, for each
// program, what the evaluator gives at each X, and name on standard error the fault that the
// evaluator meets first.
#include "support.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// __extension__ keeps pedantic builds from warning about the non-standard 128-bit type.
__extension__ typedef __int128 Wide;

// std::to_string has no 128-bit overload, so values are narrowed when they fit in 64 bits and
// otherwise shown only by sign.
std::string text_of(Wide v) {
    if (v >= INT64_MIN && v <= INT64_MAX) return std::to_string(static_cast<std::int64_t>(v));
    return v < 0 ? "-big" : "big";
}

// What a program does at one x: its result, or the message of its first fault.
struct Outcome {
    // Holds a value exactly when fault is empty: run returns either a result with no message or a
    // message with no result.
    std::optional<Wide> result;
    std::string fault;
};

// A program as lines, evaluated from the meaning of each command.
struct Evaluator {
    int bits;
    bool exact;
    // These bounds decide both whether a NUM operand fits and whether a step overflows. A bits
    // value other than 32 means the 64-bit word.
    Wide low() const { return bits == 32 ? INT32_MIN : INT64_MIN; }
    Wide high() const { return bits == 32 ? INT32_MAX : INT64_MAX; }
    std::string word() const { return bits == 32 ? "a 32-bit word" : "a 64-bit word"; }

    // The fault of the program's text, its line (from `first`) and a word of its reason; none
    // when the text is sound.  The text is checked whole before any run.
    std::optional<std::pair<std::size_t, std::string>>
    text_fault(const std::vector<std::string> &lines) const {
        // Simulates only the stack depth, which starts at 1 for x. For each line, needs is how
        // many values must be present and adds is the net change, so a binary command needs 2 and
        // adds -1.
        std::size_t depth = 1;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::string &line = lines[i];
            const std::string name = line.substr(0, 3);
            int needs = 0, adds = 0;
            if (line == "DUP")
                needs = 1, adds = 1;
            else if (line == "SWP")
                needs = 2, adds = 0;
            else if (line == "INV")
                needs = 1, adds = 0;
            else if (line == "END")
                needs = 1, adds = 0;
            else if (line == "MUL" || line == "DIV" || line == "SUB" || line == "ADD")
                needs = 2, adds = -1;
            else if (name == "NUM" && line.size() > 4 && line[3] == ' ') {
                const std::string digits = line.substr(4);
                if (digits.find_first_not_of("0123456789") != std::string::npos ||
                    (digits.size() > 1 && digits[0] == '0'))
                    return std::make_pair(i, std::string("malformed NUM operand"));
                // The length test comes first because stoull throws on numbers beyond 64 bits; any
                // 19 digits still fit an unsigned 64-bit value. In the 32-bit word 2147483648
                // fails here, one above high().
                if (digits.size() > 19 || Wide{std::stoull(digits)} > high())
                    return std::make_pair(i, std::string("does not fit in"));
                adds = 1;
            } else
                return std::make_pair(i, std::string("unknown command"));
            // Tested before the depth changes: ADD as the first line finds depth 1, needs 2, and
            // is the fault.
            if (depth < static_cast<std::size_t>(needs))
                return std::make_pair(i, std::string("needs"));
            depth = static_cast<std::size_t>(static_cast<long>(depth) + adds);
            // END ends the check, so lines after it are not looked at. DUP then END arrives here
            // with depth 2 and is refused.
            if (line == "END") {
                if (depth != 1) return std::make_pair(i, std::string("END needs exactly 1 value"));
                return std::nullopt;
            }
        }
        return std::make_pair(lines.size() - 1, std::string("ends inside the program"));
    }

    // Runs a sound program at x: each step exact, then held to the word.
    Outcome run(const std::vector<std::string> &lines, Wide x) const {
        // The stack is not checked for size below, so the lines must have passed text_fault or be
        // the leading part of a program that did.
        std::vector<Wide> stack = {x};
        for (const std::string &line : lines) {
            Wide b = 0, a = 0, r = 0;
            const std::string name = line.substr(0, 3);
            if (name == "NUM") {
                stack.push_back(Wide{std::stoull(line.substr(4))});
                continue;
            }
            if (line == "DUP") {
                stack.push_back(stack.back());
                continue;
            }
            if (line == "SWP") {
                std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
                continue;
            }
            if (line == "END") return {stack.back(), ""};
            if (line == "INV") {
                a = stack.back();
                // Negating the lowest value of the word is the one INV that overflows; the wider
                // type holds the result, so the range test can see it.
                r = -a;
                if (r < low() || r > high())
                    return {std::nullopt, "INV of " + text_of(a) + " overflows " + word()};
                stack.back() = r;
                continue;
            }
            // b is removed while a stays in place, to be overwritten by the result at the end of
            // the loop.
            b = stack.back();
            stack.pop_back();
            a = stack.back();
            const std::string what = text_of(a) + " " + line + " " + text_of(b);
            // Both operands lie within the word, so even the largest product, 2^126, fits in 128
            // bits and can be compared with the bounds afterwards.
            if (line == "MUL") r = a * b;
            if (line == "SUB") r = a - b;
            if (line == "ADD") r = a + b;
            if (line == "DIV") {
                if (b == 0) return {std::nullopt, what + " is a division by zero"};
                r = a / b; // truncated toward zero
                // The remainder takes the sign of a: -7 DIV 2 gives -3 with remainder -1. That is
                // a fault under exact, while without it the -3 is kept.
                if (exact && a % b != 0 && r >= low() && r <= high())
                    return {std::nullopt, what + " leaves a remainder of " + text_of(a % b)};
            }
            if (r < low() || r > high()) return {std::nullopt, what + " overflows " + word()};
            stack.back() = r;
        }
        return {std::nullopt, "no END"};
    }
};

// A random program: mostly sound, with operands and X from the edges of the word, and now and
// then a line at fault.
std::vector<std::string> random_program(std::mt19937_64 &rng) {
    static const char *const ops[] = {"DUP", "SWP", "MUL", "DIV", "SUB", "ADD", "INV"};
    static const char *const operands[] = {"0",
                                           "1",
                                           "2",
                                           "3",
                                           "7",
                                           "65536",
                                           "2147483647",
                                           "2147483648",
                                           "4294967296",
                                           "4611686018427387904",
                                           "9223372036854775807"};
    // ADD is well formed and faults only when the stack is too shallow. Otherwise it leaves one
    // value fewer than the generator counts, which can make a later command fail.
    static const char *const broken[] = {
        "NUM 07", "NUM -1", "NUM 9223372036854775808", "nop", "MOD", "NUM", "ADD"};
    // Uniform over 0 to n - 1; n must be at least 1, or n - 1 wraps around.
    auto pick = [&rng](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::vector<std::string> lines;
    // The depth the program would have without its broken lines, which are added without being
    // counted.
    std::size_t depth = 1;
    const std::size_t length = 1 + pick(12);
    for (std::size_t i = 0; i < length; ++i) {
        if (pick(40) == 0) {
            lines.push_back(broken[pick(std::size(broken))]);
            continue;
        }
        // With fewer than two values only NUM or DUP is added, so the commands chosen further down
        // have the two operands that most of them need.
        if (depth < 2 || pick(3) == 0) {
            lines.push_back(pick(2) ? std::string("NUM ") + operands[pick(std::size(operands))]
                                    : "DUP");
            ++depth;
            continue;
        }
        const std::string op = ops[pick(std::size(ops))];
        lines.push_back(op);
        if (op == "DUP")
            ++depth;
        else if (op != "SWP" && op != "INV")
            --depth;
    }
    while (depth > 1 && pick(8) != 0) lines.push_back("ADD"), --depth;
    // The ADDs before this reduce the stack to one value, but each has a one in eight chance of
    // stopping early, so some programs reach END with too many values.
    lines.push_back("END");
    return lines;
}

TEST(Oracle, RandomProgramsOfEveryCommandWordAndX) {
    static const char *const edges[] = {"0",
                                        "1",
                                        "-1",
                                        "2",
                                        "-7",
                                        "65535",
                                        "2147483647",
                                        "-2147483648",
                                        "4294967296",
                                        "9223372036854775807",
                                        "-9223372036854775808"};
    std::mt19937_64 rng(23);
    std::size_t compared = 0;
    for (int round = 0; round < 60; ++round) {
        // Any six rounds in a row cover both words with and without --exact: of rounds 0 to 5,
        // round 0 is 64-bit exact and round 3 is 32-bit exact.
        const int bits = round % 2 ? 32 : 64;
        const bool exact = round % 3 == 0;
        const Evaluator machine{bits, exact};
        std::vector<std::string> xs;
        for (const char *x : edges) {
            const Wide v = std::stoll(x);
            // Edges outside the word are dropped before the random draw; each of the rest is kept
            // about half the time.
            if (v >= machine.low() && v <= machine.high() && rng() % 2) xs.push_back(x);
        }
        // Ensures that at least one X is passed even when the draws keep none.
        if (xs.empty()) xs.push_back("3");
        std::vector<std::vector<std::string>> programs;
        std::string stream;
        for (int k = 0; k < 20; ++k) {
            programs.push_back(random_program(rng));
            for (const std::string &line : programs.back()) stream += line + "\n";
            // The blank line between programs also counts as input, which is why first_line later
            // advances by the program's length plus one.
            stream += "\n";
        }
        std::vector<std::string> args = {"-k", "--bits", std::to_string(bits)};
        if (exact) args.push_back("--exact");
        // Some X values, such as -7, begin with a dash, so -- marks the end of the options before
        // them.
        args.push_back("--");
        args.insert(args.end(), xs.begin(), xs.end());
        RunResult r = run_stackvm(args, stream);
        std::istringstream out(r.out), err(r.err);
        std::size_t first_line = 1; // the input line of each program's first command
        bool any_fault = false;
        for (std::size_t k = 0; k < programs.size(); ++k) {
            const std::vector<std::string> &lines = programs[k];
            std::string got, want, fault;
            // Exactly one output line is read for each program, faulty or not, so a missing or
            // extra line shifts the comparisons after it.
            std::getline(out, got);
            const auto text = machine.text_fault(lines);
            if (text) {
                // A fault in the text means no run at any X, so three X values give "? ? ?".
                for (std::size_t i = 0; i < xs.size(); ++i) want += i ? " ?" : "?";
                fault = "stackvm: program " + std::to_string(k + 1) + ", line " +
                        std::to_string(first_line + text->first) + ": ";
            } else {
                for (std::size_t i = 0; i < xs.size(); ++i) {
                    const Outcome run = machine.run(lines, std::stoll(xs[i]));
                    // A fault at one X puts "?" in its place only; the other X values must still
                    // show their results.
                    want += (i ? " " : "") + (run.result ? text_of(*run.result) : std::string("?"));
                    if (!run.result && fault.empty())
                        fault = "stackvm: program " + std::to_string(k + 1) + ", line ";
                    // Only the first X that faults is described; once the text holds ": at x = ",
                    // later faults of this program add nothing to it.
                    if (!run.result && fault.find(": at x = ") == std::string::npos) {
                        // The line of the fault: the command whose step failed.
                        std::size_t line = 0;
                        // Runs ever longer beginnings of the program, each closed with an END, and
                        // keeps the length of the shortest that fails. For NUM 0, DIV, END the
                        // first line alone runs and the first two fail, so line is 2. This works
                        // because run does not check the depth at END.
                        for (std::size_t n = 1; n <= lines.size(); ++n) {
                            std::vector<std::string> part(lines.begin(),
                                                          lines.begin() + static_cast<long>(n));
                            part.push_back("END");
                            if (!machine.run(part, std::stoll(xs[i])).result && line == 0) line = n;
                        }
                        fault += std::to_string(first_line + line - 1) + ": at x = " + xs[i] +
                                 ": " + run.fault;
                    }
                }
            }
            EXPECT_EQ(got, want) << "round " << round << ", program " << k + 1 << ":\n" << stream;
            if (!fault.empty()) {
                any_fault = true;
                std::string line;
                // Reads one error line for each faulty program, in program order. Only its
                // beginning must match, so further words after the expected text are accepted.
                std::getline(err, line);
                EXPECT_EQ(line.compare(0, fault.size(), fault), 0) << line << "\nwanted " << fault;
                if (text) {
                    // For text faults the prefix stops after the line number, so the reason is
                    // looked for anywhere in the message.
                    EXPECT_NE(line.find(text->second), std::string::npos) << line;
                }
            }
            first_line += lines.size() + 1;
            ++compared;
        }
        // One faulty program among the twenty is enough for exit code 1, even though the others
        // still print their results.
        EXPECT_EQ(r.exit_code, any_fault ? 1 : 0);
    }
    // 60 rounds of 20 programs, which shows that no round was cut short.
    EXPECT_EQ(compared, 1200u);
}

} // namespace

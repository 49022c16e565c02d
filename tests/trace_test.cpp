// The trace as JSON Lines, held to the text trace.
#include "support.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The trace as JSON Lines says what the text trace says, line for line: each step's input line,
// command and stack; what it popped and pushed turns the stack before it into the one after;
// a fault of the run and one of the program's text end as objects naming the fault, with the
// message on standard error and the exit status of the text trace.
TEST(TraceAsJson, ReplaysTheTextTrace) {
    const std::string programs = run_stackpoly("2 1 5 3 -7\n5 0 -2147483648 10 2147483647 5 1 "
                                               "7 -1 9 0\n0\n")
                                     .out;
    const std::vector<std::string> xs = {"2", "-3", "9223372036854775807"};
    std::vector<std::string> args = {"-k", "--trace"};
    args.insert(args.end(), xs.begin(), xs.end());
    RunResult text = run_stackvm(args, programs);
    args.insert(args.begin() + 2, "--json");
    RunResult json = run_stackvm(args, programs);
    EXPECT_EQ(json.exit_code, text.exit_code);
    EXPECT_EQ(json.err, text.err);
    ASSERT_NE(text.err, "") << "the largest x overflows";

    // The members of one object as written, in order: each name, and its value as its text
    // (a string without its quotes, an array without its brackets).  No <regex>: g++'s
    // warnings about its own headers fail the sanitized build.
    auto members = [](const std::string &object) {
        std::vector<std::pair<std::string, std::string>> out;
        std::size_t at = 1;
        while (at < object.size() && object[at] == '"') {
            const std::size_t name_end = object.find('"', at + 1);
            std::string name = object.substr(at + 1, name_end - at - 1), value;
            at = name_end + 2; // past the quote and the colon
            if (object[at] == '"') {
                for (++at; object[at] != '"'; ++at) {
                    if (object[at] == '\\')
                        value += object[++at];
                    else
                        value += object[at];
                }
                ++at;
            } else if (object[at] == '[') {
                const std::size_t end = object.find(']', at);
                value = object.substr(at + 1, end - at - 1);
                at = end + 1;
            } else {
                const std::size_t end = object.find_first_of(",}", at);
                value = object.substr(at, end - at);
                at = end;
            }
            out.emplace_back(name, value);
            if (object[at] == ',') ++at;
        }
        return out;
    };
    auto names = [](const std::vector<std::pair<std::string, std::string>> &all) {
        std::string joined;
        for (const auto &member : all) joined += member.first + " ";
        return joined;
    };
    auto values = [](const std::string &list) {
        std::vector<std::string> out;
        std::istringstream in(list);
        for (std::string v; std::getline(in, v, ',');) out.push_back(v.substr(1, v.size() - 2));
        return out;
    };
    std::istringstream text_lines(text.out), json_lines(json.out);
    std::string head, want, got;
    std::vector<std::string> before;
    std::size_t steps = 0, faults = 0;
    while (std::getline(json_lines, got)) {
        ASSERT_TRUE(got.size() > 2 && got.front() == '{' && got.back() == '}') << got;
        const auto m = members(got);
        if (names(m) == "program x line fault ") {
            ++faults;
            EXPECT_NE(text.err.find("program " + m[0].second + ", line " + m[2].second +
                                    ": at x = " + m[1].second + ": " + m[3].second + "\n"),
                      std::string::npos)
                << got;
            continue;
        }
        ASSERT_EQ(names(m), "program x line command popped pushed stack ") << got;
        const std::string program = m[0].second, x = m[1].second;
        if (head != "program " + program + ", x = " + x) {
            ASSERT_TRUE(std::getline(text_lines, head));
            ASSERT_EQ(head, "program " + program + ", x = " + x);
            before = {x};
        }
        ASSERT_TRUE(std::getline(text_lines, want));
        std::istringstream fields(want);
        std::string line, command, operand, value;
        fields >> line >> command;
        if (command == "NUM") fields >> operand, command += " " + operand;
        std::vector<std::string> stack;
        while (fields >> value) stack.push_back(value);
        EXPECT_EQ(m[2].second, line) << got;
        EXPECT_EQ(m[3].second, command) << got;
        EXPECT_EQ(values(m[6].second), stack) << got;
        std::vector<std::string> popped = values(m[4].second), pushed = values(m[5].second);
        ASSERT_LE(popped.size(), before.size()) << got;
        EXPECT_TRUE(std::equal(popped.begin(), popped.end(), before.end() - popped.size())) << got;
        before.resize(before.size() - popped.size());
        before.insert(before.end(), pushed.begin(), pushed.end());
        EXPECT_EQ(before, stack) << got;
        before = stack;
        ++steps;
    }
    EXPECT_FALSE(std::getline(text_lines, want)) << want;
    EXPECT_GT(steps, 100u);
    EXPECT_EQ(faults, 2u) << "both programs overflow at the largest x";

    // A fault of the program's text, before any run: its object has no x, and its reason is
    // escaped as JSON escapes it.
    RunResult bad = run_stackvm({"--trace", "--json", "1"}, "NUM 1\nnop \"\\\nEND\n");
    EXPECT_EQ(bad.exit_code, 1);
    EXPECT_EQ(bad.out,
              std::string(R"({"program":1,"line":2,"fault":"unknown command \"nop \\\"\\\\\""})") +
                  "\n");
}

} // namespace

// The layouts --check tells apart, in-process: every program stackpoly writes in either form is
// known as that form's, whatever its points, and a program with one command more, less or
// moved is the writer's own.
#include "layout.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The programs of a stream, each from its first command to its END line.
std::vector<std::string> programs_in(const std::string &stream) {
    std::vector<std::string> programs;
    for (std::size_t at = 0, end; (end = stream.find("END\n", at)) != std::string::npos;) {
        programs.push_back(stream.substr(at, end + 4 - at));
        at = stream.find_first_not_of('\n', end + 4);
        if (at == std::string::npos) break;
    }
    return programs;
}

TEST(Layout, EveryProgramOfEachFormIsKnownAsItsOwn) {
    std::mt19937_64 rng(11);
    std::vector<Points> cases;
    for (int i = 0; i < 200; ++i) cases.push_back(random_case(rng));
    const std::string input = format_input(cases);
    const struct {
        std::vector<std::string> args;
        layout::Layout layout;
    } forms[] = {{{}, layout::Layout::DEFAULT}, {{"--form", "horner"}, layout::Layout::HORNER}};
    for (const auto &form : forms) {
        Invocation how;
        how.args = form.args;
        const std::vector<std::string> programs = programs_in(run_tool(how, input).out);
        ASSERT_EQ(programs.size(), cases.size());
        for (const std::string &program : programs) {
            EXPECT_EQ(layout::of(program), form.layout) << program;
            // One command more, one less, the first two unlike lines swapped: the writer's own.
            std::size_t at = 0, next = program.find('\n') + 1, after = program.find('\n', next) + 1;
            while (program.compare(at, next - at, program, next, after - next) == 0)
                at = next, next = after, after = program.find('\n', next) + 1;
            const std::string edits[] = {
                "DUP\n" + program.substr(0, program.size() - 4) + "SWP\nEND\n",
                program.substr(program.find('\n') + 1),
                program.substr(0, at) + program.substr(next, after - next) +
                    program.substr(at, next - at) + program.substr(after),
            };
            for (const std::string &edit : edits)
                EXPECT_EQ(layout::of(edit), layout::Layout::OTHER) << edit;
        }
    }
    EXPECT_EQ(layout::of(""), layout::Layout::OTHER);
    EXPECT_EQ(layout::of("NUM 5\nDIV\nEND\n"), layout::Layout::OTHER);
}

} // namespace

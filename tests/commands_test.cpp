// One list of command names: the machine's table (STACKVM_COMMANDS).  stackpoly stands alone and
// keeps its own copy, to tell a file of programs given for cases, and so do the fuzz targets'
// reader of cases and the reference's prose; each is held to the table both ways, naming what
// differs.  And each command of the table, where a first count is wanted, draws the hint from
// stackpoly and from stackvm --check alike.
#include "machine.hpp"
#include "support.hpp"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

// The names between `open` and the next `close` of `text`, each in `quote`s.
std::set<std::string> names_in(const std::string &text, const std::string &open,
                               const std::string &close, char quote) {
    std::set<std::string> names;
    const std::size_t from = text.find(open);
    if (from == std::string::npos) return names;
    const std::size_t to = text.find(close, from + open.size());
    for (std::size_t at = from + open.size(); at < to;) {
        const std::size_t start = text.find(quote, at);
        if (start == std::string::npos || start >= to) break;
        const std::size_t end = text.find(quote, start + 1);
        names.insert(text.substr(start + 1, end - start - 1));
        at = end + 1;
    }
    return names;
}

TEST(Commands, EveryListIsTheMachinesTable) {
    std::set<std::string> table;
    for (const machine::Command &c : machine::commands) table.insert(c.name);
    const struct {
        const char *where;
        std::set<std::string> names;
    } lists[] = {
        {"program.cpp's is_command", names_in(read_file(SOURCE_DIR "/program.cpp"),
                                              "static const char commands[][4] = {", "};", '"')},
        {"fuzz/reference.cpp's reader of cases",
         names_in(read_file(SOURCE_DIR "/fuzz/reference.cpp"), "const char *const commands[] = {",
                  "};", '"')},
        {"docs/reference.md's list of the machine's commands",
         names_in(read_file(SOURCE_DIR "/docs/reference.md"), "one of the machine's commands (",
                  ")", '`')},
    };
    for (const auto &list : lists) {
        for (const std::string &name : table)
            EXPECT_TRUE(list.names.count(name)) << list.where << " lacks the command " << name;
        for (const std::string &name : list.names)
            EXPECT_TRUE(table.count(name))
                << list.where << " names " << name << ", which the machine's table lacks";
    }
}

TEST(Commands, EachOneWhereACountIsWantedDrawsTheHint) {
    for (const machine::Command &c : machine::commands) {
        const std::string input = std::string(c.name) + "\n";
        RunResult r = run_stackpoly(input);
        EXPECT_NE(r.err.find("(is this a file of programs? cases are wanted here)"),
                  std::string::npos)
            << "stackpoly, for a file that begins with " << c.name << ": " << r.err;
        TempFile cases(input);
        r = run_stackvm({"--check", cases.path}, run_stackpoly("1 0 5\n0\n").out);
        EXPECT_NE(r.err.find("(is this a file of programs? cases are wanted here)"),
                  std::string::npos)
            << "stackvm --check, for a file of cases that begins with " << c.name << ": " << r.err;
    }
}

} // namespace

// stackpoly-cases: the cases it writes are valid, of the kind asked for, and the same bytes for
// the same options on every machine; its command line keeps the tools' conventions.
#include "support.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace {

RunResult run_generator(const std::vector<std::string> &args) {
    Invocation how;
    how.path = STACKPOLY_CASES_PATH;
    how.args = args;
    return run_tool(how, "");
}

// The cases of a generator's output, read as stackpoly reads them; fails the test unless the
// text is counts and pairs, one case or pair a line, ended by the 0 alone.
std::vector<Points> read_cases(const std::string &text) {
    std::vector<Points> cases;
    std::istringstream in(text);
    int n = -1;
    while (in >> n && n != 0) {
        Points points;
        for (int i = 0; i < n; ++i) {
            std::pair<int, std::int64_t> point;
            in >> point.first >> point.second;
            points.push_back(point);
        }
        cases.push_back(points);
    }
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(text.size() >= 2 && text.compare(text.size() - 2, 2, "\n0") != 0 &&
                text.compare(text.size() - 2, 2, "0\n") == 0);
    return cases;
}

struct Kind {
    const char *values;
    std::int64_t most;  // the largest magnitude a value may have
    bool reaches_large; // some value lies beyond the small ones
};

void PrintTo(const Kind &row, std::ostream *os) {
    *os << row.values;
}

class Kinds : public testing::TestWithParam<Kind> {};

// Every kind of values makes cases that stackpoly turns into programs, all right under
// stackvm --check; the values are of the kind, and the points number 1 to 5, each x once.
TEST_P(Kinds, CasesPassThroughStackpolyAndCheckRight) {
    const Kind &kind = GetParam();
    RunResult generated = run_generator({"-n", "300", "-s", "11", "--values", kind.values});
    ASSERT_EQ(generated.exit_code, 0) << generated.err;
    EXPECT_EQ(generated.err, "");
    std::vector<Points> cases = read_cases(generated.out);
    ASSERT_EQ(cases.size(), 300u);
    bool large = false;
    std::vector<int> sizes(6);
    for (const Points &points : cases) {
        ++sizes[points.size()];
        std::vector<bool> taken(11);
        for (const auto &[x, y] : points) {
            ASSERT_TRUE(x >= 0 && x <= 10 && !taken[x]) << x;
            taken[x] = true;
            EXPECT_LE(y < 0 ? -y : y, kind.most);
            large = large || y > 100 || y < -100;
        }
    }
    EXPECT_EQ(large, kind.reaches_large);
    for (int n = 1; n <= 5; ++n) EXPECT_GT(sizes[n], 0) << n << " points";

    RunResult programs = run_stackpoly(generated.out);
    ASSERT_EQ(programs.exit_code, 0) << programs.err;
    TempFile file(generated.out);
    RunResult checked = run_stackvm({"--check", file.path}, programs.out);
    EXPECT_EQ(checked.exit_code, 0);
    EXPECT_EQ(checked.out, "");
    EXPECT_EQ(checked.err, "");
}

INSTANTIATE_TEST_SUITE_P(Table, Kinds,
                         testing::Values(Kind{"small", 100, false}, Kind{"mixed", 2147483648, true},
                                         Kind{"full", 2147483648, true}, Kind{"zero", 0, false}),
                         [](const auto &row) { return std::string(row.param.values); });

// The same options give the same bytes, here and on any machine: these bytes are fixed by the
// seed alone.  Another seed gives others.
TEST(Generator, SameSeedSameBytesOnEveryMachine) {
    const std::string fixed = "5\n4 72105175\n10 -1791300752\n6 1071300230\n2 1409078865\n"
                              "0 1774428790\n5\n10 -172339529\n1 -552625884\n9 -1940090773\n"
                              "4 1401711116\n8 -1042294150\n0\n";
    EXPECT_EQ(run_generator({"--count=2", "--seed=7", "--points=5", "--values=full"}).out, fixed);
    RunResult again = run_generator({"-n", "2000", "-s", "123"});
    EXPECT_EQ(run_generator({"-n", "2000", "-s", "123"}).out, again.out);
    EXPECT_NE(run_generator({"-n", "2000", "-s", "124"}).out, again.out);
}

TEST(Generator, FixedPointsAndNoCases) {
    for (const Points &points : read_cases(run_generator({"-n", "50", "-p", "3"}).out))
        EXPECT_EQ(points.size(), 3u);
    RunResult none = run_generator({"--count", "0"});
    EXPECT_EQ(none.exit_code, 0);
    EXPECT_EQ(none.out, "0\n");
}

// Shards: K files, each ended by its own 0, whose cases joined in order are those of one run,
// the first N mod K holding one case more.
TEST(Generator, ShardsJoinedAreOneRun) {
    const std::string whole = run_generator({"-n", "23", "-s", "9", "-y", "full"}).out;
    char folder[] = "/tmp/stackpoly-shards-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string prefix = std::string(folder) + "/part";
    RunResult r =
        run_generator({"-n", "23", "-s", "9", "-y", "full", "--shards", "5", "--prefix", prefix});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    std::vector<Points> joined;
    for (int k = 1; k <= 5; ++k) {
        const std::string path = prefix + std::to_string(k);
        std::ifstream file(path);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        const std::vector<Points> cases = read_cases(text);
        EXPECT_EQ(cases.size(), k <= 3 ? 5u : 4u) << path;
        joined.insert(joined.end(), cases.begin(), cases.end());
        std::remove(path.c_str());
    }
    rmdir(folder);
    EXPECT_EQ(joined, read_cases(whole));
}

struct Mistake {
    const char *name;
    std::vector<std::string> args;
    std::string err; // the first line on standard error, after "stackpoly-cases: "
};

void PrintTo(const Mistake &row, std::ostream *os) {
    *os << row.name;
}

class Mistakes : public testing::TestWithParam<Mistake> {};

// A bad command line: one line naming it, the hint, exit status 2, and nothing written.
TEST_P(Mistakes, AreUsageErrors) {
    RunResult r = run_generator(GetParam().args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "stackpoly-cases: " + GetParam().err + "\nTry 'stackpoly-cases --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Mistakes,
    testing::Values(
        Mistake{"CountNotANumber",
                {"-n", "ten"},
                "invalid value 'ten' for --count (a whole number from 0)"},
        Mistake{"CountNegative",
                {"--count=-1"},
                "invalid value '-1' for --count (a whole number from 0)"},
        Mistake{"SeedBeyond64Bits",
                {"-s", "18446744073709551616"},
                "invalid value '18446744073709551616' for --seed (a whole number from 0 to "
                "18446744073709551615)"},
        Mistake{
            "SixPoints", {"--points", "6"}, "invalid value '6' for --points (1 to 5, or mixed)"},
        Mistake{"UnknownValues",
                {"-y", "huge"},
                "invalid value 'huge' for --values (small, mixed, full or zero)"},
        Mistake{"ValueMissing",
                {"--seed"},
                "option '--seed' needs a value: a whole number from 0 to 18446744073709551615"},
        Mistake{
            "ShardsWithoutPrefix", {"--shards", "2"}, "--shards needs --prefix: the files' names"},
        Mistake{"NoShards",
                {"--shards=0", "--prefix=p"},
                "invalid value '0' for --shards (a whole number from 1)"},
        Mistake{"Argument",
                {"cases.txt"},
                "unexpected argument 'cases.txt' (stackpoly-cases takes options alone)"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace

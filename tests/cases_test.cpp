// The reader of cases of stackvm --check, as a library: the cases it reads and the faults it meets,
// the same wherever its input is cut into reads.
#include "bad_cases.hpp"
#include "cases.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

namespace {

// What a reader made of a text: the cases it read, completed, then the fault it met (line 0:
// none, the terminating 0).
struct Reading {
    std::vector<Points> cases;
    std::uint64_t line = 0;
    std::string what;
    bool operator==(const Reading &other) const {
        return cases == other.cases && line == other.line && what == other.what;
    }
};

// Reads all the cases of `text`, handed to the reader in reads that end at the offsets `cuts`
// (in increasing order) and at most `most` bytes long.  One reader serves every call,
// restarted, as the fuzz target uses it: whatever a reading left behind would change the next.
Reading read(const std::string &text, std::vector<std::size_t> cuts, std::size_t most = ~0ul) {
    std::size_t at = 0, next_cut = 0;
    static cases::Reader reader(nullptr);
    reader.restart([&](char *buf, std::size_t size) {
        std::size_t end = std::min(text.size(), at + std::min(size, most));
        while (next_cut < cuts.size() && cuts[next_cut] <= at) ++next_cut;
        if (next_cut < cuts.size()) end = std::min(end, cuts[next_cut]);
        text.copy(buf, end - at, at);
        std::size_t n = end - at;
        at = end;
        return n;
    });
    Reading reading;
    try {
        for (cases::Case c; reader.next(c);) {
            Points points;
            for (std::size_t i = 0; i < 5; ++i)
                points.push_back({static_cast<int>(c.x[i]), c.y[i]});
            reading.cases.push_back(points);
        }
    } catch (const cases::BadCase &bad) {
        reading.line = bad.line;
        reading.what = bad.what;
    }
    return reading;
}

void PrintTo(const Reading &reading, std::ostream *os) {
    *os << reading.cases.size() << " cases, then line " << reading.line << ": " << reading.what;
}

// Every offset to cut `text` at, or some spread over it for a long one.
std::vector<std::size_t> offsets(const std::string &text) {
    std::vector<std::size_t> at;
    std::size_t step = text.size() <= 4096 ? 1 : 997;
    for (std::size_t i = 0; i <= text.size(); i += step) at.push_back(i);
    return at;
}

class CaseReader : public testing::TestWithParam<BadInput> {};

// Each bad input: the kept cases, then the fault stackpoly gives, however the input is cut.
TEST_P(CaseReader, StopsWhereProgramStopsWhereverItsInputIsCut) {
    const BadInput &row = GetParam();
    Reading whole = read(row.input, {});
    Reading kept = read(row.kept + "0\n", {});
    EXPECT_EQ(whole.cases, kept.cases);
    EXPECT_EQ(whole.line, row.line);
    EXPECT_EQ(whole.what, row.what);
    for (std::size_t at : offsets(row.input))
        EXPECT_EQ(read(row.input, {at}), whole) << "cut at " << at;
    if (row.input.size() <= 4096) {
        EXPECT_EQ(read(row.input, {}, 1), whole) << "a byte at a time";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, CaseReader, testing::ValuesIn(bad_inputs()),
                         [](const auto &row) { return row.param.name; });

// Valid inputs, odd ones among them, read to their cases, completed, wherever they are cut.
TEST(CaseReader, ReadsValidInputsWhereverTheyAreCut) {
    const std::pair<std::string, std::vector<Points>> inputs[] = {
        {"\xEF\xBB\xBF"
         "2\r\n1 5\r\n3 -7\r\n0\r\n",
         {{{1, 5}, {3, -7}, {0, 0}, {2, 0}, {4, 0}}}},
        {"+1 +00 -0007\n02 0010 +0 01 -00\n0",
         {{{0, -7}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, {{10, 0}, {1, 0}, {0, 0}, {2, 0}, {3, 0}}}},
        {"5 0 99999999 1 -100000000 2 999999999 3 -1000000000 4 1000000001\n0\n",
         {{{0, 99999999}, {1, -100000000}, {2, 999999999}, {3, -1000000000}, {4, 1000000001}}}},
        {"\t3 0 -2147483648\f10 2147483647\v5 -0000000000000000000000002147483647\n-0 junk",
         {{{0, INT32_MIN}, {10, INT32_MAX}, {5, -INT32_MAX}, {1, 0}, {2, 0}}}},
    };
    for (const auto &[input, cases] : inputs) {
        SCOPED_TRACE(input);
        Reading want;
        want.cases = cases;
        for (std::size_t at : offsets(input)) EXPECT_EQ(read(input, {at}), want) << "cut at " << at;
        EXPECT_EQ(read(input, {}, 1), want) << "a byte at a time";
    }
}

} // namespace

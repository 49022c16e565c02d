// Realignment for `stackvm --check`: once a program is wrong for the case at its place, how the
// two streams pair up from there.  The choice is pure: it sees only which program fits which
// case, and writes nothing; the checker reports the steps it returns.
//
// The report is a least-cost alignment of the streams.  Each program is paired with a case, in
// order, or left without one, and each case the same.  A program right for its case costs
// RIGHT, two neighbours that fit each other's cases and not their own (a swap) SWAPPED, a
// program paired with a case it is wrong for WRONG, a program or case without its pair LONE.
// Among the alignments of least cost, the one whose first departure from position comes latest
// is the report.  Since a wrong pair costs less than a lone program and a lone case, a least-cost
// alignment is a chain of fitting pairs (and swaps) whose gaps of a programs and b cases are
// filled with min(a, b) wrong pairs first, then |a - b| lone programs or cases, for
// WRONG * min(a, b) + LONE * |a - b|.  The planner follows the fitting pairs, not every pair.
//
// What follows the streams read ahead is not known: each decision is made with at least HORIZON
// programs and cases in view (or all there are), counting each program or case in view past the
// last fitting pair as if its pair could come after the view.  Wherever no decision needs to see
// further, the report is the least-cost alignment of the whole streams: that covers every slip
// of up to HORIZON / 2 programs or cases.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plan {

// What each step of an alignment costs.
constexpr long RIGHT = 0, SWAPPED = 1, WRONG = 2, LONE = 3;

// The fewest programs and cases in view past the head when a decision is made, each stream that
// goes on further.
constexpr std::size_t HORIZON = 2010;

// What one reckoning takes in view: the decisions of the next HORIZON programs and cases are
// made from it.
constexpr std::size_t WINDOW = 2 * HORIZON;

// The most cases one program is held to fit: among alike cases (the same points), the nearest
// to its place stand for the rest.
constexpr std::size_t ALIKE = 8;

// A program that cannot be held against a case: it is known only at its own case's x.
constexpr int NOT_KNOWN = -1;

// What the checker has read ahead, numbered from 0 at the head: program 0 is wrong for case 0.
class View {
  public:
    virtual ~View() = default;
    // The place in its stream of program 0 and case 0, counted from the first.
    virtual std::uint64_t first_program() const = 0;
    virtual std::uint64_t first_case() const = 0;
    virtual std::size_t programs() const = 0;
    virtual std::size_t cases() const = 0;
    virtual bool programs_end() const = 0; // no program follows the last one shown
    virtual bool cases_end() const = 0;    // no case follows the last one shown
    // No more cases can be read ahead, though the cases do not end there: a case at fault
    // stops them, and what follows it is not known.
    virtual bool cases_blocked() const = 0;
    // True when program a gives every point of case b its y.
    virtual bool fits(std::size_t a, std::size_t b) const = 0;
    // At how many points of case b program a is wrong, 1 to 5 (5 for a program whose text is
    // at fault), or NOT_KNOWN.
    virtual int misses(std::size_t a, std::size_t b) const = 0;
    // Adds to `out` the cases in view that program a fits, each once; of alike cases, at least
    // the ALIKE nearest to case a.
    virtual void fitting(std::size_t a, std::vector<std::size_t> &out) const = 0;
};

// One step, from the head: a program paired with a case (right or wrong), two programs that fit
// each other's cases, or a run of programs or cases without their pair.
enum class Kind { PAIR, SWAP, LONE_PROGRAMS, LONE_CASES };
struct Step {
    Kind kind;
    std::size_t count = 1; // of lone programs or cases; 1 for a pair or a swap
};

struct Plan {
    Step step{Kind::PAIR};
    // When more must be in view to decide, and a stream goes on: how many programs and cases to
    // read ahead before asking again; 0 when the step stands.
    std::size_t wants = 0;
};

// The cost of the least-cost alignment of a gap of `programs` and `cases` between fitting pairs.
long gap(long programs, long cases);

// Decides, head by head, the first step of the least-cost alignment from the head.  It keeps
// what it reckoned over a window of the streams for the heads that follow, so that a run of
// wrong programs costs one reckoning for each HORIZON of them.
class Planner {
  public:
    Plan next(const View &view);

  private:
    // A fitting pair or a swap, by the program and case it starts at (from the first of each
    // stream), and the least cost from after it to the end of the window.
    struct Link {
        long i, j;
        bool swap;
        long after = NONE;
        std::size_t diagonal = 0; // its place among the diagonals that hold links
        long d() const { return i - j; }
        long size() const { return swap ? 2 : 1; }
    };
    // No value yet: more than any cost.
    static constexpr long NONE = LONG_MAX / 4;
    // The least of a value on each of a run of diagonals, kept in a tree of their halves.
    struct Least {
        std::size_t size = 0;
        std::vector<long> value;
        void reset(std::size_t n);
        void lower(std::size_t at, long v); // the value at `at` is at most v
        void set(std::size_t at, long v);
        void clear(std::size_t at); // back to NONE, after lowers alone
        long in(std::size_t from, std::size_t to) const;
    };
    void reckon(const View &view);
    void settle(std::size_t lo, std::size_t hi);
    void spread(std::size_t lo, std::size_t mid, std::size_t hi, bool up);
    bool covers(long i, long j) const;
    long rest(long i, long j) const;
    long least_from(long i, long j);
    void pass(std::size_t k, bool up);
    std::size_t diagonal_from(long d) const;
    long through(const Link &link, long i, long j) const;
    static long onwards(const Link &link);
    static long above(const Link &link);
    static long below(const Link &link);

    bool reckoned_ = false;
    long first_i_ = 0, first_j_ = 0; // the head of the window reckoned
    long end_i_ = 0, end_j_ = 0;     // the first program and case past it
    bool programs_end_ = false, cases_end_ = false, cases_stop_ = false;
    std::vector<Link> links_;          // by diagonal (i - j), then in order along it
    std::vector<std::size_t> rows_;    // the links by program, then case
    std::vector<std::size_t> columns_; // the links by case, then program
    std::vector<std::size_t> order_;   // the links from the last to the first
    std::vector<long> diagonals_;      // each diagonal that holds links, in order
    std::vector<std::size_t> starts_;  // where each diagonal's links start in links_, and the end
    // Reckoning: the sweep's halves and its least values per diagonal.
    std::vector<std::size_t> sweep_from_, sweep_to_;
    Least sweep_;
    // The heads: for each link, the least of above() (below()) over it and the links after it on
    // its diagonal; for each diagonal, its first link not passed by the head's case (program),
    // and the least values of those; how many links the head has passed, by case and program.
    std::vector<long> tail_above_, tail_below_;
    std::vector<std::size_t> first_above_, first_below_;
    Least ahead_above_, ahead_below_;
    std::size_t passed_case_ = 0, passed_program_ = 0;
};

} // namespace plan

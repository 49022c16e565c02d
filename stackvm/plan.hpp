// Realignment for `stackvm --check`: once a program is wrong for the case at its place, whether
// the programs and cases read ahead say that the two streams slipped apart there.  The choice
// is pure: it sees only which program fits which case, and how badly, and writes nothing; the
// checker reports the steps it returns.
//
// Position comes first: a program is paired with the case at its own place, and wrong there,
// unless a shifted pairing makes more programs right than it leaves out.  A slip is named only
// where the programs or cases shifted by it are right, and a tie goes to position, so that a
// writer whose programs are all wrong, or a file of cases that is not theirs, is read as wrong
// programs in place, and runs of alike cases do not make a slip out of a wrong program.
#pragma once

#include <cstddef>
#include <vector>

namespace plan {

// How far past a slip the planner weighs the pairs it shifts, beyond the slip's own length:
// a slip of s is weighed over s + NEAR pairs, and must make more than s of them right.
constexpr std::size_t NEAR = 10;

// The longest slip found: a run of this many lone programs or cases.
constexpr std::size_t FAR = 1000;

// The most the planner asks to see ahead, programs and cases: enough to weigh the longest slip.
constexpr std::size_t LOOK = 2 * FAR + NEAR;

// A program that cannot be held against a case: it is known only at its own case's x.
constexpr int NOT_KNOWN = -1;

// What the checker has read ahead, numbered from 0 at the head: program 0 is wrong for case 0.
class View {
  public:
    virtual ~View() = default;
    virtual std::size_t programs() const = 0;
    virtual std::size_t cases() const = 0;
    virtual bool programs_end() const = 0; // no program follows the last one shown
    virtual bool cases_end() const = 0;    // no case follows the last one shown (a case at
                                           // fault does not end them: what follows is not known)
    // True when program a gives every point of case b its y.
    virtual bool fits(std::size_t a, std::size_t b) const = 0;
    // At how many points of case b program a is wrong, 1 to 5 (5 for a program whose text is
    // at fault), or NOT_KNOWN.
    virtual int misses(std::size_t a, std::size_t b) const = 0;
    // True when cases b and c hold the same points: one is as good a pair as the other.
    virtual bool alike_cases(std::size_t b, std::size_t c) const = 0;
    // True when programs a and c give the same at every x they are known at, faults alike.
    virtual bool alike_programs(std::size_t a, std::size_t c) const = 0;
    // Adds to `out` the cases that program a fits (others may come too, and some twice): those
    // that share a point with it.  The planner keeps those it fits.
    virtual void cases_near(std::size_t a, std::vector<std::size_t> &out) const = 0;
    // Adds to `out` the programs that may fit case b, as cases_near does.
    virtual void programs_near(std::size_t b, std::vector<std::size_t> &out) const = 0;
};

// One step, from the head: a program paired with a case (right or wrong), two programs that fit
// each other's cases, or a run of programs or cases without their pair.
enum class Kind { PAIR, SWAP, LONE_PROGRAMS, LONE_CASES };
struct Step {
    Kind kind;
    std::size_t count = 1; // of lone programs or cases; 1 for a pair or a swap
};

struct Plan {
    std::vector<Step> steps; // one step, or a run and the pair after it
    // When more than the view holds must be seen to judge, and a stream goes on: how many
    // programs and cases to read ahead before asking again; 0 when the plan stands.
    std::size_t wants = 0;
};

// What the head pair is, from what the view holds: a swap, when programs 0 and 1 fit each
// other's cases, program 1 is wrong for its own, and what follows is right or ends; a slip, when a
// run of lone programs or cases followed by shifted pairs makes more of those pairs right than the
// run and the shift leave without their pair (beyond what the ends of the streams leave anyway);
// otherwise the head program paired, wrong, with the head case.  A slip is met where the head
// program or case, or the next, finds its pair; where the head program misses fewer points of the
// case after the run than of its own, the run comes first and that pair after it.  Of the slips
// believed, the one that beats position most, the shortest on a tie.  When a stream goes on past
// the view and the slip cannot be weighed yet, or none was found within it, `wants` asks for more.
Plan realign(const View &view);

// The head program paired with the head case, or, when it cannot be held against it (it is
// known only at the x of another case), left without one: the plan when nothing more can be
// read to judge by.
Plan in_place(const View &view);

} // namespace plan

// Realignment for `stackvm --check`: once a program is wrong for its case, which of the programs
// and cases read ahead pair with which.  The choice is pure: it sees only which program fits
// which case, and how badly, and writes nothing; the checker reports the steps it returns.
#pragma once

#include <cstddef>
#include <vector>

namespace plan {

// How far the planner looks for a place where the streams come back into step at the cost of
// a full alignment (as diff weighs its edits): programs and cases.
constexpr std::size_t NEAR = 10;

// How far the checker reads ahead, programs and cases, when no place is in step near: slips of
// up to FAR - NEAR in a row are found.
constexpr std::size_t FAR = 1000 + NEAR;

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
    // Adds to `out` the cases that program a fits (others may come too, and some twice): those
    // that share a point with it.  The planner keeps those it fits.
    virtual void cases_near(std::size_t a, std::vector<std::size_t> &out) const = 0;
    // Adds to `out` the programs that may fit case b, as cases_near does.
    virtual void programs_near(std::size_t b, std::vector<std::size_t> &out) const = 0;
};

// One step of an alignment, from the head: a program paired with a case (right or wrong), two
// programs that fit each other's cases, or a run of programs or cases without their pair.
enum class Kind { PAIR, SWAP, LONE_PROGRAMS, LONE_CASES };
struct Step {
    Kind kind;
    std::size_t count = 1; // of lone programs or cases; 1 for a pair or a swap
};

// Where the steps lead.
enum class End {
    STEP, // to a place back in step: a right pair followed by another, or by the end of a stream
    EDGE, // to the end of a stream, with nothing in step before it
    LOST  // nowhere in sight: the head program is paired with the head case (or left, when it
          // cannot be held against it), and the next head is planned again
};

struct Plan {
    std::vector<Step> steps;
    End end = End::LOST;
};

// The alignment of what the view holds, from its wrong head pair, to a place in step: a right
// pair followed by `evidence` - 1 more (2 in all as a rule; more once the streams are out of
// step, so that alike cases met by chance do not look like a slip), or by the end of a stream.
// Near, it is the cheapest whole alignment of NEAR programs and cases through such a place,
// where a wrong pair costs less than a lone program or case, and less the fewer points it
// misses; a program that is in step with other cases is never paired wrong.  Two programs that
// fit each other's cases are a swap.  Past NEAR, the shortest run of lone programs or cases,
// alone or beside the wrong head pair, after which NEAR pairs are right.
Plan realign(const View &view, std::size_t evidence = 2);

} // namespace plan

// Realignment: whether the programs and cases read ahead say that the streams slipped apart.
#include "plan.hpp"

#include <algorithm>

namespace plan {

namespace {

// A slip that may explain the head: `count` lone programs or cases, then program `a` + i paired
// with case `b` + i.
struct Shift {
    Kind kind;
    std::size_t count;
    std::size_t a, b; // the first shifted pair
    std::size_t at;   // found where the pair of the head (0) or of the next (1) is right
};

Shift shift(Kind kind, std::size_t count, std::size_t at) {
    return Shift{kind, count, kind == Kind::LONE_PROGRAMS ? count : 0,
                 kind == Kind::LONE_CASES ? count : 0, at};
}

// The programs and cases a reading leaves without their pair where the streams end, as far as
// the view shows them: `programs` and `cases` are what it pairs one to one from its first pair.
std::size_t left_at_ends(const View &view, std::size_t programs, std::size_t cases) {
    std::size_t left = 0;
    if (view.programs_end() && cases > programs) left += cases - programs;
    if (view.cases_end() && programs > cases) left += programs - cases;
    return left;
}

// How many programs and cases the view must hold to weigh the slip; each stream that ends
// sooner holds what it has.
std::size_t needed(const Shift &slip) {
    return 2 * slip.count + NEAR;
}

bool can_weigh(const View &view, const Shift &slip) {
    return (view.programs_end() || view.programs() >= needed(slip)) &&
           (view.cases_end() || view.cases() >= needed(slip));
}

// By how much the slip beats position: the pairs it makes right over count + NEAR shifted pairs
// (or up to the end of a stream), less those that position makes right over as many programs
// and cases, less the programs and cases it leaves without their pair beyond those that
// position leaves at the ends.  Believed when above 0, and only when most of the shifted pairs
// are right.
long margin(const View &view, const Shift &slip) {
    const std::size_t A = view.programs(), B = view.cases();
    const std::size_t n = std::min({slip.count + NEAR, A - slip.a, B - slip.b});
    long shifted = 0, placed = 0;
    // Most slips met by chance fall short in their first NEAR pairs already: half of them
    // wrong.
    const std::size_t first = std::min(n, NEAR), enough = first - first / 2;
    for (std::size_t i = 0, wrong = 0; i < first; ++i) {
        const bool fits = view.fits(slip.a + i, slip.b + i);
        shifted += fits;
        if (!fits && ++wrong == enough) return 0;
    }
    for (std::size_t i = first; i < n; ++i) shifted += view.fits(slip.a + i, slip.b + i);
    const std::size_t lone = slip.count + left_at_ends(view, A - slip.a, B - slip.b);
    const long extra = static_cast<long>(lone) - static_cast<long>(left_at_ends(view, A, B));
    // Most of the shifted pairs are right: a few alike cases met by chance make no slip.
    if (2 * static_cast<std::size_t>(shifted) <= n) return 0;
    if (shifted - extra <= 0) return shifted - extra;
    for (std::size_t i = 0, m = std::min({n + slip.count, A, B}); i < m; ++i)
        placed += view.fits(i, i);
    return shifted - placed - extra;
}

// Adds to `slips` the shift of `kind` that each of `found` makes, where the pair it makes at
// `at` (program and case: the head's, or the next's) is right.
void add_shifts(const View &view, Kind kind, std::size_t at, std::vector<std::size_t> &found,
                std::vector<Shift> &slips) {
    for (std::size_t k : found) {
        if (k <= at || k - at > FAR) continue;
        const bool fits = kind == Kind::LONE_CASES ? view.fits(at, k) : view.fits(k, at);
        if (fits) slips.push_back(shift(kind, k - at, at));
    }
    found.clear();
}

// How many of the slips weighed last are held against the next, to pass over it when it is
// alike: enough for alike cases or programs that come back every few.
constexpr std::size_t RECENT = 4;

// True when the slip was found through a case (a program) alike to the one through which one of
// the last slips weighed of its kind was: the head's or the next program fits both cases (the
// head's or the next case both programs), and weighing the farther tells nothing new.  Among runs
// of alike cases or programs, the nearest stands for them all.
bool alike(const View &view, const Shift &slip, const std::vector<Shift> &weighed) {
    const bool cases = slip.kind == Kind::LONE_CASES;
    std::size_t held = 0;
    for (auto it = weighed.rbegin(); it != weighed.rend() && held < RECENT; ++it) {
        const Shift &other = *it;
        if (other.kind != slip.kind || other.at != slip.at) continue;
        ++held;
        if (cases ? view.alike_cases(other.b + other.at, slip.b + slip.at)
                  : view.alike_programs(other.a + other.at, slip.a + slip.at))
            return true;
    }
    return false;
}

} // namespace

Plan in_place(const View &view) {
    return Plan{{Step{view.misses(0, 0) == NOT_KNOWN ? Kind::LONE_PROGRAMS : Kind::PAIR, 1}}, 0};
}

Plan realign(const View &view) {
    const std::size_t A = view.programs(), B = view.cases();
    // Two programs that fit each other's cases and not their own, followed by a right pair or
    // an end.
    if (A >= 2 && B >= 2 && view.fits(0, 1) && view.fits(1, 0) && !view.fits(1, 1) &&
        (A == 2 || B == 2 ? (A == 2 && view.programs_end()) || (B == 2 && view.cases_end())
                          : view.fits(2, 2)))
        return Plan{{Step{Kind::SWAP}}, 0};

    // The slips that make the head's pair right, or the next one's.  The lists are kept from
    // call to call, empty, so that a wrong stream allocates nothing for each wrong program.
    static thread_local std::vector<std::size_t> found;
    static thread_local std::vector<Shift> slips, weighed;
    slips.clear();
    weighed.clear();
    view.cases_near(0, found);
    add_shifts(view, Kind::LONE_CASES, 0, found, slips);
    view.programs_near(0, found);
    add_shifts(view, Kind::LONE_PROGRAMS, 0, found, slips);
    // A next pair right in place says nothing of a slip at the head.
    if (A > 1 && B > 1 && !view.fits(1, 1)) {
        view.cases_near(1, found);
        add_shifts(view, Kind::LONE_CASES, 1, found, slips);
        view.programs_near(1, found);
        add_shifts(view, Kind::LONE_PROGRAMS, 1, found, slips);
    }
    std::sort(slips.begin(), slips.end(), [](const Shift &x, const Shift &y) {
        return x.count != y.count ? x.count < y.count : x.kind < y.kind;
    });

    // The one that beats position most, the shortest on a tie; one that needs more than the
    // view holds asks for it first.
    const Shift *best = nullptr;
    long most = 0;
    for (std::size_t i = 0; i < slips.size(); ++i) {
        const Shift &slip = slips[i];
        if (i > 0 && slip.kind == slips[i - 1].kind && slip.count == slips[i - 1].count) continue;
        if (alike(view, slip, weighed)) continue;
        if (!can_weigh(view, slip)) return Plan{{}, needed(slip)};
        weighed.push_back(slip);
        const long by = margin(view, slip);
        if (by > most) best = &slip, most = by;
    }
    if (best != nullptr) {
        if (view.fits(best->a, best->b)) return Plan{{Step{best->kind, best->count}}, 0};
        // Found through the next pair: the head program goes with the case after the run when
        // it misses fewer of its points than of its own case's; otherwise it is paired in
        // place, and the run is met at the next head.
        const int there = view.misses(best->a, best->b), here = view.misses(0, 0);
        if (there != NOT_KNOWN && (here == NOT_KNOWN || there < here))
            return Plan{{Step{best->kind, best->count}, Step{Kind::PAIR}}, 0};
        return in_place(view);
    }

    // Nothing believed: a slip up to FAR long needs that much in view first.
    const std::size_t far = FAR + 2;
    if ((!view.programs_end() && A < far) || (!view.cases_end() && B < far)) return Plan{{}, far};
    return in_place(view);
}

} // namespace plan

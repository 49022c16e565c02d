// Realignment: the least-cost alignment of the programs and cases read ahead, step by step.
#include "plan.hpp"

#include <algorithm>
#include <cassert>
#include <climits>
#include <cstdlib>

namespace plan {

long gap(long programs, long cases) {
    return WRONG * std::min(programs, cases) + LONE * std::labs(programs - cases);
}

// From the next program i and case j, with no fitting pair after them: what is left in the
// window is paired, and the rest is charged 1 each, the least a program or case can cost that
// may still find its pair past the window (a wrong pair is two for 2), or LONE where its own
// stream goes on and the other ends.
long Planner::rest(long i, long j) const {
    const long a = end_i_ - i, b = end_j_ - j, over = std::labs(a - b);
    const bool lone = a > b ? cases_end_ : programs_end_;
    return WRONG * std::min(a, b) + (lone ? LONE : 1) * over;
}

// From the next program i and case j, through the link (which starts at or after them).
long Planner::through(const Link &link, long i, long j) const {
    assert(link.after >= 0);
    return gap(link.i - i, link.j - j) + (link.swap ? SWAPPED : RIGHT) + link.after;
}

// The least cost from the next program i and case j to the end of the window.  On each diagonal
// the first link at or after them stands for those after it (the pairs between cost no more than
// the links they skip would save), but for links that overlap it, a swap and a pair inside it.
// Reaching a diagonal k away costs at least LONE * k, and going on from a link of it at least
// the least of its links seen so far (those further on), so the search passes over those that
// cannot do better and stops where no diagonal further away can.
long Planner::least_from(long i, long j) const {
    long best = rest(i, j);
    const long d = i - j;
    auto on = [&](std::size_t k) {
        const long at = diagonals_[k];
        if (LONE * std::labs(at - d) + low_[k] >= best) return;
        const long from = at >= d ? j : i - at; // the first case that leaves both at or after
        auto first = std::lower_bound(links_.begin() + static_cast<std::ptrdiff_t>(starts_[k]),
                                      links_.begin() + static_cast<std::ptrdiff_t>(starts_[k + 1]),
                                      from, [](const Link &link, long c) { return link.j < c; });
        const auto end = links_.begin() + static_cast<std::ptrdiff_t>(starts_[k + 1]);
        if (first == end) return;
        const long past = first->j + first->size();
        for (auto it = first; it != end && it->j < past; ++it)
            best = std::min(best, through(*it, i, j));
    };
    const std::size_t mid = static_cast<std::size_t>(
        std::lower_bound(diagonals_.begin(), diagonals_.end(), d) - diagonals_.begin());
    // Nearest diagonals first, so that the bound stops the search soon.
    for (std::size_t up = mid, down = mid;;) {
        const long over = up < diagonals_.size() ? diagonals_[up] - d : LONG_MAX / 4;
        const long under = down > 0 ? d - diagonals_[down - 1] : LONG_MAX / 4;
        if (LONE * std::min(over, under) >= best) break;
        if (over <= under)
            on(up++);
        else
            on(--down);
    }
    return best;
}

bool Planner::covers(long i, long j) const {
    return reckoned_ && i >= first_i_ && j >= first_j_ && i < end_i_ && j < end_j_ &&
           (programs_end_ || end_i_ - i >= static_cast<long>(HORIZON)) &&
           (cases_stop_ || end_j_ - j >= static_cast<long>(HORIZON));
}

// Finds the fitting pairs and swaps in view, and from the last to the first the least cost from
// after each to the end of the window.
void Planner::reckon(const View &view) {
    reckoned_ = true;
    first_i_ = static_cast<long>(view.first_program());
    first_j_ = static_cast<long>(view.first_case());
    end_i_ = first_i_ + static_cast<long>(view.programs());
    end_j_ = first_j_ + static_cast<long>(view.cases());
    programs_end_ = view.programs_end();
    cases_end_ = view.cases_end();
    cases_stop_ = cases_end_ || view.cases_blocked();

    links_.clear();
    static thread_local std::vector<std::size_t> found;
    const std::size_t A = view.programs(), B = view.cases();
    for (std::size_t a = 0; a < A; ++a) {
        found.clear();
        view.fitting(a, found);
        for (std::size_t b : found) {
            if (b >= B) continue;
            links_.push_back(
                Link{first_i_ + static_cast<long>(a), first_j_ + static_cast<long>(b), false});
            // Program a fits case b, the next program the case before, and neither its own.
            if (b > 0 && a + 1 < A && view.fits(a + 1, b - 1) && !view.fits(a, b - 1) &&
                !view.fits(a + 1, b))
                links_.push_back(Link{first_i_ + static_cast<long>(a),
                                      first_j_ + static_cast<long>(b) - 1, true});
        }
    }
    std::sort(links_.begin(), links_.end(), [](const Link &x, const Link &y) {
        return x.d() != y.d() ? x.d() < y.d() : x.j != y.j ? x.j < y.j : x.swap < y.swap;
    });
    diagonals_.clear();
    starts_.clear();
    for (std::size_t k = 0; k < links_.size(); ++k)
        if (k == 0 || links_[k].d() != links_[k - 1].d()) {
            diagonals_.push_back(links_[k].d());
            starts_.push_back(k);
        }
    starts_.push_back(links_.size());

    std::vector<std::size_t> order(links_.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    rows_ = columns_ = order;
    std::sort(rows_.begin(), rows_.end(), [this](std::size_t x, std::size_t y) {
        const Link &p = links_[x], &q = links_[y];
        return p.i != q.i ? p.i < q.i : p.j < q.j;
    });
    std::sort(columns_.begin(), columns_.end(), [this](std::size_t x, std::size_t y) {
        const Link &p = links_[x], &q = links_[y];
        return p.j != q.j ? p.j < q.j : p.i < q.i;
    });
    // A link's cost onwards needs only links that start after it ends, and so further on.
    std::sort(order.begin(), order.end(), [this](std::size_t x, std::size_t y) {
        return links_[x].i + links_[x].j > links_[y].i + links_[y].j;
    });
    low_.assign(diagonals_.size(), LONG_MAX / 4);
    for (std::size_t k : order) {
        Link &link = links_[k];
        link.after = least_from(link.i + link.size(), link.j + link.size());
        const std::size_t at = static_cast<std::size_t>(
            std::upper_bound(starts_.begin(), starts_.end(), k) - starts_.begin() - 1);
        low_[at] = std::min(low_[at], (link.swap ? SWAPPED : RIGHT) + link.after);
    }
}

Plan Planner::next(const View &view) {
    if (view.misses(0, 0) == NOT_KNOWN) return Plan{Step{Kind::LONE_PROGRAMS, 1}, 0};
    const long i = static_cast<long>(view.first_program()),
               j = static_cast<long>(view.first_case());
    if (!covers(i, j)) {
        if ((!view.programs_end() && view.programs() < WINDOW) ||
            (!view.cases_end() && !view.cases_blocked() && view.cases() < WINDOW))
            return Plan{Step{Kind::PAIR}, WINDOW};
        reckon(view);
    }

    // The steps that leave position at the head: a run of lone cases or programs up to a link
    // of the head program or case, or a swap at the head.  Of those that cost least, a swap, then
    // the shortest run, cases first.
    Step best{Kind::PAIR};
    long least = 0;
    bool found = false;
    auto consider = [&](const Link &link) {
        const long cost = through(link, i, j);
        const Step step = link.j > j ? Step{Kind::LONE_CASES, static_cast<std::size_t>(link.j - j)}
                          : link.i > i
                              ? Step{Kind::LONE_PROGRAMS, static_cast<std::size_t>(link.i - i)}
                              : Step{Kind::SWAP};
        const bool better = !found || cost < least ||
                            (cost == least && best.kind != Kind::SWAP &&
                             (step.kind == Kind::SWAP || step.count < best.count));
        if (better) best = step, least = cost, found = true;
    };
    auto row = std::lower_bound(rows_.begin(), rows_.end(), i,
                                [this](std::size_t k, long at) { return links_[k].i < at; });
    for (; row != rows_.end() && links_[*row].i == i; ++row)
        if (links_[*row].j >= j) consider(links_[*row]);
    auto column = std::lower_bound(columns_.begin(), columns_.end(), j,
                                   [this](std::size_t k, long at) { return links_[k].j < at; });
    for (; column != columns_.end() && links_[*column].j == j; ++column)
        if (links_[*column].i > i) consider(links_[*column]);
    // A tie goes to position: the head pair, wrong, and what is least after it.
    if (!found || least >= WRONG + least_from(i + 1, j + 1)) return Plan{Step{Kind::PAIR}, 0};
    return Plan{best, 0};
}

} // namespace plan

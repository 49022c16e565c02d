// Realignment: the least-cost alignment of the programs and cases read ahead, step by step.
#include "plan.hpp"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace plan {

namespace {

// The most links settled pair by pair rather than halved.
constexpr std::size_t FEW = 16;

} // namespace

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

// The least cost from the start of the link to the end of the window, through it.
long Planner::onwards(const Link &link) {
    assert(link.after < NONE);
    return (link.swap ? SWAPPED : RIGHT) + link.after;
}

// From the next program i and case j, through the link (which starts at or after them).
long Planner::through(const Link &link, long i, long j) const {
    return gap(link.i - i, link.j - j) + onwards(link);
}

// What a link costs from a state at or before it, split by the side of its diagonal.  From the
// next program i and case j, a link at (i', j') on a diagonal at or above theirs (i' - j' >=
// i - j) leaves a gap of a >= b, for 3a - b: its cost from there is above(link) - 3i + j, and
// it starts at or after them exactly when j' >= j.  One at or below leaves b >= a, for 3b - a:
// below(link) - 3j + i, and it starts at or after them exactly when i' >= i.
long Planner::above(const Link &link) {
    return 3 * link.i - link.j + onwards(link);
}

long Planner::below(const Link &link) {
    return 3 * link.j - link.i + onwards(link);
}

// A tree of the least of a value for each diagonal, for a run of diagonals at a time.
void Planner::Least::reset(std::size_t n) {
    for (size = 1; size < n; size *= 2) {
    }
    value.assign(2 * size, NONE);
}

void Planner::Least::lower(std::size_t at, long v) {
    for (at += size; at > 0 && v < value[at]; at /= 2) value[at] = v;
}

void Planner::Least::set(std::size_t at, long v) {
    at += size;
    value[at] = v;
    for (at /= 2; at > 0; at /= 2) value[at] = std::min(value[2 * at], value[2 * at + 1]);
}

void Planner::Least::clear(std::size_t at) {
    for (at += size; at > 0 && value[at] != NONE; at /= 2) value[at] = NONE;
}

long Planner::Least::in(std::size_t from, std::size_t to) const {
    long least = NONE;
    for (from += size, to += size; from < to; from /= 2, to /= 2) {
        if (from & 1) least = std::min(least, value[from++]);
        if (to & 1) least = std::min(least, value[--to]);
    }
    return least;
}

// The first diagonal at or above d, by its place among those that hold links.
std::size_t Planner::diagonal_from(long d) const {
    return static_cast<std::size_t>(std::lower_bound(diagonals_.begin(), diagonals_.end(), d) -
                                    diagonals_.begin());
}

// The least cost onwards of the links order_[lo, hi), from the last to the first (order_ runs
// from the last link to the first): up to FEW of them pair by pair; more, each half in turn, and
// between them what the links of the first half (further on) give those of the second, by a sweep
// over the first half's links in the order of their cases (or programs), their least values kept
// per diagonal.
void Planner::settle(std::size_t lo, std::size_t hi) {
    // A few links are weighed against one another directly.
    if (hi - lo <= FEW) {
        for (std::size_t k = lo; k < hi; ++k) {
            Link &link = links_[order_[k]];
            const long i = link.i + link.size(), j = link.j + link.size();
            for (std::size_t m = lo; m < k; ++m) {
                const Link &source = links_[order_[m]];
                if (source.i >= i && source.j >= j)
                    link.after = std::min(link.after, through(source, i, j));
            }
            link.after = std::min(link.after, rest(i, j));
        }
        return;
    }
    const std::size_t mid = (lo + hi) / 2;
    settle(lo, mid);
    spread(lo, mid, hi, true);
    spread(lo, mid, hi, false);
    settle(mid, hi);
}

// Lowers the cost onwards of each link of order_[mid, hi) by the links of order_[lo, mid) on
// diagonals above its own (`up`) or below.
void Planner::spread(std::size_t lo, std::size_t mid, std::size_t hi, bool up) {
    // A link's place in the sweep: its case for the diagonals above, its program for those below,
    // the last first; for a link of the second half, that of the state after it.
    auto place = [up](const Link &link, long past) { return up ? link.j + past : link.i + past; };
    auto &from = sweep_from_, &to = sweep_to_;
    from.assign(order_.begin() + static_cast<std::ptrdiff_t>(lo),
                order_.begin() + static_cast<std::ptrdiff_t>(mid));
    to.assign(order_.begin() + static_cast<std::ptrdiff_t>(mid),
              order_.begin() + static_cast<std::ptrdiff_t>(hi));
    std::sort(from.begin(), from.end(), [&](std::size_t x, std::size_t y) {
        return place(links_[x], 0) > place(links_[y], 0);
    });
    std::sort(to.begin(), to.end(), [&](std::size_t x, std::size_t y) {
        return place(links_[x], links_[x].size()) > place(links_[y], links_[y].size());
    });
    std::size_t next = 0;
    for (std::size_t k : to) {
        Link &link = links_[k];
        const long i = link.i + link.size(), j = link.j + link.size();
        for (; next < from.size() && place(links_[from[next]], 0) >= (up ? j : i); ++next) {
            const Link &source = links_[from[next]];
            sweep_.lower(source.diagonal, up ? above(source) : below(source));
        }
        // The state after a link is on its diagonal.
        const std::size_t d = link.diagonal;
        const long least =
            up ? sweep_.in(d, diagonals_.size()) - 3 * i + j : sweep_.in(0, d + 1) - 3 * j + i;
        if (least < NONE / 2) link.after = std::min(link.after, least);
    }
    for (std::size_t n = 0; n < next; ++n) sweep_.clear(links_[from[n]].diagonal);
}

// The least cost from the next program i and case j to the end of the window, for heads that
// only go forward in a reckoning: each diagonal holds the least value of its links that start at
// or after the head, those before it dropped as the head passes them.
long Planner::least_from(long i, long j) {
    assert(passed_case_ == 0 || links_[columns_[passed_case_ - 1]].j < j);
    assert(passed_program_ == 0 || links_[rows_[passed_program_ - 1]].i < i);
    for (; passed_case_ < columns_.size() && links_[columns_[passed_case_]].j < j; ++passed_case_)
        pass(columns_[passed_case_], true);
    for (; passed_program_ < rows_.size() && links_[rows_[passed_program_]].i < i;
         ++passed_program_)
        pass(rows_[passed_program_], false);
    const long d = i - j;
    const std::size_t k = diagonal_from(d);
    const std::size_t under = k < diagonals_.size() && diagonals_[k] == d ? k + 1 : k;
    long best = rest(i, j);
    const long up = ahead_above_.in(k, diagonals_.size()), down = ahead_below_.in(0, under);
    if (up < NONE / 2) best = std::min(best, up - 3 * i + j);
    if (down < NONE / 2) best = std::min(best, down - 3 * j + i);
    return best;
}

// The head has passed link k (its case, or its program): its diagonal holds the least value of
// the links after it there.
void Planner::pass(std::size_t k, bool up) {
    const Link &link = links_[k];
    std::size_t &first = up ? first_above_[link.diagonal] : first_below_[link.diagonal];
    first = std::max(first, k + 1);
    const bool left = first < starts_[link.diagonal + 1];
    if (up)
        ahead_above_.set(link.diagonal, left ? tail_above_[first] : NONE);
    else
        ahead_below_.set(link.diagonal, left ? tail_below_[first] : NONE);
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
    for (std::size_t k = 0; k < links_.size(); ++k) {
        if (k == 0 || links_[k].d() != links_[k - 1].d()) {
            diagonals_.push_back(links_[k].d());
            starts_.push_back(k);
        }
        links_[k].diagonal = diagonals_.size() - 1;
    }
    starts_.push_back(links_.size());

    order_.resize(links_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) order_[k] = k;
    rows_ = columns_ = order_;
    std::sort(rows_.begin(), rows_.end(), [this](std::size_t x, std::size_t y) {
        const Link &p = links_[x], &q = links_[y];
        return p.i != q.i ? p.i < q.i : p.j < q.j;
    });
    std::sort(columns_.begin(), columns_.end(), [this](std::size_t x, std::size_t y) {
        const Link &p = links_[x], &q = links_[y];
        return p.j != q.j ? p.j < q.j : p.i < q.i;
    });
    // A link's cost onwards needs only links that start after it ends, and so further on.
    std::sort(order_.begin(), order_.end(), [this](std::size_t x, std::size_t y) {
        return links_[x].i + links_[x].j > links_[y].i + links_[y].j;
    });
    sweep_.reset(diagonals_.size());
    if (!links_.empty()) settle(0, links_.size());

    // For the heads: each diagonal's least values from each of its links on.
    tail_above_.resize(links_.size());
    tail_below_.resize(links_.size());
    for (std::size_t d = 0; d < diagonals_.size(); ++d)
        for (std::size_t k = starts_[d + 1]; k-- > starts_[d];) {
            const bool last = k + 1 == starts_[d + 1];
            tail_above_[k] = std::min(above(links_[k]), last ? NONE : tail_above_[k + 1]);
            tail_below_[k] = std::min(below(links_[k]), last ? NONE : tail_below_[k + 1]);
        }
    first_above_.assign(starts_.begin(), starts_.end() - 1);
    first_below_ = first_above_;
    ahead_above_.reset(diagonals_.size());
    ahead_below_.reset(diagonals_.size());
    for (std::size_t d = 0; d < diagonals_.size(); ++d) {
        ahead_above_.set(d, tail_above_[starts_[d]]);
        ahead_below_.set(d, tail_below_[starts_[d]]);
    }
    passed_case_ = passed_program_ = 0;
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

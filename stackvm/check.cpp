// Checking programs against their cases, and finding where the two streams slipped apart.
#include "check.hpp"

#include "plan.hpp"
#include "polynomial.hpp"
#include "report.hpp"

#include <algorithm>
#include <cstring>

namespace check {

namespace {

// Every x a case can have: a program that looks out of place runs at all of them, so that it
// can be held against any case.
constexpr std::array<std::int64_t, 11> ALL_X = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// The index of the cases read ahead finds, for a program, the cases that may fit it.  A key is
// an x and its value.  A case is indexed by one of its points whose y is not 0 (the one that
// the fewest cases were indexed by), and looked up by each x where a program gives a value
// other than 0: a case that the program fits holds one of those points, unless all its y are
// 0.  Those cases are listed apart with their sets of x (bit x for each x), to be held against
// the programs that give 0 at five x or more.
std::uint64_t key(std::size_t x, std::int64_t value) {
    return static_cast<std::uint64_t>(value) * 0x9E3779B97F4A7C15u ^ x;
}

// The set of x of a case whose y are all 0; 0 for a case with another y.
unsigned zero_set(const cases::Case &points) {
    unsigned set = 0;
    for (std::size_t i = 0; i < 5; ++i) {
        if (points.y[i] != 0) return 0;
        set |= 1u << points.x[i];
    }
    return set;
}

// The number of x in a set.
int count(unsigned set) {
    int n = 0;
    for (; set != 0; set &= set - 1) ++n;
    return n;
}

} // namespace

Checker::Checker(machine::Machine &programs, cases::Reader &cases, Writer write,
                 std::uint64_t limit, std::optional<bool> exact)
    : machine_(programs), reader_(cases), write_(std::move(write)), limit_(limit), exact_(exact) {
    outcome_.apart = true;
    ahead_.assign(ALL_X.begin(), ALL_X.end());
}

void Checker::also_at(const std::vector<std::int64_t> &xs, machine::Machine &again) {
    // Each X once, in increasing order, as findings name them.
    xs_ = xs;
    std::sort(xs_.begin(), xs_.end());
    xs_.erase(std::unique(xs_.begin(), xs_.end()), xs_.end());
    lanes_.resize(5 + xs_.size());
    again_ = &again;
    // A program read ahead runs at every x a case can have, and at the X beyond them.
    ahead_.assign(ALL_X.begin(), ALL_X.end());
    for (std::int64_t x : xs_)
        if (x < 0 || x > 10) ahead_.push_back(x);
}

// Reads the next case; false when none is left: after the terminating 0, or at a case at fault,
// which is kept to be thrown once everything before it has been reported.
bool Checker::read_case(Given &given) {
    if (cases_ended_) return false;
    try {
        if (!reader_.next(given.points)) {
            cases_ended_ = true;
            return false;
        }
    } catch (const cases::BadCase &bad) {
        bad_ = bad;
        cases_ended_ = true;
        return false;
    }
    given.number = ++cases_read_;
    return true;
}

// Keeps in `seen` what the run just made at xs[0..n) gave.
void Checker::note_run(Seen &seen, const std::int64_t *xs, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t x = static_cast<std::size_t>(xs[i]);
        seen.known = static_cast<std::uint16_t>(seen.known | 1u << x);
        seen.result[x] = outcome_.results[i];
        seen.at[x] = std::move(outcome_.faults[i]);
        const machine::Fault &rest = outcome_.remainders[i];
        seen.inexact[x] = {rest.line, rest.a, rest.b};
    }
}

// The layout of the program just run, told once: `known` keeps it for the program's other
// questions.
layout::Layout Checker::last_layout(std::optional<layout::Layout> &known) const {
    if (!known) known = layout::of(machine_.last_text());
    return *known;
}

// Whether a program of that layout must divide exactly at its points.
bool Checker::held(layout::Layout shape) const {
    return exact_.value_or(shape != layout::Layout::OTHER);
}

// Notes the layout of the program just run, and so whether its divisions at the points must be
// exact.
void Checker::lay_out(Seen &seen, std::optional<layout::Layout> &known) {
    seen.layout = last_layout(known);
    seen.held = held(seen.layout);
}

// With X beyond 0..10, keeps what the program just run at them gave (each result, and the
// faults), to be held at the X of whichever case it is paired with; or, when that takes more
// room than the program's text, a copy of the text, to run it there again.
void Checker::keep_beside(Seen &seen) {
    const std::size_t far = ahead_.size() - ALL_X.size();
    if (far == 0 || outcome_.results.size() != ahead_.size()) return;
    const std::string_view text = machine_.last_text();
    if (!text.empty() && text.size() < far * sizeof(std::int64_t)) {
        seen.text.assign(text);
        return;
    }
    seen.far.assign(outcome_.results.begin() + ALL_X.size(), outcome_.results.end());
    for (std::size_t i = ALL_X.size(); outcome_.faulted > 0 && i < ahead_.size(); ++i)
        if (outcome_.faults[i].line != 0)
            seen.far_faults.push_back(
                {static_cast<std::uint32_t>(i - ALL_X.size()), std::move(outcome_.faults[i])});
}

// Reads the next program and runs it at every x a case can have, and with X at those beyond
// them; false when none is left.
bool Checker::read_program(Seen &seen) {
    if (programs_ended_) return false;
    seen = Seen{};
    seen.number = tally_.programs + 1;
    try {
        if (!machine_.run_next(ahead_.data(), ahead_.size(), program_, outcome_, ALL_X.size())) {
            programs_ended_ = true;
            return false;
        }
        seen.first_line = program_.first_line;
        note_run(seen, ALL_X.data(), ALL_X.size());
        std::optional<layout::Layout> shape;
        lay_out(seen, shape);
        keep_beside(seen);
    } catch (const machine::Fault &fault) {
        seen.faulty = true;
        seen.fault = fault;
        seen.first_line = program_.first_line;
    }
    ++tally_.programs;
    return true;
}

// Reads programs and cases ahead until each queue holds `size`, or its stream has ended.
void Checker::fill(std::size_t size) {
    for (Given given; cases_.size() < size && read_case(given);) {
        cases_.push_back(given);
        index_case(cases_.back());
    }
    for (Seen seen; programs_.size() < size && read_program(seen);) {
        programs_.push_back(std::move(seen));
    }
}

// Indexes a case (see key()), the last read ahead.  A stale table is made again first from the
// cases before it, which drops those already reported.
void Checker::index_case(const Given &given) {
    if (case_index_.stale(cases_.size())) {
        case_index_.clear();
        for (std::size_t i = 0; i + 1 < cases_.size(); ++i) add_keys(cases_[i]);
    }
    if (unsigned set = zero_set(given.points))
        zero_cases_.push_back({given.number, set});
    else
        add_keys(given);
}

// Adds a case whose y are not all 0 to the index, by the point of those whose y is not 0 that
// the fewest cases were indexed by: a program that fits the case holds each of them, and cases
// that share a point (such as (0, 5) in every one) do not all stand under one key, where each
// program holding it would meet them all.
void Checker::add_keys(const Given &given) {
    std::uint64_t best = 0;
    std::size_t fewest = SIZE_MAX;
    for (std::size_t i = 0; i < 5; ++i) {
        if (given.points.y[i] == 0) continue;
        const std::uint64_t k = key(static_cast<std::size_t>(given.points.x[i]), given.points.y[i]);
        const std::size_t n = case_index_.count(k);
        if (n < fewest) best = k, fewest = n;
    }
    if (fewest != SIZE_MAX) case_index_.add(best, given.number);
}

// True when the program can be right at x for a case with a point there: it is known there,
// without a fault, and divided exactly there if it must.
bool Checker::usable(const Seen &seen, std::size_t x) {
    return (seen.known >> x & 1) && seen.at[x].line == 0 &&
           !(seen.held && seen.inexact[x].line != 0);
}

// True when the program gives y at x, as a point there wants: usable there, and that value.
bool Checker::gives(const Seen &seen, std::int64_t x, std::int64_t y) {
    const auto at = static_cast<std::size_t>(x);
    return usable(seen, at) && seen.result[at] == y;
}

// The set of x where the program can give a point the y 0.
unsigned Checker::zeros(const Seen &seen) {
    unsigned set = 0;
    for (std::size_t x = 0; x < 11; ++x)
        if (usable(seen, x) && seen.result[x] == 0) set |= 1u << x;
    return seen.faulty ? 0 : set;
}

// True when what the program gives at each point of the case is known: a fault of its text,
// or its result at each x.
bool Checker::knows(const Seen &seen, const cases::Case &points) {
    if (seen.faulty) return true;
    for (std::size_t i = 0; i < 5; ++i)
        if (!(seen.known >> points.x[i] & 1)) return false;
    return true;
}

// True when the program gives each point of the case its y, without a fault.
bool Checker::right(const Seen &seen, const cases::Case &points) {
    if (seen.faulty) return false;
    for (std::size_t i = 0; i < 5; ++i)
        if (!gives(seen, points.x[i], points.y[i])) return false;
    return true;
}

// At how many points of the case the program is wrong: 5 for a fault of its text, NOT_KNOWN
// when it is not known there.
int Checker::misses(const Seen &seen, const cases::Case &points) {
    if (seen.faulty) return 5;
    if (!knows(seen, points)) return plan::NOT_KNOWN;
    int n = 0;
    for (std::size_t i = 0; i < 5; ++i) n += !gives(seen, points.x[i], points.y[i]);
    return n;
}

// Writes at `out` the X that are not points of the case, in their order; returns how many.
std::size_t Checker::beside(const cases::Case &points, std::int64_t *out) const {
    unsigned set = 0;
    for (std::int64_t x : points.x) set |= 1u << x;
    std::size_t n = 0;
    for (std::int64_t x : xs_)
        if (x < 0 || x > 10 || !(set >> x & 1)) out[n++] = x;
    return n;
}

// True when the run just made, at the case's points first, gave each point its y without a
// fault, whatever it gave at the X after them; its divisions there exact, or the program not
// held to that (its layout, told only then, kept in `shape`).
// Inlined into fast_step, where every program of a right stream passes.
[[gnu::always_inline]] inline bool Checker::right_at_points(const cases::Case &points,
                                                            std::optional<layout::Layout> &shape) {
    for (std::size_t i = 0; i < 5; ++i)
        if (outcome_.faults[i].line != 0 || outcome_.results[i] != points.y[i]) return false;
    return outcome_.inexact == 0 || !held(last_layout(shape));
}

// Counts a program paired with a case as right for it or not, for the hint, but where the
// case's y are all 0, which many programs fit by chance.
void Checker::note_pair(const cases::Case &points, bool fits) {
    if (zero_set(points) != 0) return;
    ++paired_;
    paired_right_ += fits;
}

// Adds to the misses each of the n X at xs, run in the lanes of `outcome` from `first`, where
// the program is wrong: it gave another value than the exact value of the case's polynomial
// truncated toward zero, or it faulted where that value fits the word (where it does not, the
// fault is expected).  The exact value is compared without a division.
void Checker::miss_beside(const cases::Case &points, const machine::Outcome &outcome,
                          const std::int64_t *xs, std::size_t first, std::size_t n) {
    const polynomial::Scaled scaled = polynomial::of(points);
    for (std::size_t i = 0; i < n; ++i) {
        const polynomial::Wide exact = scaled.at(xs[i]);
        const machine::Fault &fault = outcome.faults[first + i];
        const std::int64_t got = outcome.results[first + i];
        if (fault.line != 0) {
            const polynomial::Wide want = exact / scaled.d;
            if (want < machine_.rules().min() || want > machine_.rules().max()) continue;
        } else if (polynomial::truncates_to(exact, scaled.d, got)) {
            continue;
        }
        missed_.push_back({xs[i], got, exact, &fault, scaled.d});
    }
}

// Adds to the misses where a program read ahead is wrong at the X beside the points of the
// case it is paired with: from what it gave there when it was read, or by running it again
// from the copy of its text.  A program known at neither, whose run at every x a case can have
// needed more stack than memory had, is known at its points alone.
void Checker::run_beside(const Seen &seen, const cases::Case &points) {
    std::size_t n = beside(points, lanes_.data());
    if (n == 0) return;
    if (seen.text.empty()) {
        // The X it was run at, and what it gave at each.
        std::size_t known = 0;
        again_outcome_.results.resize(n);
        again_outcome_.faults.assign(n, machine::Fault{});
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t x = lanes_[i];
            if (x >= 0 && x <= 10) {
                const auto at = static_cast<std::size_t>(x);
                if (!(seen.known >> at & 1)) continue;
                again_outcome_.results[known] = seen.result[at];
                again_outcome_.faults[known] = seen.at[at];
            } else {
                if (seen.far.empty()) continue;
                const auto k = static_cast<std::uint32_t>(
                    std::lower_bound(ahead_.begin() + ALL_X.size(), ahead_.end(), x) -
                    (ahead_.begin() + ALL_X.size()));
                again_outcome_.results[known] = seen.far[k];
                for (const auto &[lane, fault] : seen.far_faults)
                    if (lane == k) again_outcome_.faults[known] = fault;
            }
            lanes_[known++] = x;
        }
        miss_beside(points, again_outcome_, lanes_.data(), 0, known);
        return;
    }
    std::size_t at = 0;
    again_->restart({machine_.rules().bits, false}, [&seen, &at](char *buf, std::size_t size) {
        size = std::min(size, seen.text.size() - at);
        std::memcpy(buf, seen.text.data() + at, size);
        at += size;
        return size;
    });
    try {
        if (!again_->run_next(lanes_.data(), n, again_program_, again_outcome_)) return;
    } catch (const machine::Fault &) {
        // At many X its stack needed more room than memory had: it is known at its points.
        return;
    }
    // The copy starts at line 1, the program at its first line.
    for (machine::Fault &fault : again_outcome_.faults)
        if (fault.line != 0) fault.line += seen.first_line - 1;
    miss_beside(points, again_outcome_, lanes_.data(), 0, n);
}

// Checks the next program against the next case at the case's five x, and at the X beside
// them, as it reads the program; true when it is right at the points, wrong at an X or not
// (then it is reported).  Otherwise both go on the queues, the program with its results at
// every x a case can have, to be held against the neighbouring cases.  False too when either
// stream has ended.
bool Checker::fast_step() {
    Given given;
    if (!read_case(given)) return false;
    const cases::Case &points = given.points;
    const std::int64_t *xs = points.x.data();
    std::size_t n = points.x.size();
    if (again_) {
        std::copy(points.x.begin(), points.x.end(), lanes_.begin());
        n += beside(points, lanes_.data() + n);
        xs = lanes_.data();
    }
    bool more = false;
    try {
        more = !programs_ended_ && machine_.run_next(xs, n, program_, outcome_, points.x.size());
    } catch (const machine::Fault &fault) {
        Seen &seen = programs_.emplace_back();
        seen.number = ++tally_.programs;
        seen.faulty = true;
        seen.fault = fault;
        seen.first_line = program_.first_line;
        cases_.push_back(given);
        index_case(cases_.back());
        return false;
    }
    if (!more) {
        programs_ended_ = true;
        cases_.push_back(given);
        index_case(cases_.back());
        return false;
    }
    ++tally_.programs;
    std::optional<layout::Layout> shape;
    if (right_at_points(points, shape)) {
        note_pair(points, true);
        if (!again_) return true;
        missed_.clear();
        miss_beside(points, outcome_, xs + 5, 5, n - 5);
        if (!missed_.empty()) {
            ++tally_.wrong;
            ++tally_.wrong_at_x;
            tally_.default_at_x += last_layout(shape) == layout::Layout::DEFAULT;
            if (shown()) write_(report::wrong_program(tally_.programs, missed_));
        }
        return true;
    }
    Seen &seen = programs_.emplace_back();
    seen.number = tally_.programs;
    seen.first_line = program_.first_line;
    note_run(seen, points.x.data(), points.x.size());
    lay_out(seen, shape);
    try {
        if (machine_.run_again(ahead_.data(), ahead_.size(), program_, outcome_, ALL_X.size())) {
            note_run(seen, ALL_X.data(), ALL_X.size());
            keep_beside(seen);
        }
    } catch (const machine::Fault &) {
        // At eleven x its stack needed more room than memory had: it is known at its case's x.
    }
    cases_.push_back(given);
    index_case(cases_.back());
    return false;
}

// True when the next finding is written; otherwise counts it past the limit, so that its line
// is not made.
bool Checker::shown() {
    if (limit_ != 0 && shown_ == limit_) {
        ++hidden_;
        return false;
    }
    ++shown_;
    return true;
}

// Writes a finding, or counts it past the limit.
void Checker::finding(const std::string &line) {
    if (shown()) write_(line);
}

// Counts a program paired with a case as right or wrong, and writes what is wrong with it: the
// fault of its text, or in one line each point where it faults, gives another value than the
// case's y, or divides with a remainder where it must not (with the division that left one as
// the likely cause of a wrong value), in increasing x, then each X where it is wrong.
void Checker::report_pair(const Seen &seen, const Given &given) {
    const bool at_points = right(seen, given.points);
    missed_.clear();
    std::array<machine::Fault, 5> causes; // the divisions that left a remainder, as named
    if (!at_points && !seen.faulty) {
        std::array<std::size_t, 5> order = {0, 1, 2, 3, 4};
        const cases::Case &points = given.points;
        std::sort(order.begin(), order.end(),
                  [&points](std::size_t i, std::size_t j) { return points.x[i] < points.x[j]; });
        std::size_t named = 0;
        for (std::size_t i : order) {
            if (gives(seen, points.x[i], points.y[i])) continue;
            const std::size_t x = static_cast<std::size_t>(points.x[i]);
            const Inexact &rest = seen.inexact[x];
            report::Miss miss{points.x[i], seen.result[x], points.y[i], &seen.at[x]};
            if (rest.line != 0) {
                causes[named] = {rest.line,
                                 "",
                                 machine::Op::DIV,
                                 rest.a,
                                 rest.b,
                                 machine_.rules().bits,
                                 machine::Trouble::REMAINDER};
                miss.cause = &causes[named++];
            }
            missed_.push_back(miss);
        }
    }
    if (again_ && !seen.faulty) run_beside(seen, given.points);
    note_pair(given.points, at_points);
    if (at_points) {
        if (missed_.empty()) return;
        ++tally_.wrong_at_x;
        tally_.default_at_x += seen.layout == layout::Layout::DEFAULT;
    }
    ++tally_.wrong;
    if (!shown()) {
    } else if (seen.faulty && seen.fault.text == machine::EMPTY_LINE) {
        write_(report::end_missing(seen.number, seen.fault.line));
    } else if (seen.faulty) {
        // A file of cases given as the programs is named as likely, as a plain run names it.
        write_(report::fault(seen.number, seen.fault) +
               report::cases_hint(seen.number, seen.fault, seen.first_line));
    } else {
        write_(report::wrong_program(seen.number, missed_));
    }
    // A program too large for the word: a NUM it cannot hold, or arithmetic that overflows.
    bool overflows =
        seen.faulty && seen.fault.text.find(machine::TOO_LARGE_LITERAL) != std::string::npos;
    for (const report::Miss &miss : missed_)
        overflows = overflows || miss.fault->trouble == machine::Trouble::TOO_LARGE;
    overflowing_ += overflows;
}

// What the checker has read ahead, as the planner sees it.
class Checker::Ahead : public plan::View {
  public:
    explicit Ahead(const Checker &checker) : c_(checker) {}
    std::uint64_t first_program() const override { return c_.programs_.front().number - 1; }
    std::uint64_t first_case() const override { return c_.cases_.front().number - 1; }
    std::size_t programs() const override { return c_.programs_.size(); }
    std::size_t cases() const override { return c_.cases_.size(); }
    bool programs_end() const override { return c_.programs_ended_; }
    bool cases_end() const override { return c_.cases_ended_ && !c_.bad_; }
    bool cases_blocked() const override { return c_.cases_ended_ && c_.bad_; }
    bool fits(std::size_t a, std::size_t b) const override {
        return right(c_.programs_[a], c_.cases_[b].points);
    }
    int misses(std::size_t a, std::size_t b) const override {
        return Checker::misses(c_.programs_[a], c_.cases_[b].points);
    }
    // The cases a program fits hold one of the points where it gives a value other than 0, by
    // which they were indexed, unless their y are all 0.
    void fitting(std::size_t a, std::vector<std::size_t> &out) const override {
        const Seen &seen = c_.programs_[a];
        if (seen.faulty) return;
        const std::size_t from = out.size();
        const std::uint64_t first = c_.cases_.front().number;
        // Keeps the case of that number if the program fits it; false past the cases in view.
        auto keep = [&](std::uint64_t number) {
            if (number < first || number - first >= c_.cases_.size()) return false;
            const std::size_t b = static_cast<std::size_t>(number - first);
            if (right(seen, c_.cases_[b].points)) out.push_back(b);
            return true;
        };
        for (std::size_t x = 0; x < 11; ++x)
            if (usable(seen, x) && seen.result[x] != 0)
                c_.case_index_.find(key(x, seen.result[x]), first, keep);
        // Of the cases whose y are all 0, those nearest to case a first, up to ALIKE that fit.
        const unsigned set = zeros(seen);
        if (count(set) >= 5) {
            const auto &zeros = c_.zero_cases_;
            const std::uint64_t own = first + a;
            std::size_t up = static_cast<std::size_t>(
                std::lower_bound(
                    zeros.begin(), zeros.end(), own,
                    [](const Numbered &zero, std::uint64_t n) { return zero.number < n; }) -
                zeros.begin());
            std::size_t down = up, kept = 0;
            while (kept < plan::ALIKE && (up < zeros.size() || down > 0)) {
                const bool above =
                    down == 0 ||
                    (up < zeros.size() && zeros[up].number - own <= own - zeros[down - 1].number);
                const Numbered &zero = above ? zeros[up++] : zeros[--down];
                if ((zero.set & ~set) != 0 || zero.number < first) continue;
                const std::size_t before = out.size();
                keep(zero.number);
                kept += out.size() - before;
            }
        }
        // Among alike cases any is as good a pair as another: the nearest stand for them all.
        if (out.size() - from > plan::ALIKE) {
            auto far = [a](std::size_t b) { return b > a ? b - a : a - b; };
            std::nth_element(out.begin() + static_cast<std::ptrdiff_t>(from),
                             out.begin() + static_cast<std::ptrdiff_t>(from + plan::ALIKE),
                             out.end(), [&](std::size_t x, std::size_t y) {
                                 return far(x) != far(y) ? far(x) < far(y) : x < y;
                             });
            out.resize(from + plan::ALIKE);
        }
    }

  private:
    const Checker &c_;
};

// The head program is wrong for the head case.  Asks the planner what the programs and cases
// read ahead say of it, reading further ahead as far as it asks, and reports the step it
// returns.
void Checker::realign() {
    Ahead ahead(*this);
    plan::Plan plan = planner_.next(ahead);
    if (plan.wants != 0) {
        fill(plan.wants);
        plan = planner_.next(ahead);
    }
    const plan::Step &step = plan.step;
    std::size_t a = 0, b = 0;
    switch (step.kind) {
    case plan::Kind::PAIR: report_pair(programs_[a++], cases_[b++]); break;
    case plan::Kind::SWAP:
        tally_.wrong += 2;
        ++tally_.swaps;
        // Each fits the case it is paired with, crosswise.
        paired_ += 2;
        paired_right_ += 2;
        finding(report::swapped(programs_[a].number));
        a += 2, b += 2;
        break;
    case plan::Kind::LONE_PROGRAMS:
        tally_.lone_programs += step.count;
        note_runs(tally_.program_runs);
        finding(report::lone_programs(programs_[a].number, programs_[a + step.count - 1].number));
        a += step.count;
        break;
    case plan::Kind::LONE_CASES:
        tally_.lone_cases += step.count;
        note_runs(tally_.case_runs);
        finding(report::lone_cases(cases_[b].number, cases_[b + step.count - 1].number));
        b += step.count;
        break;
    }
    programs_.erase(programs_.begin(), programs_.begin() + static_cast<std::ptrdiff_t>(a));
    cases_.erase(cases_.begin(), cases_.begin() + static_cast<std::ptrdiff_t>(b));
    drop_reported();
}

// Counts a run of lone programs or cases where the streams slipped apart, before the head
// program: the first run is named after the program before it.
void Checker::note_runs(Runs &runs) {
    if (runs.count++ == 0) runs.after = programs_.front().number - 1;
}

// Reports in one line the programs left after the last case, or the cases left after the last
// program: those read ahead and the rest of their stream.  A case at fault is trouble instead.
void Checker::report_left() {
    if (programs_.empty()) {
        std::uint64_t first = cases_.empty() ? cases_read_ + 1 : cases_.front().number;
        for (Given given; read_case(given);) {
        }
        if (bad_) throw *bad_;
        if (cases_read_ < first) return;
        tally_.lone_cases += cases_read_ - first + 1;
        tally_.cases_left = true;
        finding(report::cases_left(first, cases_read_));
        return;
    }
    if (bad_) throw *bad_;
    std::uint64_t first = programs_.front().number;
    const std::int64_t x = 0;
    for (;;) {
        try {
            if (!machine_.run_next(&x, 1, program_, outcome_)) break;
        } catch (const machine::Fault &) {
            // A faulty program without a case is still one program without a case.
        }
        ++tally_.programs;
    }
    tally_.lone_programs += tally_.programs - first + 1;
    tally_.programs_left = true;
    finding(report::programs_left(first, tally_.programs));
}

// Drops from the list of zeros what was reported.
void Checker::drop_reported() {
    while (!zero_cases_.empty() &&
           (cases_.empty() || zero_cases_.front().number < cases_.front().number))
        zero_cases_.pop_front();
}

Tally Checker::run() {
    for (;;) {
        if (programs_.empty() && cases_.empty() && fast_step()) continue;
        fill(1);
        if (programs_.empty() || cases_.empty()) {
            if (programs_.empty() && cases_.empty() && !bad_) break;
            report_left();
            break;
        }
        if (right(programs_.front(), cases_.front().points)) {
            report_pair(programs_.front(), cases_.front());
            programs_.pop_front();
            cases_.pop_front();
            drop_reported();
            continue;
        }
        realign();
    }
    // Most wrong programs overflow the word: in 32 bits they may need 64, whatever else is
    // wrong.  Fewer than 1 in 50 programs fit the case they are paired with (those of cases whose
    // y are all 0 left out, as a program fits many of them by chance): the programs come from
    // another file of cases, are all wrong, or overflow even 64 bits.
    const bool overflow = tally_.wrong >= 2 && 2 * overflowing_ >= tally_.wrong;
    if (overflow && machine_.rules().bits == 32)
        tally_.hint = Hint::OVERFLOW;
    else if (tally_.wrong >= 2 && paired_ >= 2 && 50 * paired_right_ < paired_)
        tally_.hint = overflow ? Hint::OVERFLOW : Hint::NOTHING_FITS;
    if (hidden_ > 0) write_(report::not_shown(hidden_));
    return tally_;
}

} // namespace check

// Checking programs against their cases, and finding where the two streams slipped apart.
#include "check.hpp"

#include "report.hpp"

#include <algorithm>

namespace check {

namespace {

// Every x a case can have: a program that looks out of place runs at all of them, so that it
// can be held against any case.
constexpr std::array<std::int64_t, 11> ALL_X = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

// How far the checker looks ahead for a slip: programs and cases.  A slip is found where two
// right pairs follow it inside the window, so slips of up to WINDOW - 2 in a row are found.
constexpr std::size_t WINDOW = 10;

// Costs of the steps of an alignment, as diff weighs its edits: a program paired with a case it
// is wrong for, and a program or a case left without its pair.  A pair costs less than a lone
// program or case, so that two programs swapped are two wrong programs, not a case without a
// program and a program without a case.
constexpr int WRONG = 2;
constexpr int LONE = 3;
constexpr int NEVER = 1 << 20;

} // namespace

Checker::Checker(machine::Machine &programs, cases::Reader &cases, Writer write)
    : machine_(programs), reader_(cases), write_(std::move(write)) {}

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
        seen.at[x] = outcome_.faults[i];
    }
}

// Reads the next program and runs it at every x a case can have; false when none is left.
bool Checker::read_program(Seen &seen) {
    if (programs_ended_) return false;
    seen = Seen{};
    seen.number = tally_.programs + 1;
    try {
        if (!machine_.run_next(ALL_X.data(), ALL_X.size(), program_, outcome_)) {
            programs_ended_ = true;
            return false;
        }
        note_run(seen, ALL_X.data(), ALL_X.size());
    } catch (const machine::Fault &fault) {
        seen.faulty = true;
        seen.fault = fault;
    }
    ++tally_.programs;
    return true;
}

// Reads programs and cases ahead until each queue holds `size`, or its stream has ended.
void Checker::fill(std::size_t size) {
    for (Given given; cases_.size() < size && read_case(given);) cases_.push_back(given);
    for (Seen seen; programs_.size() < size && read_program(seen);) programs_.push_back(seen);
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
    for (std::size_t i = 0; i < 5; ++i) {
        std::size_t x = static_cast<std::size_t>(points.x[i]);
        if (!(seen.known >> x & 1) || seen.at[x].line != 0 || seen.result[x] != points.y[i])
            return false;
    }
    return true;
}

// Checks the next program against the next case at the case's five x, as it reads the program;
// true when it is right.  Otherwise both go on the queues, the program with its results at
// every x a case can have, to be held against the neighbouring cases.  False too when either
// stream has ended.
bool Checker::fast_step() {
    Given given;
    if (!read_case(given)) return false;
    const cases::Case &points = given.points;
    bool more = false;
    try {
        more = !programs_ended_ &&
               machine_.run_next(points.x.data(), points.x.size(), program_, outcome_);
    } catch (const machine::Fault &fault) {
        Seen &seen = programs_.emplace_back();
        seen.number = ++tally_.programs;
        seen.faulty = true;
        seen.fault = fault;
        cases_.push_back(given);
        return false;
    }
    if (!more) {
        programs_ended_ = true;
        cases_.push_back(given);
        return false;
    }
    ++tally_.programs;
    if (outcome_.faulted == 0 &&
        std::equal(points.y.begin(), points.y.end(), outcome_.results.begin()))
        return true;
    Seen &seen = programs_.emplace_back();
    seen.number = tally_.programs;
    note_run(seen, points.x.data(), points.x.size());
    try {
        if (machine_.run_again(ALL_X.data(), ALL_X.size(), program_, outcome_))
            note_run(seen, ALL_X.data(), ALL_X.size());
    } catch (const machine::Fault &) {
        // At eleven x its stack needed more room than memory had: it is known at its case's x.
    }
    cases_.push_back(given);
    return false;
}

// Writes what is wrong with a program paired with a case: the fault of its text, or each point
// where it faults or gives another value than the case's y.
void Checker::report_pair(const Seen &seen, const Given &given) {
    if (right(seen, given.points)) return;
    ++tally_.wrong;
    if (seen.faulty) {
        write_(report::fault(seen.number, seen.fault));
        return;
    }
    for (std::size_t i = 0; i < 5; ++i) {
        std::size_t x = static_cast<std::size_t>(given.points.x[i]);
        if (seen.at[x].line != 0)
            write_(report::faulted_at(seen.number, given.points.x[i], seen.at[x].reason));
        else if (seen.result[x] != given.points.y[i])
            write_(report::wrong_at(seen.number, given.points.x[i], seen.result[x],
                                    given.points.y[i]));
    }
}

// The head program is wrong for the head case.  Finds, as diff does, the cheapest alignment of
// the programs and cases read ahead (up to WINDOW of each) that comes back into step: one that
// passes a place where a right pair is followed by another (or by the end of a stream), or
// that reaches the end of a stream.  Its cost counts the whole window, what comes after that
// place as much as what leads to it, so that a slip is not named where it would force another
// after it.  Reports the alignment's steps up to that place and leaves the queues there; with
// no such alignment in sight, pairs the head program with the head case (or leaves it without
// a case, when it cannot be held against that one).
void Checker::realign() {
    fill(WINDOW);
    const std::size_t A = programs_.size(), B = cases_.size();
    // A stream that has ended leaves what is left of the other without a pair.  A case at fault
    // does not end the cases in this sense: what would follow it is not known.
    const bool programs_end = programs_ended_, cases_end = cases_ended_ && !bad_;
    // A program known only at its own case's x (one too long to run again) pairs with no other.
    bool fits[WINDOW][WINDOW] = {}, known[WINDOW][WINDOW] = {};
    for (std::size_t a = 0; a < A; ++a) {
        for (std::size_t b = 0; b < B; ++b) {
            fits[a][b] = right(programs_[a], cases_[b].points);
            known[a][b] = knows(programs_[a], cases_[b].points);
        }
    }
    auto pair_cost = [&](std::size_t a, std::size_t b) {
        return fits[a][b] ? 0 : known[a][b] ? WRONG : NEVER;
    };

    // to[a][b]: the least cost of pairing or leaving the first a programs and b cases.
    int to[WINDOW + 1][WINDOW + 1];
    for (std::size_t a = 0; a <= A; ++a) {
        for (std::size_t b = 0; b <= B; ++b) {
            int c = a == 0 && b == 0 ? 0 : NEVER;
            if (a > 0 && b > 0) c = std::min(c, to[a - 1][b - 1] + pair_cost(a - 1, b - 1));
            if (a > 0) c = std::min(c, to[a - 1][b] + LONE);
            if (b > 0) c = std::min(c, to[a][b - 1] + LONE);
            to[a][b] = c;
        }
    }
    // from[a][b]: the least cost of the rest of the window from there.  At its edge, what is
    // left of a stream after the other has ended is lone; what is left of a stream that goes on
    // beyond the window may pair with what comes next, and costs nothing here.
    int from[WINDOW + 1][WINDOW + 1];
    for (std::size_t a = A + 1; a-- > 0;) {
        for (std::size_t b = B + 1; b-- > 0;) {
            int c = NEVER;
            if (a == A) c = programs_end ? LONE * static_cast<int>(B - b) : 0;
            if (b == B) c = std::min(c, cases_end ? LONE * static_cast<int>(A - a) : 0);
            if (a < A && b < B) c = std::min(c, pair_cost(a, b) + from[a + 1][b + 1]);
            if (a < A) c = std::min(c, LONE + from[a + 1][b]);
            if (b < B) c = std::min(c, LONE + from[a][b + 1]);
            from[a][b] = c;
        }
    }
    // The place where the alignment comes back into step: the cheapest whole alignment through
    // a right pair followed by another, the nearest on a tie; or through the end of a stream.
    // When only one stream has ended, what follows the other beyond the window is not counted:
    // its end is taken only where no place in step is in sight.
    std::size_t place_a = 0, place_b = 0;
    int best = NEVER;
    for (std::size_t sum = 1; sum <= A + B; ++sum) {
        for (std::size_t a = 0; a < A && a <= sum; ++a) {
            std::size_t b = sum - a;
            if (b >= B || !fits[a][b]) continue;
            bool again = a + 1 < A && b + 1 < B
                             ? fits[a + 1][b + 1]
                             : (a + 1 == A && programs_end) || (b + 1 == B && cases_end);
            if (again && to[a][b] + from[a][b] < best)
                best = to[a][b] + from[a][b], place_a = a, place_b = b;
        }
    }
    const bool ends_count = (programs_end && cases_end) || best == NEVER;
    for (std::size_t a = 0; a <= A && ends_count; ++a) {
        for (std::size_t b = 0; b <= B; ++b) {
            // Before a case at fault, the end of the programs tells nothing of the cases.
            bool end = (a == A && programs_end && !bad_) || (b == B && cases_end);
            if (end && to[a][b] + from[a][b] < best)
                best = to[a][b] + from[a][b], place_a = a, place_b = b;
        }
    }
    if (best == NEVER) {
        if (known[0][0]) {
            report_pair(programs_.front(), cases_.front());
            cases_.pop_front();
        } else {
            ++tally_.lone_programs;
            write_(report::lone_program(programs_.front().number));
        }
        programs_.pop_front();
        return;
    }
    // rest[a][b]: the least cost from (a, b) to the place.
    int rest[WINDOW + 1][WINDOW + 1];
    for (std::size_t a = place_a + 1; a-- > 0;) {
        for (std::size_t b = place_b + 1; b-- > 0;) {
            int c = a == place_a && b == place_b ? 0 : NEVER;
            if (a < place_a && b < place_b) c = std::min(c, pair_cost(a, b) + rest[a + 1][b + 1]);
            if (a < place_a) c = std::min(c, LONE + rest[a + 1][b]);
            if (b < place_b) c = std::min(c, LONE + rest[a][b + 1]);
            rest[a][b] = c;
        }
    }
    // Walk to the place on a cheapest path, pairing as early as it can, and stop where a stream
    // has ended: what is left then is reported as left.
    std::size_t a = 0, b = 0;
    while ((a != place_a || b != place_b) && !(a == A && programs_ended_) &&
           !(b == B && cases_ended_)) {
        if (a < place_a && b < place_b && pair_cost(a, b) + rest[a + 1][b + 1] == rest[a][b]) {
            report_pair(programs_[a++], cases_[b++]);
        } else if (a < place_a && LONE + rest[a + 1][b] == rest[a][b]) {
            ++tally_.lone_programs;
            write_(report::lone_program(programs_[a++].number));
        } else {
            ++tally_.lone_cases;
            write_(report::lone_case(cases_[b++].number));
        }
    }
    programs_.erase(programs_.begin(), programs_.begin() + static_cast<std::ptrdiff_t>(a));
    cases_.erase(cases_.begin(), cases_.begin() + static_cast<std::ptrdiff_t>(b));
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
        write_(report::cases_left(first, cases_read_));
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
    write_(report::programs_left(first, tally_.programs));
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
            programs_.pop_front();
            cases_.pop_front();
            continue;
        }
        realign();
    }
    return tally_;
}

} // namespace check

// Realignment: which programs pair with which cases, from what the checker read ahead.
#include "plan.hpp"

#include <algorithm>

namespace plan {

namespace {

// Costs of the steps of an alignment: a program paired with a case it is wrong for costs
// WRONG and one more for each point it misses, so that of two pairings the nearer miss wins; a
// program or a case left without its pair costs LONE, so that a lone program and a lone case
// cost more than any wrong pair (a pair is not broken for nothing), and a lone one more than a
// pair that misses a point or two (an operand changed is a wrong program, not a slip).
constexpr int WRONG = 10;
constexpr int LONE = 12;
constexpr int NEVER = 1 << 20;

// Appends a step, joining a lone program or case to a run of its kind before it.
void add(Plan &plan, Kind kind) {
    if (!plan.steps.empty() && plan.steps.back().kind == kind &&
        (kind == Kind::LONE_PROGRAMS || kind == Kind::LONE_CASES))
        ++plan.steps.back().count;
    else
        plan.steps.push_back(Step{kind, 1});
}

// True when program a fits case b and the pairs after them are right too, `run` pairs in all,
// or up to the end of a stream; for a run longer than two, to the end of both at once, so that
// a few alike pairs before the end of one are not taken for a place in step.
bool in_step(const View &view, std::size_t a, std::size_t b, std::size_t run) {
    const std::size_t A = view.programs(), B = view.cases();
    for (std::size_t i = 0; i < run; ++i, ++a, ++b) {
        if (a == A || b == B) {
            bool programs_end = a == A && view.programs_end();
            bool cases_end = b == B && view.cases_end();
            return run > 2 ? programs_end && cases_end : programs_end || cases_end;
        }
        if (!view.fits(a, b)) return false;
    }
    return true;
}

// The cheapest alignment of up to NEAR programs and cases that comes back into step; an empty
// plan when none does.
Plan near(const View &view, std::size_t evidence) {
    const std::size_t A = std::min(view.programs(), NEAR), B = std::min(view.cases(), NEAR);
    // A stream that ends here leaves what is left of the other without a pair.  A case at fault
    // does not end the cases in this sense: what would follow it is not known.
    const bool programs_end = view.programs_end() && A == view.programs();
    const bool cases_end = view.cases_end() && B == view.cases();
    bool fits[NEAR][NEAR] = {}, any = false;
    int miss[NEAR][NEAR];
    for (std::size_t a = 0; a < A; ++a)
        for (std::size_t b = 0; b < B; ++b) fits[a][b] = view.fits(a, b);
    // place[a][b]: program a fits case b, with the pairs after it in step.
    bool place[NEAR][NEAR] = {};
    for (std::size_t a = 0; a < A; ++a) {
        for (std::size_t b = 0; b < B; ++b) {
            place[a][b] = fits[a][b] && in_step(view, a, b, evidence);
            any = any || place[a][b];
        }
    }
    // No place in step and no end in sight: nothing to align here, at no cost.
    if (!any && !(programs_end && cases_end)) return {};
    // settled[a]: program a is right for a case, with a right pair or an end beside it: it is
    // never paired wrong.
    bool settled[NEAR] = {};
    for (std::size_t a = 0; a < A; ++a) {
        for (std::size_t b = 0; b < B; ++b) {
            if (!fits[a][b]) continue;
            bool next = a + 1 < A && b + 1 < B
                            ? fits[a + 1][b + 1]
                            : (a + 1 == A && programs_end) || (b + 1 == B && cases_end);
            settled[a] = settled[a] || next || (a > 0 && b > 0 && fits[a - 1][b - 1]);
        }
        for (std::size_t b = 0; b < B; ++b) miss[a][b] = fits[a][b] ? 0 : view.misses(a, b);
    }
    auto pair_cost = [&](std::size_t a, std::size_t b) {
        if (fits[a][b]) return 0;
        return miss[a][b] == NOT_KNOWN || settled[a] ? NEVER : WRONG + miss[a][b];
    };

    // to[a][b]: the least cost of pairing or leaving the first a programs and b cases.
    int to[NEAR + 1][NEAR + 1];
    for (std::size_t a = 0; a <= A; ++a) {
        for (std::size_t b = 0; b <= B; ++b) {
            int c = a == 0 && b == 0 ? 0 : NEVER;
            if (a > 0 && b > 0) c = std::min(c, to[a - 1][b - 1] + pair_cost(a - 1, b - 1));
            if (a > 0) c = std::min(c, to[a - 1][b] + LONE);
            if (b > 0) c = std::min(c, to[a][b - 1] + LONE);
            to[a][b] = c;
        }
    }
    // from[a][b]: the least cost of the rest from there.  At the edge, what is left of a stream
    // after the other has ended is lone; what is left of a stream that goes on beyond the edge
    // may pair with what comes next, and costs nothing here.
    int from[NEAR + 1][NEAR + 1];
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
    // a right pair followed by another, the nearest on a tie; or through the end of a stream,
    // but that only when both have ended here (what follows beyond the edge is not counted).
    std::size_t place_a = 0, place_b = 0;
    int best = NEVER;
    End end = End::STEP;
    for (std::size_t sum = 0; sum < A + B; ++sum) {
        for (std::size_t a = 0; a < A && a <= sum; ++a) {
            std::size_t b = sum - a;
            if (b < B && place[a][b] && to[a][b] + from[a][b] < best)
                best = to[a][b] + from[a][b], place_a = a, place_b = b;
        }
    }
    const bool ends_count = programs_end && cases_end;
    for (std::size_t a = 0; a <= A && ends_count; ++a) {
        for (std::size_t b = 0; b <= B; ++b) {
            bool at_end = (a == A && programs_end) || (b == B && cases_end);
            if (at_end && to[a][b] + from[a][b] < best)
                best = to[a][b] + from[a][b], place_a = a, place_b = b, end = End::EDGE;
        }
    }
    if (best >= NEVER) return {};
    // Through a right pair and what follows it, the place is in step.
    if (end == End::EDGE && place_a < A && place_b < B) end = End::STEP;
    // rest[a][b]: the least cost from (a, b) to the place.
    int rest[NEAR + 1][NEAR + 1];
    for (std::size_t a = place_a + 1; a-- > 0;) {
        for (std::size_t b = place_b + 1; b-- > 0;) {
            int c = a == place_a && b == place_b ? 0 : NEVER;
            if (a < place_a && b < place_b) c = std::min(c, pair_cost(a, b) + rest[a + 1][b + 1]);
            if (a < place_a) c = std::min(c, LONE + rest[a + 1][b]);
            if (b < place_b) c = std::min(c, LONE + rest[a][b + 1]);
            rest[a][b] = c;
        }
    }
    // Walk to the place on a cheapest path, pairing as early as it can.
    Plan plan;
    plan.end = end;
    for (std::size_t a = 0, b = 0; a != place_a || b != place_b;) {
        if (a < place_a && b < place_b && pair_cost(a, b) + rest[a + 1][b + 1] == rest[a][b]) {
            add(plan, Kind::PAIR);
            ++a, ++b;
        } else if (a < place_a && LONE + rest[a + 1][b] == rest[a][b]) {
            add(plan, Kind::LONE_PROGRAMS);
            ++a;
        } else {
            add(plan, Kind::LONE_CASES);
            ++b;
        }
    }
    return plan;
}

// The nearest of `found` in step for NEAR pairs (or up to the end of a stream) from program
// `fixed` (cases_near) or case `fixed` (programs_near); `at_least` and beyond.  A run that long
// is not met by chance, as two alike cases in a row may be.
std::size_t nearest(const View &view, std::vector<std::size_t> &found, bool of_cases,
                    std::size_t fixed, std::size_t at_least) {
    std::size_t best = static_cast<std::size_t>(-1);
    for (std::size_t k : found) {
        if (k < at_least || k >= best) continue;
        if (in_step(view, of_cases ? fixed : k, of_cases ? k : fixed, NEAR)) best = k;
    }
    found.clear();
    return best;
}

// A run of lone programs or cases past NEAR, found through what shares a point with the head
// program or case, or with the next, beside the wrong head pair.  The shortest run wins; on a
// tie, the run alone.
Plan far(const View &view, bool beside_too) {
    const std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> found;
    view.cases_near(0, found);
    std::size_t lost_programs = nearest(view, found, true, 0, 1); // cases 0.. have no program
    view.programs_near(0, found);
    std::size_t added_programs = nearest(view, found, false, 0, 1);
    std::size_t lost_after = NONE, added_after = NONE;
    if (beside_too && view.programs() > 1) {
        view.cases_near(1, found);
        lost_after = nearest(view, found, true, 1, 2);
    }
    if (beside_too && view.cases() > 1) {
        view.programs_near(1, found);
        added_after = nearest(view, found, false, 1, 2);
    }
    // The run alone: its length is where the head program or case finds its pair.
    std::size_t alone = std::min(lost_programs, added_programs);
    std::size_t beside = std::min(lost_after == NONE ? NONE : lost_after - 1,
                                  added_after == NONE ? NONE : added_after - 1);
    Plan plan;
    if (alone == NONE && beside == NONE) return plan;
    plan.end = End::STEP;
    if (alone <= beside) {
        plan.steps.push_back(
            Step{alone == lost_programs ? Kind::LONE_CASES : Kind::LONE_PROGRAMS, alone});
        return plan;
    }
    // Beside the wrong head pair: the head program is paired with the head case, or with the
    // case after the run, whichever it misses fewer points of; on a tie, the run comes first.
    const bool cases_lost = lost_after != NONE && lost_after - 1 == beside;
    const Kind lone = cases_lost ? Kind::LONE_CASES : Kind::LONE_PROGRAMS;
    int first = view.misses(0, 0);
    int last = cases_lost ? view.misses(0, beside) : view.misses(beside, 0);
    bool run_first = first == NOT_KNOWN || (last != NOT_KNOWN && last <= first);
    if (first == NOT_KNOWN && last == NOT_KNOWN) return {};
    plan.steps = run_first ? std::vector<Step>{Step{lone, beside}, Step{Kind::PAIR}}
                           : std::vector<Step>{Step{Kind::PAIR}, Step{lone, beside}};
    return plan;
}

// True when the plan pairs a program with a case it does not fit.
bool calls_wrong(const View &view, const Plan &plan) {
    std::size_t a = 0, b = 0;
    for (const Step &step : plan.steps) {
        switch (step.kind) {
        case Kind::PAIR:
            if (!view.fits(a++, b++)) return true;
            break;
        case Kind::SWAP: return true;
        case Kind::LONE_PROGRAMS: a += step.count; break;
        case Kind::LONE_CASES: b += step.count; break;
        }
    }
    return false;
}

// True when the plan leads to a place that stays in step for NEAR pairs, or to the end.
bool stays(const View &view, const Plan &plan) {
    std::size_t a = 0, b = 0;
    for (const Step &step : plan.steps) {
        a += step.kind == Kind::LONE_CASES ? 0 : step.kind == Kind::SWAP ? 2 : step.count;
        b += step.kind == Kind::LONE_PROGRAMS ? 0 : step.kind == Kind::SWAP ? 2 : step.count;
    }
    return plan.end == End::EDGE || in_step(view, a, b, NEAR);
}

// The programs and cases the plan leaves without their pair.
std::size_t lone(const Plan &plan) {
    std::size_t n = 0;
    for (const Step &step : plan.steps)
        if (step.kind == Kind::LONE_PROGRAMS || step.kind == Kind::LONE_CASES) n += step.count;
    return n;
}

} // namespace

Plan realign(const View &view, std::size_t evidence) {
    Plan plan;
    if (evidence > 2) {
        // Out of step, each head is planned in turn: a place in step must start at the head
        // program or case, which is where the index looks, at little cost a program.
        plan = far(view, false);
    } else if (view.programs() >= 2 && view.cases() >= 2 && view.fits(0, 1) && view.fits(1, 0) &&
               in_step(view, 2, 2, 1)) {
        // Two programs that fit each other's cases, followed by a right pair or an end.
        return Plan{{Step{Kind::SWAP}}, End::STEP};
    } else {
        // A run of lone programs or cases alone, after which NEAR pairs are right, is taken
        // over a near alignment that calls a program wrong, leaves more without their pair, or
        // does not stay in step for NEAR pairs: among alike cases, chance pairs make such
        // alignments cheap within the window.
        plan = near(view, evidence);
        Plan alone = far(view, false);
        if (!alone.steps.empty() && (plan.steps.empty() || calls_wrong(view, plan) ||
                                     lone(plan) > alone.steps.front().count || !stays(view, plan)))
            plan = alone;
        else if (plan.steps.empty())
            plan = far(view, true);
    }
    if (!plan.steps.empty()) return plan;
    plan.end = End::LOST;
    plan.steps.push_back(
        Step{view.misses(0, 0) == NOT_KNOWN ? Kind::LONE_PROGRAMS : Kind::PAIR, 1});
    return plan;
}

} // namespace plan

// Fuzz target for the checker of stackvm --check: programs of cases, damaged as the input says
// (programs lost, written twice or swapped, cases lost, a program made wrong, an END lost), are
// checked against the cases, and the report must hold what it promises:
//   - the count at its end matches the lines above it: each lone program or case is in one of
//     them, each wrong program too;
//   - the report is a least-cost alignment: its cost (0 for a right pair, 1 for a swap, 2 for a
//     wrong pair, 3 for a lone program or case) is the least found by a plain dynamic program;
//   - programs less programs without a case equals cases less cases without a program;
//   - all is right exactly when the programs pair up right with the cases;
//   - a limit on the findings changes nothing but how many are written;
//   - a stream damaged by one slip that cannot be mistaken for another (distinct cases, and ten
//     right pairs after it) is reported as exactly that slip;
//   - checked at X too, the same streams pair up the same: the same slips and swaps, the same
//     programs counted right at their points, each line of the report
//     at the points alone found again with the findings at X after it, and the programs right
//     at their points but wrong at an X counted apart; when the streams pair up, those are
//     exactly the bent programs (below) with an X beside their points.
//
// Each case has five points on a line y = a x + c, and its program is "x a MUL c ADD", so that
// a program fits a case exactly when their a and c agree, and then at every x too.  A bent
// program adds the product of (x - x_i) over its case's five x: it is right at the points
// alone.  The input: a byte of mode (bit 0: one known slip; bits 5 to 7: which of the X -7, 3
// and 12 the check takes too; the rest chooses the limit), a byte for the number of cases, two
// bytes that choose the known slip, two bytes a case (a, c and the x), then pairs of bytes of
// damage.
#include "check.hpp"
#include "input.hpp"
#include "plan.hpp"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Line {
    std::int64_t a, c;
    unsigned first_x; // the x are first_x + 2 i (mod 11), i from 0 to 4
    bool operator==(const Line &other) const { return a == other.a && c == other.c; }
    std::int64_t x(unsigned i) const { return (first_x + 2 * i) % 11; }
};

std::string number(std::int64_t v) {
    return "NUM " + std::to_string(v < 0 ? -v : v) + (v < 0 ? "\nINV\n" : "\n");
}

std::string program_of(const Line &line) {
    return number(line.a) + "MUL\n" + number(line.c) + "ADD\nEND\n\n";
}

// The program of a line plus the product of (x - x_i) over the line's five x: the product is
// made under a copy of x, then the line's value is added to it.
std::string bent_program_of(const Line &line) {
    std::string text = "DUP\nDUP\nDUP\nDUP\nDUP\n" + number(line.x(4)) + "SUB\n";
    for (unsigned i = 4; i-- > 0;) text += "SWP\n" + number(line.x(i)) + "SUB\nMUL\n";
    return text + "SWP\n" + number(line.a) + "MUL\n" + number(line.c) + "ADD\nADD\nEND\n\n";
}

std::string case_of(const Line &line) {
    std::string text = "5";
    for (unsigned i = 0; i < 5; ++i)
        text += " " + std::to_string(line.x(i)) + " " + std::to_string(line.a * line.x(i) + line.c);
    return text + "\n";
}

// A program as written: its line, or none for one whose END was lost; bent or not.
struct Written {
    Line line;
    bool end = true;
    bool bent = false;
};

// True when the program gives the case its y at each of its points: its line is the case's,
// and a bent one was made for the case's x.
bool fits(const Written &program, const Line &line) {
    return program.end && program.line == line &&
           (!program.bent || program.line.first_x == line.first_x);
}

struct Report {
    std::vector<std::string> lines;
    check::Tally tally;
};

Report check_stream(const std::string &programs, const std::string &cases, std::uint64_t limit,
                    const std::vector<std::int64_t> &xs = {}) {
    std::size_t at = 0, case_at = 0;
    // The machines and the reader serve every run, restarted: new ones would allocate their
    // buffers each time.  The second machine runs programs read ahead again at the X.
    static machine::Machine machine(machine::Rules{}, nullptr);
    static machine::Machine again(machine::Rules{}, nullptr);
    static cases::Reader reader(nullptr);
    machine.restart(machine::Rules{64, true}, [&](char *buf, std::size_t size) {
        size = std::min(size, programs.size() - at);
        std::memcpy(buf, programs.data() + at, size);
        at += size;
        return size;
    });
    reader.restart([&](char *buf, std::size_t size) {
        size = std::min(size, cases.size() - case_at);
        std::memcpy(buf, cases.data() + case_at, size);
        case_at += size;
        return size;
    });
    Report report;
    check::Checker checker(
        machine, reader, [&report](const std::string &line) { report.lines.push_back(line); },
        limit);
    if (!xs.empty()) checker.also_at(xs, again);
    report.tally = checker.run();
    return report;
}

bool starts(const std::string &line, const char *head) {
    return line.compare(0, std::strlen(head), head) == 0;
}

// How many programs or cases a line of lone ones names: "case 3: ..." or "cases 3 to 9: ...".
std::uint64_t lone_count(const std::string &line) {
    std::size_t to = line.find(" to ");
    std::size_t first_at = line.find(' ') + 1;
    std::uint64_t first = std::stoull(line.substr(first_at));
    return to == std::string::npos || to > line.find(':')
               ? 1
               : std::stoull(line.substr(to + 4)) - first + 1;
}

// The least cost of an alignment of the programs with the cases, from its definition: each
// program paired with a case in order (0 when it fits, 2 when not) or left out (3), each case the
// same, and two neighbours that fit each other's cases and not their own swapped for 1.
long least_cost(const std::vector<Written> &programs, const std::vector<Line> &cases) {
    const std::size_t A = programs.size(), B = cases.size();
    std::vector<long> cost((A + 3) * (B + 3), 0);
    auto at = [&](std::size_t i, std::size_t j) -> long & { return cost[i * (B + 3) + j]; };
    auto fit = [&](std::size_t i, std::size_t j) { return fits(programs[i], cases[j]); };
    for (std::size_t i = A + 1; i-- > 0;)
        for (std::size_t j = B + 1; j-- > 0;) {
            if (i == A && j == B) continue;
            long best = 1L << 40;
            if (i < A) best = std::min(best, 3 + at(i + 1, j));
            if (j < B) best = std::min(best, 3 + at(i, j + 1));
            if (i < A && j < B) best = std::min(best, (fit(i, j) ? 0 : 2) + at(i + 1, j + 1));
            if (i + 1 < A && j + 1 < B && fit(i, j + 1) && fit(i + 1, j) && !fit(i, j) &&
                !fit(i + 1, j + 1))
                best = std::min(best, 1 + at(i + 2, j + 2));
            at(i, j) = best;
        }
    return at(0, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    const bool known_slip = data[0] & 1;
    const std::size_t n = 1 + data[1] % 200;
    std::vector<Line> lines;
    std::size_t at = 4;
    for (std::size_t i = 0; i < n; ++i, at += 2) {
        std::uint8_t p = at < size ? data[at] : 0, q = at + 1 < size ? data[at + 1] : 0;
        // Distinct cases for a known slip; otherwise few values, so that alike cases come.
        std::int64_t c = known_slip ? static_cast<std::int64_t>(i) : (p >> 4) - 8;
        lines.push_back(Line{(p & 15) - 8, c, q % 11u});
    }
    std::vector<Written> programs;
    std::vector<Line> cases = lines;
    for (const Line &line : lines) programs.push_back(Written{line});

    std::string want_slip; // the one line that names the known slip
    if (known_slip) {
        // One slip: `count` programs lost, or cases lost, or two programs swapped, at `where`,
        // with ten right pairs after it.
        const std::size_t count = 1 + data[2] % 60, kind = data[3] % 3;
        const std::size_t place = data[3] / 3 % 8 * 5;
        if (place + count + 10 > n) return 0;
        if (kind == 0) {
            programs.erase(programs.begin() + static_cast<long>(place),
                           programs.begin() + static_cast<long>(place + count));
            want_slip = count == 1 ? "case " + std::to_string(place + 1) + ": no program for it"
                                   : "cases " + std::to_string(place + 1) + " to " +
                                         std::to_string(place + count) + ": no program for them";
        } else if (kind == 1) {
            cases.erase(cases.begin() + static_cast<long>(place),
                        cases.begin() + static_cast<long>(place + count));
            want_slip = count == 1 ? "program " + std::to_string(place + 1) + ": no case for it"
                                   : "programs " + std::to_string(place + 1) + " to " +
                                         std::to_string(place + count) + ": no case for them";
        } else {
            std::swap(programs[place], programs[place + 1]);
            want_slip = "programs " + std::to_string(place + 1) + " and " +
                        std::to_string(place + 2) + " fit each other's cases";
        }
    } else {
        for (; at + 1 < size && !programs.empty() && !cases.empty(); at += 2) {
            std::size_t k = data[at + 1] % programs.size();
            switch (data[at] % 7) {
            case 0: programs.erase(programs.begin() + static_cast<long>(k)); break;
            case 1: programs.insert(programs.begin() + static_cast<long>(k), programs[k]); break;
            case 2:
                cases.erase(cases.begin() + static_cast<long>(data[at + 1] % cases.size()));
                break;
            case 3:
                if (k + 1 < programs.size()) std::swap(programs[k], programs[k + 1]);
                break;
            case 4: programs[k].line.c += 1; break;
            case 5: programs[k].end = false; break;
            case 6: programs[k].bent = true; break;
            }
        }
    }

    std::string program_text, case_text;
    for (const Written &program : programs) {
        std::string text = program.bent ? bent_program_of(program.line) : program_of(program.line);
        program_text += program.end ? text : text.substr(0, text.size() - 5) + "\n";
    }
    for (const Line &line : cases) case_text += case_of(line);
    case_text += "0\n";
    bool pair_up = programs.size() == cases.size();
    for (std::size_t i = 0; pair_up && i < programs.size(); ++i)
        pair_up = fits(programs[i], cases[i]);

    Report report = check_stream(program_text, case_text, 0);
    const check::Tally &tally = report.tally;
    fuzz::expect(tally.programs == programs.size(), "programs counted");
    fuzz::expect(tally.programs - tally.lone_programs == cases.size() - tally.lone_cases,
                 "programs and cases paired");
    fuzz::expect(tally.all_right() == pair_up, "all right exactly when the streams pair up");

    // Each line in the stream's order, counted by its kind.
    std::uint64_t lone_cases = 0, lone_programs = 0, wrong = 0;
    for (const std::string &line : report.lines) {
        if (line.find(": no program") != std::string::npos) {
            lone_cases += lone_count(line);
        } else if (line.find(": no case") != std::string::npos) {
            lone_programs += lone_count(line);
        } else if (line.find("fit each other's cases") != std::string::npos) {
            wrong += 2;
        } else {
            fuzz::expect(starts(line, "program "), "a line of no kind: " + line);
            ++wrong;
        }
    }
    fuzz::expect(lone_cases == tally.lone_cases, "cases without a program, counted and written");
    fuzz::expect(lone_programs == tally.lone_programs,
                 "programs without a case, counted and written");
    fuzz::expect(wrong == tally.wrong, "wrong programs, counted and written");
    // The report is a least-cost alignment: each stream is shorter than the horizon.  Where a
    // program fits more cases than the checker holds it to (alike cases), any of them stands for
    // the rest, and the cost may differ.
    std::size_t most = 0;
    for (const Written &program : programs) {
        std::size_t fitting = 0;
        for (const Line &line : cases) fitting += fits(program, line);
        most = std::max(most, fitting);
    }
    const long cost = 2 * static_cast<long>(tally.wrong - 2 * tally.swaps) +
                      static_cast<long>(tally.swaps) +
                      3 * static_cast<long>(tally.lone_cases + tally.lone_programs);
    const long least = least_cost(programs, cases);
    fuzz::expect(most > plan::ALIKE || cost == least, "the alignment costs " +
                                                          std::to_string(cost) + ", the least is " +
                                                          std::to_string(least));

    // A limit writes fewer findings, and one more line, but counts the same.
    const std::uint64_t limit = 1 + data[0] % 5;
    Report limited = check_stream(program_text, case_text, limit);
    fuzz::expect(limited.tally.programs == tally.programs && limited.tally.wrong == tally.wrong &&
                     limited.tally.lone_cases == tally.lone_cases &&
                     limited.tally.lone_programs == tally.lone_programs,
                 "the limit changes the count");
    fuzz::expect(limited.lines.size() <= limit + 2, "more findings than the limit");

    if (known_slip) {
        fuzz::expect(report.lines.size() == 1 && report.lines[0] == want_slip,
                     "the known slip: " + want_slip +
                         (report.lines.empty() ? std::string() : ", got " + report.lines[0]));
    }

    // The same streams checked at X too, each chosen by a bit of the mode.
    std::vector<std::int64_t> xs;
    const std::int64_t some_x[] = {-7, 3, 12};
    for (unsigned i = 0; i < 3; ++i)
        if (data[0] >> (5 + i) & 1) xs.push_back(some_x[i]);
    if (xs.empty()) return 0;
    Report at_x = check_stream(program_text, case_text, 0, xs);
    const check::Tally &x_tally = at_x.tally;
    fuzz::expect(x_tally.programs == tally.programs && x_tally.lone_cases == tally.lone_cases &&
                     x_tally.lone_programs == tally.lone_programs &&
                     x_tally.wrong == tally.wrong + x_tally.wrong_at_x,
                 "the X change how the programs pair with the cases");
    // Each line of the report at the points, in order, as it was or with findings at X after
    // its points (the x it names come before the lines of their faults, and past five the rest
    // are counted); each other line a program wrong only at X.
    std::size_t same = 0;
    std::uint64_t only_at_x = 0;
    auto named_x = [](const std::string &line) {
        return line.substr(0, std::min(line.find("; line "), line.find("; \xe2\x80\xa6")));
    };
    for (const std::string &line : at_x.lines) {
        const std::string head = same < report.lines.size() ? named_x(report.lines[same]) : "";
        if (same < report.lines.size() &&
            (line == report.lines[same] || named_x(line) == head ||
             named_x(line).compare(0, head.size() + 2, head + "; ") == 0)) {
            ++same;
            continue;
        }
        fuzz::expect(starts(line, "program "), "a line at X of no program: " + line);
        ++only_at_x;
    }
    fuzz::expect(same == report.lines.size(),
                 "a line of the report at the points is not found at X: " +
                     (same < report.lines.size() ? report.lines[same] : std::string()));
    fuzz::expect(only_at_x == x_tally.wrong_at_x, "programs wrong only at X, counted and written");
    if (pair_up) {
        // Each bent program with an X beside its points is wrong there, and only those.
        std::uint64_t bent = 0;
        for (std::size_t i = 0; i < programs.size(); ++i) {
            if (!programs[i].bent) continue;
            bool beside = false;
            for (std::int64_t x : xs) {
                bool point = false;
                for (unsigned j = 0; j < 5; ++j) point = point || cases[i].x(j) == x;
                beside = beside || !point;
            }
            bent += beside;
        }
        fuzz::expect(x_tally.wrong == bent && x_tally.wrong_at_x == bent,
                     "the bent programs with an X beside their points");
    }
    Report limited_at_x = check_stream(program_text, case_text, limit, xs);
    fuzz::expect(limited_at_x.tally.wrong == x_tally.wrong &&
                     limited_at_x.tally.wrong_at_x == x_tally.wrong_at_x &&
                     limited_at_x.lines.size() <= limit + 2,
                 "the limit changes the count at X");
    return 0;
}

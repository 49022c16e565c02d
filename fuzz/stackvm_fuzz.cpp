// Fuzz target for stackvm's reader and run of programs: programs read in pieces the input chooses
// and run as they are read must give the same results, faults and lines as the same programs read
// whole, decoded, and then run; run again from the text the machine keeps, at every x from 0
// to 10, and traced at the first x, they must agree with that too.
//
// The input: a byte that chooses the pieces, a byte of rules (bit 0: 32-bit words, bit 1:
// exact division, the high four bits: 1 to 11 x, one byte each after it, a signed x, 127 and
// -128 standing for the word's largest and smallest), then the programs.
#include "input.hpp"
#include "machine.hpp"
#include "report.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Steps : machine::Tracer {
    std::vector<std::int64_t> tops; // the top of the stack after each command traced
    void step(std::uint64_t line, const machine::Instr &instr, const std::int64_t *stack,
              std::size_t depth) override {
        std::string text;
        report::trace_step(text, line, 7, instr, stack, depth);
        fuzz::expect(text.back() == '\n' && text.find('\n') == text.size() - 1, "a trace line");
        tops.push_back(stack[depth - 1]);
    }
};

void same(const machine::Outcome &a, const machine::Outcome &b, std::size_t n,
          const std::string &what) {
    fuzz::expect(a.faulted == b.faulted, what + ": faults counted");
    for (std::size_t i = 0; i < n; ++i) {
        fuzz::expect(a.faults[i].line == b.faults[i].line &&
                         a.faults[i].reason() == b.faults[i].reason(),
                     what + ": fault at x " + std::to_string(i));
        if (a.faults[i].line == 0)
            fuzz::expect(a.results[i] == b.results[i], what + ": result " + std::to_string(i));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 2) return 0;
    machine::Rules rules;
    rules.bits = data[1] & 1 ? 32 : 64;
    rules.exact = data[1] & 2;
    std::size_t n = 1 + (data[1] >> 4) % 11;
    if (size < 2 + n) return 0;
    std::vector<std::int64_t> xs;
    for (std::size_t i = 0; i < n; ++i) {
        std::int8_t b = static_cast<std::int8_t>(data[2 + i]);
        xs.push_back(b == 127 ? rules.max() : b == -128 ? rules.min() : b);
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    bytes.erase(bytes.begin() + 1, bytes.begin() + 2 + static_cast<long>(n)); // the seed stays
    fuzz::Pieces pieces(bytes.data(), bytes.size(), 1);
    const std::string &text = pieces.text();
    std::size_t at = 0;
    // The two machines, and their buffers, serve every input: a buffer allocated per input is
    // larger than the sanitizer's allocator keeps, and each run would map fresh pages.
    static machine::Machine streamed({}, {}), whole({}, {});
    streamed.restart(rules, [&pieces](char *buf, std::size_t k) { return pieces.read(buf, k); });
    whole.restart(rules, [&text, &at](char *buf, std::size_t k) {
        k = std::min(k, text.size() - at);
        std::memcpy(buf, text.data() + at, k);
        at += k;
        return k;
    });
    const std::array<std::int64_t, 11> all_x = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    machine::Program a, b;
    machine::Outcome ran, replayed, again, traced;
    for (int count = 1; count <= 64; ++count) {
        const std::string what = "program " + std::to_string(count);
        bool more_a = false, more_b = false;
        machine::Fault fault_a, fault_b;
        try {
            more_a = streamed.run_next(xs.data(), n, a, ran);
        } catch (const machine::Fault &fault) {
            fault_a = fault;
        }
        try {
            more_b = whole.read_next(b);
            if (more_b) whole.run(b, xs.data(), n, replayed);
        } catch (const machine::Fault &fault) {
            fault_b = fault;
        }
        fuzz::expect(more_a == more_b, what + ": one more program than the other");
        fuzz::expect(fault_a.line == fault_b.line && fault_a.reason() == fault_b.reason(),
                     what + ": faults of the text " + fault_a.reason() + " and " +
                         fault_b.reason());
        if (fault_a.line != 0) continue;
        if (!more_a) break;
        fuzz::expect(a.first_line == b.first_line && a.lines == b.lines &&
                         a.max_depth == b.max_depth,
                     what + ": lines or depth");
        same(ran, replayed, n, what);

        // Run again from the kept text, and replayed, at every x a case can have.
        if (streamed.run_again(all_x.data(), all_x.size(), a, again)) {
            whole.run(b, all_x.data(), all_x.size(), replayed);
            same(again, replayed, all_x.size(), what + " again");
        }

        // The trace at the first x ends on its result, or stops at its fault.
        Steps steps;
        whole.trace(b, xs[0], traced, steps);
        fuzz::expect(traced.faults[0].line == ran.faults[0].line &&
                         traced.faults[0].reason() == ran.faults[0].reason(),
                     what + ": the trace's fault");
        if (ran.faults[0].line == 0)
            fuzz::expect(steps.tops.size() == b.code.size() && steps.tops.back() == ran.results[0],
                         what + ": the trace's end");
    }
    return 0;
}

// Fuzz target for the reader of cases of stackvm --check: on an input read in pieces the input
// chooses, it must give the cases, and the fault (its line and its words), that the plain
// reader of cases gives, and keep to the end once it has reached it.
#include "cases.hpp"
#include "input.hpp"
#include "reference.hpp"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Pieces pieces(data, size, 1);
    // One reader for every input, restarted: a new one would allocate its buffer each time.
    static cases::Reader reader(nullptr);
    reader.restart([&pieces](char *buf, std::size_t n) { return pieces.read(buf, n); });
    fuzz::Reading want = fuzz::read_cases(pieces.text());
    cases::Case got;
    try {
        for (const fuzz::Points &points : want.cases) {
            fuzz::expect(reader.next(got), "fewer cases than the reference");
            fuzz::expect(got.x == points.x && got.y == points.y, "another case");
        }
        fuzz::expect(!reader.next(got), "more cases than the reference");
        fuzz::expect(!reader.next(got), "a case after the end");
        fuzz::expect(want.ok, "no fault where the reference has one");
    } catch (const cases::BadCase &bad) {
        fuzz::expect(!want.ok && bad.line == want.line && bad.what == want.what,
                     "fault " + std::to_string(bad.line) + ": " + bad.what);
    }
    return 0;
}

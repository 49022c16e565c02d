// Fuzz target for stackpoly: its whole run on an input, read in pieces the input chooses.  The
// exit status and the message (its line and its words) must be those the plain reader of
// cases gives, and every program written must run on the machine and give each of its five
// points' y there.  program.cpp, the whole of stackpoly, is included, its main renamed; its reads
// and writes go to the target, and an early exit comes back here.
#include "input.hpp"
#include "machine.hpp"
#include "reference.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// How a run of stackpoly ended early.
struct Exit {
    int status;
};

fuzz::Pieces *input;       // the input being read
std::string output, error; // what the run wrote on standard output and standard error

ssize_t fuzz_read(int fd, void *buf, std::size_t size) {
    if (fd != STDIN_FILENO) fuzz::broken("a read of descriptor " + std::to_string(fd));
    return static_cast<ssize_t>(input->read(static_cast<char *>(buf), size));
}

ssize_t fuzz_write(int fd, const void *buf, std::size_t size) {
    if (fd != STDOUT_FILENO && fd != STDERR_FILENO)
        fuzz::broken("a write to descriptor " + std::to_string(fd));
    (fd == STDOUT_FILENO ? output : error).append(static_cast<const char *>(buf), size);
    return static_cast<ssize_t>(size);
}

// Standard input is a pipe here: nothing is wound back.
int fuzz_fstat(int, struct stat *) {
    return -1;
}

} // namespace

#define STACKPOLY_EXIT(status)                                                                     \
    throw Exit {                                                                                   \
        status                                                                                     \
    }
#define main program_main
#define read(fd, buf, size) fuzz_read(fd, buf, size)
#define write(fd, buf, size) fuzz_write(fd, buf, size)
#define fstat(fd, st) fuzz_fstat(fd, st)
#include "../program.cpp"
#undef main
#undef read
#undef write
#undef fstat

namespace {

// Gives every file-scope variable of program.cpp the value it has when a process starts.  Each
// one must be named here: a test (tests/check_fuzz_resets.sh) fails for one that is not.
void reset_program() {
    in[0] = 0; // the bytes after the sentinel are left as they were
    in_pos = in_end = 0;
    in_line = 1;
    in_ended = false;
    out[0] = 0; // no byte of out is read before it is written
    out_len = 0;
    out_written = false;
    word = Token{};
    word_at = NOT_KEPT;
    std::fill(std::begin(p), std::end(p), 0);
    std::fill(std::begin(v), std::end(v), 0);
    numb = 0;
    form = Form::LAGRANGE;
    bits = 64;
    bits_given = false;
    in_fd = STDIN_FILENO;
    in_name = nullptr;
    in_fresh = true;
    delete[] files;
    files = nullptr;
    file_count = 0;
    // weights and row_of are made by the run that first writes Horner's form, the same in every
    // run; making them again for every input would only slow the target down.
    static_cast<void>(weights);
    static_cast<void>(row_of);
}

// Runs stackpoly on the input as a new process would, writing the form `form_name`, for words of
// `width` bits in the exact form; its exit status.
int run(fuzz::Pieces &pieces, const char *form_name, int width) {
    input = &pieces;
    output.clear();
    error.clear();
    reset_program();
    optind = 1; // getopt_long starts again at the first argument, as in a new process
    std::string name = "stackpoly", option = std::string("--form=") + form_name,
                bits_option = "--bits=" + std::to_string(width);
    char *argv[] = {name.data(), option.data(), bits_option.data(), nullptr};
    try {
        return program_main(std::strcmp(form_name, "exact") == 0 ? 3 : 2, argv);
    } catch (const Exit &exit) {
        return exit.status;
    }
}

// Holds the programs of one run, in the form `form_name`, to the cases `want` of its input: one
// for each case, of the form's shape, right at the five points (by exact division, but in the
// exact form); a program in Horner's form also gives the polynomial's value truncated toward
// zero at every x from 0 to 10, and one of the exact form, for words of `width` bits, that value
// at every x of its range where it fits the word, and a fault at every other x tried.
void check_programs(const fuzz::Reading &want, const char *form_name, int width) {
    bool horner_form = std::strcmp(form_name, "horner") == 0;
    bool exact_form = std::strcmp(form_name, "exact") == 0;
    std::size_t at = 0;
    // One machine, and its buffer, serves every input.
    static machine::Machine m({}, {});
    machine::Rules exact;
    exact.exact = !exact_form;
    exact.bits = exact_form ? width : 64;
    m.restart(exact, [&at](char *buf, std::size_t n) {
        n = std::min(n, output.size() - at);
        std::memcpy(buf, output.data() + at, n);
        at += n;
        return n;
    });
    machine::Program program;
    machine::Outcome outcome;
    static const std::int64_t every_x[11] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (const fuzz::Points &points : want.cases) {
        try {
            fuzz::expect(m.read_next(program), "fewer programs than cases");
        } catch (const machine::Fault &fault) {
            fuzz::broken("line " + std::to_string(fault.line) +
                         " of the output: " + fault.reason());
        }
        bool shaped = exact_form ? width == 64 ? program.lines <= 80 && program.max_depth <= 8
                                               : program.lines <= 185 && program.max_depth <= 15
                      : horner_form
                          ? program.lines >= 19 && program.lines <= 24 && program.max_depth <= 5
                          : program.lines >= 120 && program.lines <= 125 && program.max_depth <= 9;
        fuzz::expect(shaped, std::string("a program of another shape in the form ") + form_name);
        m.run(program, points.x.data(), points.x.size(), outcome);
        fuzz::expect(outcome.faulted == 0, "a program that faults at its points");
        for (std::size_t i = 0; i < 5; ++i)
            fuzz::expect(outcome.results[i] == points.y[i], "a program wrong at its points");
        if (exact_form) {
            // Each x of 0..10, the ends of the range and the x just past them.
            static const std::int64_t tried[] = {0, 1,  2,  3,  4,    5,   6,    7,  8,
                                                 9, 10, -1, 11, -275, 285, -276, 286};
            m.run(program, tried, std::size(tried), outcome);
            const std::int64_t low = width == 64 ? -275 : 0, high = width == 64 ? 285 : 10;
            for (std::size_t i = 0; i < std::size(tried); ++i) {
                const std::int64_t x = tried[i];
                const bool inside = x >= low && x <= high;
                // Inside 64 bits' range every value fits; 0..10 keeps 32 bits' in 64.
                const std::int64_t value = inside ? fuzz::truncated_value(points, x) : 0;
                const bool fits =
                    inside && (width == 64 || (value >= INT32_MIN && value <= INT32_MAX));
                fuzz::expect(fits ? outcome.faults[i].line == 0 && outcome.results[i] == value
                                  : outcome.faults[i].line != 0,
                             "a program in the exact form for " + std::to_string(width) +
                                 " bits wrong at x = " + std::to_string(x));
            }
            continue;
        }
        if (!horner_form) continue;
        // Between the points divisions leave remainders, which truncate there.
        static machine::Machine truncating({}, {});
        truncating.run(program, every_x, 11, outcome);
        fuzz::expect(outcome.faulted == 0, "a program in Horner's form that faults at 0..10");
        for (std::size_t i = 0; i < 11; ++i)
            fuzz::expect(outcome.results[i] == fuzz::truncated_value(points, every_x[i]),
                         "a program in Horner's form wrong at x = " + std::to_string(i));
    }
    fuzz::expect(!m.read_next(program), "more programs than cases");
    fuzz::expect(output.empty() || output.compare(output.size() - 5, 5, "END\n\n") == 0,
                 "output that does not end with END and an empty line");
}

} // namespace

// Runs stackpoly on the input in each form: the same exit status and message as the reference
// reader, and programs that keep the form's promises.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::pair<const char *, int> forms[] = {
        {"lagrange", 64}, {"horner", 64}, {"exact", 64}, {"exact", 32}};
    for (const auto &[form_name, width] : forms) {
        fuzz::Pieces pieces(data, size, 1);
        int status = run(pieces, form_name, width);
        fuzz::Reading want = fuzz::read_cases(pieces.text());
        fuzz::expect(status == (want.ok ? 0 : 1), "exit status " + std::to_string(status));
        fuzz::expect(error == (want.ok ? ""
                                       : "stackpoly: line " + std::to_string(want.line) + ": " +
                                             want.what + "\n"),
                     "message " + error + " where the reference says line " +
                         std::to_string(want.line) + ": " + want.what);
        check_programs(want, form_name, width);
    }
    return 0;
}

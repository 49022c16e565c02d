// Helpers shared by the tests: running the built tools, splitting and decoding the programs'
// output, running it on the machine, and random cases.
#pragma once

#include "machine.hpp"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

// 1 when the tests and tools are built under AddressSanitizer, as g++ and clang tell it.
#if defined(__SANITIZE_ADDRESS__)
#define UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef UNDER_ADDRESS_SANITIZER
#define UNDER_ADDRESS_SANITIZER 0
#endif

// ---- Running the tools ----

// Where the tool's standard output goes.
enum class Stdout { Pipe, DevFull, Closed };
// Where its standard input comes from: a pipe fed as the tool reads, a regular file, from
// which it reads whole chunks, or nothing: closed, as a daemon may leave it.
enum class Stdin { Pipe, File, Closed };

// How to run a tool: which, with what arguments, and how its standard streams are set up.
struct Invocation {
    std::string path = STACKPOLY_PATH;
    std::vector<std::string> args;
    Stdout out = Stdout::Pipe;
    Stdin in = Stdin::Pipe;
    // The tool's ends of its input and output pipes are non-blocking, as a parent process
    // sometimes leaves a shared descriptor.
    bool nonblocking = false;
    // Milliseconds to wait before feeding input and reading output: the tool then finds its
    // input pipe empty and its output pipe full for a moment.
    int stall_ms = 0;
    int timeout_s = 60;
    // Bytes of address space the tool may take (RLIMIT_AS), or 0 for no limit of ours.
    std::size_t address_space = 0;
};

// How one run of a tool ended.
struct RunResult {
    std::string out;        // everything it wrote on standard output
    std::string err;        // everything it wrote on standard error
    int exit_code = -1;     // its exit status, or -1 when a signal ended it
    int signal = 0;         // the signal that ended it, if any
    bool timed_out = false; // it was killed for taking too long
    long input_offset = -1; // where it left a regular file on standard input
};

// Runs a tool with `input` as standard input, and waits for it at most its timeout.
RunResult run_tool(const Invocation &how, const std::string &input);
// Runs stackpoly with `input` as standard input, and waits for it at most `timeout_s`.
RunResult run_stackpoly(const std::string &input, Stdout out = Stdout::Pipe, int timeout_s = 60,
                        Stdin in = Stdin::Pipe);
// Runs stackvm with `args` on `input`.
RunResult run_stackvm(const std::vector<std::string> &args, const std::string &input);

// A running tool with pipes to its standard input, output and error.
struct Child {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
};
// With stdin_fd, standard input is that descriptor instead of a pipe.
Child spawn(const Invocation &how, int stdin_fd = -1);
Child spawn_stackpoly(Stdout out = Stdout::Pipe, int stdin_fd = -1);
// Reads from fd until `text` ends what was read, the fd closes or `timeout_ms` passes.
std::string read_until(int fd, const std::string &text, int timeout_ms);
// Waits for the child to end; its exit status, or -1 when a signal ended it.
int wait_child(Child &child);

// The whole contents of a file.
std::string read_file(const std::string &path);

// A file in /tmp that holds `text`, removed when the object goes.
struct TempFile {
    std::string path;
    explicit TempFile(const std::string &text);
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile();
};

// ---- What stackpoly writes ----

// Splits standard output into programs, each a list of lines ending with END; the empty line
// after each END is checked and dropped.  `rest` receives any text after the last whole program.
std::vector<std::vector<std::string>> split_programs(const std::string &out, std::string *rest);

// Points of a case: (x, y) pairs.
using Points = std::vector<std::pair<int, std::int64_t>>;

// The five points a program interpolates, in term order, read back from its NUM operands.
Points decode_points(const std::vector<std::string> &program);

// ---- Cases ----

// A case's points completed to five: the given ones, then the smallest free x with value 0.
Points complete(const Points &given);

// Writes cases as input text, one case per line, followed by the terminating 0.
std::string format_input(const std::vector<Points> &cases);

// A random case: 1 to 5 distinct x in 0..10, values spread over the 32-bit range with its
// extremes and small numbers often.
Points random_case(std::mt19937_64 &rng);

// ---- The machine ----

// A machine that reads the programs in `text`, which must outlive it.
machine::Machine text_machine(const std::string &text, machine::Rules rules = {});
// A temporary would not: the machine would read freed memory.
machine::Machine text_machine(std::string &&text, machine::Rules rules = {}) = delete;

// Makes 1 to 4 random edits to `text`: a byte replaced by, or a byte inserted from, `bytes`,
// or a byte removed.
void edit_randomly(std::string &text, std::mt19937_64 &rng, const std::string &bytes);

// Fails the current test unless `program`, kept by `m` and run there, leaves each point's value
// at its x, keeps the stack within nine values and has 120 to 125 command lines.
void expect_interpolates(machine::Machine &m, const machine::Program &program,
                         const Points &points);
// The same for a program given as its lines, run with exact 64-bit arithmetic.
void expect_interpolates(const std::vector<std::string> &program, const Points &points);

/*
 * Runs the built tools as child processes, captures what they write, and turns programs and cases
 * between text and data for the tests. Most runs go through run_tool, which forks through spawn,
 * feeds input and drains output in one poll loop, then collects the child through reap.
 * Descriptors in Child are owned by the parent and set to -1 once closed, and the loop and reap
 * both rely on that mark. The rest makes random cases, formats them as input, splits the resulting
 * programs and checks them on the machine.
 */
#include "support.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

// The monotonic clock keeps deadlines right when the system time is changed during a run.
long long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// Close-on-exec removes the original pipe ends from the tool, while the copies dup2 makes on 0, 1
// and 2 survive. Otherwise the tool would hold the write end of its own input and never see it
// end.
void make_pipe(int fds[2]) {
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
}

} // namespace

Child spawn(const Invocation &how, int stdin_fd) {
    signal(SIGPIPE, SIG_IGN); // a tool that stops reading must not kill the test
    int in_pipe[2], out_pipe[2], err_pipe[2];
    make_pipe(in_pipe);
    make_pipe(out_pipe);
    make_pipe(err_pipe);
    if (how.nonblocking) {
        // The flag belongs to the open file description, so it carries over to the tool's
        // descriptor 0 or 1. The parent's ends are separate descriptions and are not changed here.
        fcntl(in_pipe[0], F_SETFL, O_NONBLOCK);
        fcntl(out_pipe[1], F_SETFL, O_NONBLOCK);
    }
    // The pointers borrow the strings in `how`. The list is built before fork, so the child need
    // not allocate memory.
    std::vector<char *> argv{const_cast<char *>(how.path.c_str())};
    for (const std::string &arg : how.args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // An ignored signal stays ignored across execv, so the default is restored for the tool.
        signal(SIGPIPE, SIG_DFL);
        if (how.address_space > 0) {
            // Set after fork, the limit binds the child alone and leaves the test process as it
            // was.
            rlimit limit{how.address_space, how.address_space};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (how.in == Stdin::Closed)
            close(0);
        else
            dup2(stdin_fd >= 0 ? stdin_fd : in_pipe[0], 0);
        dup2(err_pipe[1], 2);
        if (how.out == Stdout::Pipe) {
            dup2(out_pipe[1], 1);
        } else if (how.out == Stdout::DevFull) {
            // Writes to this device fail with ENOSPC, as on a full disk.
            int fd = open("/dev/full", O_WRONLY);
            dup2(fd, 1);
        } else {
            close(1);
        }
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit skips the exit handlers and the stdio buffers copied
        // from the parent, which could otherwise print test output twice.
        _exit(127);
    }
    // The parent must drop the tool's ends: while it held a write end of an output pipe, reading
    // that pipe would never reach its end.
    close(in_pipe[0]);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (stdin_fd >= 0) close(in_pipe[1]), in_pipe[1] = -1;
    return {pid, in_pipe[1], out_pipe[0], err_pipe[0]};
}

Child spawn_stackpoly(Stdout out, int stdin_fd) {
    Invocation how;
    how.out = out;
    return spawn(how, stdin_fd);
}

std::string read_until(int fd, const std::string &text, int timeout_ms) {
    std::string got;
    long long deadline = now_ms() + timeout_ms;
    char buf[4096];
    // Only the tail is compared, so earlier text may be anything. An empty `text` matches at once
    // and nothing is read.
    while (got.size() < text.size() || got.compare(got.size() - text.size(), text.size(), text)) {
        // The time left is worked out anew each round, so output that trickles in can't extend the
        // total wait. On a timeout the partial text is returned, and the caller has to compare it.
        long long left = deadline - now_ms();
        pollfd pfd{fd, POLLIN, 0};
        if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

namespace {

// Closes the child's pipes and waits for it; its wait status.
int reap(Child &child) {
    // Closing comes before waiting: a tool still reading its pipe sees the end of input, and one
    // blocked on a full output pipe gets an error or SIGPIPE instead of hanging both processes.
    for (int *fd : {&child.in, &child.out, &child.err})
        if (*fd >= 0) close(*fd), *fd = -1;
    int status = 0;
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

// Output not yet read is lost here, so callers read what they need first.
int wait_child(Child &child) {
    int status = reap(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult run_stackpoly(const std::string &input, Stdout out, int timeout_s, Stdin in) {
    Invocation how;
    how.out = out;
    how.timeout_s = timeout_s;
    how.in = in;
    return run_tool(how, input);
}

RunResult run_stackvm(const std::vector<std::string> &args, const std::string &input) {
    Invocation how;
    how.path = STACKVM_PATH;
    how.args = args;
    return run_tool(how, input);
}

RunResult run_tool(const Invocation &how, const std::string &input) {
    int file = -1;
    if (how.in == Stdin::File) {
        char path[] = "/tmp/stackpoly-test-XXXXXX";
        file = mkstemp(path);
        if (file < 0) throw std::runtime_error("mkstemp failed");
        // The name goes at once, but the file lives as long as a descriptor is open, so nothing is
        // left behind even if the test dies.
        unlink(path);
        if (write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
            throw std::runtime_error("writing the input file failed");
        // The write left the offset at the end, and the tool shares this offset, so without the
        // rewind it would read nothing.
        lseek(file, 0, SEEK_SET);
    }
    Child child = spawn(how, file);
    RunResult result;
    std::size_t written = 0;
    if (how.stall_ms > 0) usleep(static_cast<useconds_t>(how.stall_ms) * 1000);
    if (input.empty() && child.in >= 0) close(child.in), child.in = -1;
    // Never block on a full input pipe while the tool waits for its output to be read.
    if (child.in >= 0) fcntl(child.in, F_SETFL, O_NONBLOCK);
    // Taken after the stall, so the stall doesn't count against the timeout.
    long long deadline = now_ms() + how.timeout_s * 1000LL;
    char buf[65536];
    // Feed the input and drain both outputs at once, so that no pipe fills and stalls.
    while (child.out >= 0 || child.err >= 0) {
        // poll skips negative descriptors and reports no events for them, so streams already
        // closed drop out by themselves.
        pollfd fds[3] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}, {child.in, POLLOUT, 0}};
        long long left = deadline - now_ms();
        if (left <= 0) {
            kill(child.pid, SIGKILL);
            result.timed_out = true;
            break;
        }
        if (poll(fds, 3, static_cast<int>(left)) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            // A hang-up is handled by reading too: data may still be in the pipe, and only a read
            // of 0 or an error closes it.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            int &fd = i == 0 ? child.out : child.err;
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                (i == 0 ? result.out : result.err).append(buf, static_cast<std::size_t>(n));
            else
                close(fd), fd = -1;
        }
        if (fds[2].revents) {
            // The tool may stop reading early (after an error): then its input is closed.
            bool closed = !(fds[2].revents & POLLOUT);
            if (!closed) {
                ssize_t n = write(child.in, input.data() + written, input.size() - written);
                // A write may take only part of the input, and the next round goes on from here.
                // EAGAIN just means trying again later.
                if (n > 0) written += static_cast<std::size_t>(n);
                closed = n < 0 && errno != EAGAIN;
            }
            if (closed || written == input.size()) close(child.in), child.in = -1;
        }
    }
    int status = reap(child);
    if (file >= 0) {
        // The tool shared the file's offset with us.
        result.input_offset = static_cast<long>(lseek(file, 0, SEEK_CUR));
        close(file);
    }
    // After a signal, including the SIGKILL of a timeout, exit_code keeps its -1 and `signal` is
    // set instead.
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

// A file that can't be opened gives an empty string, not an error.
std::string read_file(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

TempFile::TempFile(const std::string &text) {
    char name[] = "/tmp/stackpoly-test-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    path = name;
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (!written) throw std::runtime_error("writing " + path + " failed");
}

TempFile::~TempFile() {
    unlink(path.c_str());
}

std::vector<std::vector<std::string>> split_programs(const std::string &out, std::string *rest) {
    std::vector<std::vector<std::string>> programs;
    std::vector<std::string> current;
    // `whole` is the offset just past the last complete program. For "ADD\nEND\n\nDUP\n" it ends
    // at 9, giving one program of two lines and the rest "DUP\n".
    std::size_t pos = 0, whole = 0;
    while (pos < out.size()) {
        std::size_t nl = out.find('\n', pos);
        if (nl == std::string::npos) break;
        current.push_back(out.substr(pos, nl - pos));
        pos = nl + 1;
        if (current.back() == "END") {
            // At the very end of the text this compares an empty piece, which also differs, so a
            // program cut before its empty line goes to `rest`.
            if (out.compare(pos, 1, "\n") != 0) break; // END without its empty line
            programs.push_back(std::move(current));
            current.clear();
            whole = ++pos;
        }
    }
    *rest = out.substr(whole);
    return programs;
}

Points decode_points(const std::vector<std::string> &program) {
    // Every term prints six operands: its four factors' x, its denominator and its value.
    std::vector<std::int64_t> nums;
    for (const std::string &line : program) {
        if (line.rfind("NUM ", 0) == 0) nums.push_back(std::stoll(line.substr(4)));
        // Operands carry no sign, so a negative number is a NUM followed by INV: "NUM 7", "INV" is
        // read as -7.
        if (line == "INV" && !nums.empty()) nums.back() = -nums.back();
    }
    if (nums.size() != 30) throw std::runtime_error("expected 30 NUM operands");
    Points points(5);
    for (int k = 0; k < 5; ++k) {
        // Term 0's factors are slots 1..4; term 1's first factor is slot 0.
        std::int64_t x = k == 0 ? nums[6] : nums[k - 1];
        // The value is the sixth operand of its term: for k = 2 the x is nums[1] and the value
        // nums[17].
        points[k] = {static_cast<int>(x), nums[6 * k + 5]};
    }
    return points;
}

Points complete(const Points &given) {
    Points points = given;
    // Given x of 0 and 2, this adds 1, 3 and 4. Checking only the given points is enough, since x
    // rises and can't repeat an added one.
    for (int x = 0; x <= 10 && points.size() < 5; ++x)
        if (std::none_of(given.begin(), given.end(), [x](const auto &pt) { return pt.first == x; }))
            points.push_back({x, 0});
    return points;
}

// A case must have at least one point: an empty one would be written as 0, which ends the input.
std::string format_input(const std::vector<Points> &cases) {
    std::ostringstream text;
    for (const Points &c : cases) {
        text << c.size();
        for (const auto &[x, y] : c) text << ' ' << x << ' ' << y;
        text << '\n';
    }
    text << "0\n";
    return text.str();
}

Points random_case(std::mt19937_64 &rng) {
    std::array<int, 11> xs{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // Taking the first n of a shuffled list makes the x distinct without retries.
    std::shuffle(xs.begin(), xs.end(), rng);
    int n = std::uniform_int_distribution<int>(1, 5)(rng);
    const std::int64_t notable[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX - 1, INT32_MAX};
    Points points;
    for (int i = 0; i < n; ++i) {
        std::int64_t y;
        // A quarter of the values are notable ones, a quarter lie within 1000 of zero, and half
        // span the whole 32-bit range.
        switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
        case 0: y = notable[std::uniform_int_distribution<std::size_t>(0, 6)(rng)]; break;
        case 1: y = std::uniform_int_distribution<std::int64_t>(-1000, 1000)(rng); break;
        default: y = std::uniform_int_distribution<std::int64_t>(INT32_MIN, INT32_MAX)(rng);
        }
        points.push_back({xs[static_cast<std::size_t>(i)], y});
    }
    return points;
}

void edit_randomly(std::string &text, std::mt19937_64 &rng, const std::string &bytes) {
    int edits = std::uniform_int_distribution<int>(1, 4)(rng);
    // Removals can empty the text, and size() - 1 would then wrap around. `bytes` must not be
    // empty for the same reason.
    for (int e = 0; e < edits && !text.empty(); ++e) {
        std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
        char byte = bytes[std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng)];
        switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
        case 0: text[at] = byte; break;
        case 1: text.insert(at, 1, byte); break;
        default: text.erase(at, 1);
        }
    }
}

machine::Machine text_machine(const std::string &text, machine::Rules rules) {
    std::size_t at = 0;
    // The reader refers to `text` but keeps its own position. Ten bytes asked for four at a time
    // come as 4, 4, 2 and then 0, the end.
    return machine::Machine(rules, [&text, at](char *buf, std::size_t size) mutable {
        std::size_t n = std::min(size, text.size() - at);
        text.copy(buf, n, at);
        at += n;
        return n;
    });
}

void expect_interpolates(machine::Machine &m, const machine::Program &program,
                         const Points &points) {
    EXPECT_GE(program.lines, 120u);
    EXPECT_LE(program.lines, 125u);
    EXPECT_LE(program.max_depth, 9u);
    std::vector<std::int64_t> xs, ys;
    for (const auto &[x, y] : points) xs.push_back(x), ys.push_back(y);
    machine::Outcome outcome;
    // One run takes all the x together, and its results are compared in the order of the points.
    // They are not compared if a fault occurred.
    m.run(program, xs.data(), xs.size(), outcome);
    if (const machine::Fault *fault = outcome.first())
        ADD_FAILURE() << "line " << fault->line << ": " << fault->reason();
    else
        EXPECT_EQ(outcome.results, ys) << "at x = " << testing::PrintToString(xs);
}

void expect_interpolates(const std::vector<std::string> &program, const Points &points) {
    // Declared before the machine, so it is destroyed after it, as the machine's reader needs.
    std::string text;
    for (const std::string &line : program) text += line + '\n';
    machine::Rules exact64;
    exact64.exact = true;
    machine::Machine m = text_machine(text, exact64);
    machine::Program decoded;
    try {
        // A failed assertion returns from this function only, so the calling test goes on.
        ASSERT_TRUE(m.read_next(decoded)) << "no program";
    } catch (const machine::Fault &fault) {
        FAIL() << "line " << fault.line << ": " << fault.reason();
    }
    expect_interpolates(m, decoded, points);
}

// stackvm's streams.
#include "streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace tool {

namespace {

// Waits until fd is ready for `events`: a descriptor left non-blocking by whoever shares it
// says EAGAIN when a pipe is merely full or empty for a moment.
void wait_for(int fd, short events) {
    pollfd p{fd, events, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Writes all of text to fd; false when a write fails.
bool write_all(int fd, const char *text, std::size_t len) {
    std::size_t done = 0;
    while (done < len) {
        ssize_t n = ::write(fd, text + done, len - done);
        if (n >= 0)
            done += static_cast<std::size_t>(n);
        else if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for(fd, POLLOUT);
        else if (errno != EINTR)
            return false;
    }
    return true;
}

// Writes "stackvm: <message>" as one line on standard error.
void to_standard_error(const std::string &message) {
    std::string line = "stackvm: " + message + "\n";
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored; // nothing is left to tell if standard error fails too
}

} // namespace

void die(const std::string &message, int status) {
    to_standard_error(message);
    std::exit(status);
}

// The buffer holds a block and room for a line of up to a block after it.
Streams::Streams(int trouble) : out_(2 * BLOCK), trouble_(trouble) {}

void Streams::put(const char *text, std::size_t len) {
    while (len > 0) {
        if (len_ >= BLOCK) flush();
        std::size_t n = std::min(len, out_.size() - len_);
        std::memcpy(out_.data() + len_, text, n);
        len_ += n;
        text += n;
        len -= n;
    }
}

void Streams::flush() {
    if (!write_all(STDOUT_FILENO, out_.data(), len_))
        fail(std::string("write error: ") + std::strerror(errno));
    len_ = 0;
}

std::size_t Streams::read(int fd, const std::string &failure, char *buf, std::size_t size) {
    flush();
    for (;;) {
        ssize_t n = ::read(fd, buf, size);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            wait_for(fd, POLLIN);
        else if (errno != EINTR)
            fail(failure + ": " + std::strerror(errno));
    }
}

void Streams::tell(const std::string &message) {
    flush();
    to_standard_error(message);
}

} // namespace tool

// stackvm's streams: standard output, written in blocks, the reads of standard input
// and of the file of cases, and the messages on standard error.  A read or write that fails is
// trouble, which ends the run with the exit status the session gives it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// Writes "stackvm: <message>" as one line on standard error and ends the run with `status`.
[[noreturn]] void die(const std::string &message, int status);

class Streams {
  public:
    // Output goes out in blocks of the default capacity of a Linux pipe.
    static constexpr std::size_t BLOCK = 1 << 16;

    // `trouble` is the exit status of a failed read or write.
    explicit Streams(int trouble);

    // Appends text of any length to the output.
    void put(const char *text, std::size_t len);
    void put(const std::string &text) { put(text.data(), text.size()); }

    // Appends what format(o) writes at o, at most `most` bytes; format returns the end of what
    // it wrote.
    template <typename Format>
    void write(std::size_t most, Format &&format) {
        if (most > BLOCK) {
            std::string text(most, '\0');
            text.resize(static_cast<std::size_t>(format(text.data()) - text.data()));
            put(text);
            return;
        }
        if (len_ >= BLOCK || len_ + most > out_.size()) flush();
        len_ = static_cast<std::size_t>(format(out_.data() + len_) - out_.data());
    }

    // Writes all that is buffered.
    void flush();

    // Reads at most `size` bytes of fd into buf; 0 at its end.  Everything written so far goes
    // out first, so that a process driving this one through pipes has every answer before we
    // wait.  A failed read is trouble, with `failure` and the system's reason as its message.
    std::size_t read(int fd, const std::string &failure, char *buf, std::size_t size);

    // Writes "stackvm: <message>" on standard error after all output so far; the run goes on.
    void tell(const std::string &message);

    // Ends the run with the message of trouble.
    [[noreturn]] void fail(const std::string &message) const { die(message, trouble_); }

  private:
    std::vector<char> out_; // output not yet written: up to a block and the text after it
    std::size_t len_ = 0;   // the bytes of out_ in use
    int trouble_;
};

} // namespace tool

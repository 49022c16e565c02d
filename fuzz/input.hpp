// What the fuzz targets share: the text of an input handed out in reads of sizes that the input
// chooses, so that the fuzzers reach the edges of every reader's chunks, and the way a target
// stops on a broken promise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace fuzz {

// Stops the target with `what` on standard error: libFuzzer keeps the input as a crash.
[[noreturn]] inline void broken(const std::string &what) {
    std::fprintf(stderr, "broken: %s\n", what.c_str());
    std::abort();
}

inline void expect(bool ok, const std::string &what) {
    if (!ok) broken(what);
}

// The text of an input after its first `skip` bytes, handed out in pieces.  The first byte
// chooses their sizes: 0 hands out as much as is asked, a byte below 128 pieces of 1 to 16
// bytes, any other pieces of 1 to 4096 bytes, each size drawn from a sequence it seeds.
class Pieces {
  public:
    Pieces(const std::uint8_t *data, std::size_t size, std::size_t skip)
        : text_(reinterpret_cast<const char *>(data) + (size < skip ? size : skip),
                size < skip ? 0 : size - skip),
          state_(size > 0 ? data[0] : 0), most_(state_ < 128 ? 16 : 4096) {}

    const std::string &text() const { return text_; }

    // Fills buf with the next piece, at most `size` bytes; 0 at the end of the text.
    std::size_t read(char *buf, std::size_t size) {
        std::size_t n = text_.size() - at_;
        if (n > size) n = size;
        if (state_ != 0) {
            state_ = state_ * 1103515245u + 12345u;
            std::size_t piece = 1 + (state_ >> 16) % most_;
            if (n > piece) n = piece;
        }
        std::memcpy(buf, text_.data() + at_, n);
        at_ += n;
        return n;
    }

  private:
    std::string text_;
    std::size_t at_ = 0;
    std::uint32_t state_;
    std::uint32_t most_;
};

} // namespace fuzz

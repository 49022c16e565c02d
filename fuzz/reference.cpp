// The plain reader of cases.
#include "reference.hpp"

#include "text.hpp"

#include <algorithm>
#include <iterator>

namespace fuzz {

namespace {

// One white-space separated word, or the end of the text.
struct Word {
    bool end = false;
    bool number = false;    // one optional sign, then one or more digits, and nothing else
    std::int64_t value = 0; // its value, held at 10^10 in magnitude once larger
    std::uint64_t line = 0; // the line it starts on; for the end, the last line
    std::string text;
};

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Thrown with the fault.
struct Fault {
    std::uint64_t line;
    std::string what;
};

class Words {
  public:
    explicit Words(const std::string &text) : text_(text) {}
    void skip(std::size_t n) { at_ += n; }

    Word next() {
        while (at_ < text_.size() && is_space(text_[at_])) line_ += text_[at_++] == '\n';
        Word word;
        word.line = line_;
        if (at_ == text_.size()) {
            // A text that ends with a newline ends on the line that newline closes.
            word.end = true;
            if (!text_.empty() && text_.back() == '\n' && line_ > 1) --word.line;
            return word;
        }
        std::size_t start = at_;
        while (at_ < text_.size() && !is_space(text_[at_])) ++at_;
        word.text = text_.substr(start, at_ - start);
        std::size_t digits = word.text[0] == '+' || word.text[0] == '-' ? 1 : 0;
        word.number = word.text.size() > digits &&
                      std::all_of(word.text.begin() + static_cast<long>(digits), word.text.end(),
                                  [](char c) { return c >= '0' && c <= '9'; });
        if (word.number) {
            std::int64_t mag = 0;
            for (std::size_t i = digits; i < word.text.size(); ++i)
                mag = std::min<std::int64_t>(mag * 10 + (word.text[i] - '0'), 10'000'000'000);
            word.value = word.text[0] == '-' ? -mag : mag;
        }
        return word;
    }

  private:
    const std::string &text_;
    std::size_t at_ = 0;
    std::uint64_t line_ = 1;
};

// The fault of `word` where `wanted` was wanted: "I of N" and `after` for a point, and `tail`
// after the word.
[[noreturn]] void fail(const Word &word, const std::string &wanted, int i, int n,
                       const std::string &after, const std::string &tail = "") {
    std::string what = "expected " + wanted;
    if (n > 0) what += std::to_string(i + 1) + " of " + std::to_string(n) + after;
    what += ", found " +
            (word.end ? "the end of input" : text::quote(word.text.data(), word.text.size()));
    throw Fault{word.line, what + tail};
}

bool in(const Word &word, std::int64_t lo, std::int64_t hi) {
    return word.number && word.value >= lo && word.value <= hi;
}

} // namespace

Reading read_cases(const std::string &text) {
    Reading reading;
    Words words(text);
    try {
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
            words.skip(3);
        } else if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0) {
            throw Fault{1, std::string("the input is UTF-16 text (it starts with the bytes ") +
                               (text[0] == '\xFF' ? "FF FE" : "FE FF") +
                               "); cases are read as ASCII or UTF-8"};
        }
        for (;;) {
            Word count = words.next();
            // A command of the machine where the first count is wanted: a file of programs.
            const char *const commands[] = {"DUP", "SWP", "MUL", "DIV", "SUB",
                                            "ADD", "NUM", "INV", "END"};
            const bool programs = reading.cases.empty() &&
                                  std::find(std::begin(commands), std::end(commands), count.text) !=
                                      std::end(commands);
            if (!in(count, 0, 5))
                fail(count, "a point count from 1 to 5, or 0 to end the input", 0, 0, "",
                     programs ? " (is this a file of programs? cases are wanted here)" : "");
            int n = static_cast<int>(count.value);
            if (n == 0) return reading;
            Points points;
            bool taken[11] = {};
            for (int i = 0; i < n; ++i) {
                Word x = words.next();
                if (!in(x, 0, 10))
                    fail(x, "the x of point ", i, n, " (a whole number from 0 to 10)");
                if (taken[x.value]) {
                    int earlier = static_cast<int>(
                        std::find(points.x.begin(), points.x.begin() + i, x.value) -
                        points.x.begin());
                    fail(x, "a new x for point ", i, n, " (the x of a case are distinct)",
                         ", already the x of point " + std::to_string(earlier + 1));
                }
                taken[x.value] = true;
                Word y = words.next();
                if (!in(y, INT32_MIN, INT32_MAX))
                    fail(y, "the value of point ", i, n, " (a signed 32-bit integer)");
                points.x[static_cast<std::size_t>(i)] = x.value;
                points.y[static_cast<std::size_t>(i)] = y.value;
            }
            for (int x = 0, next = n; next < 5; ++x) {
                if (taken[x]) continue;
                points.x[static_cast<std::size_t>(next)] = x;
                points.y[static_cast<std::size_t>(next++)] = 0;
            }
            reading.cases.push_back(points);
        }
    } catch (const Fault &fault) {
        reading.ok = false;
        reading.line = fault.line;
        reading.what = fault.what;
    }
    return reading;
}

// 128-bit integers, which g++ and clang have as an extension.
__extension__ typedef __int128 Wide;

std::int64_t truncated_value(const Points &points, std::int64_t x) {
    // The sum of y_k * prod (x - x_j) / prod (x_k - x_j), over one common denominator.
    Wide num = 0, den = 1;
    for (std::size_t k = 0; k < 5; ++k) {
        Wide top = points.y[k], bottom = 1;
        for (std::size_t j = 0; j < 5; ++j) {
            if (j == k) continue;
            top *= x - points.x[j];
            bottom *= points.x[k] - points.x[j];
        }
        num = num * bottom + top * den;
        den *= bottom;
        // Reduced after every term, so that neither part outgrows two terms' denominators.
        Wide a = num < 0 ? -num : num, b = den < 0 ? -den : den;
        while (b != 0) {
            Wide t = a % b;
            a = b;
            b = t;
        }
        if (a > 1) num /= a, den /= a;
    }
    return static_cast<std::int64_t>(num / den); // truncated toward zero, as C++ divides
}

} // namespace fuzz

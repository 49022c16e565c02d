// The index by which the checker finds, among the programs and cases it read ahead, those that
// hold a point: a key to the numbers of programs or cases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

// A flat table with open addressing, so that adding an entry allocates nothing.  Entries are
// never removed one by one: the owner clears the table and adds again what it still holds once
// the table is half full, which drops the entries of what was reported.
class Index {
  public:
    // The table holds 2^bits entries; it takes memory at the first entry, so that a check
    // that never reads ahead takes none.
    explicit Index(unsigned bits) : bits_(bits), shift_(64 - bits) {}

    bool half_full() const { return !slots_.empty() && 2 * size_ >= slots_.size(); }

    void clear() {
        for (Slot &slot : slots_) slot.number = 0;
        size_ = 0;
    }

    // Adds number (from 1) under key.
    void add(std::uint64_t key, std::uint64_t number) {
        if (slots_.empty()) slots_.resize(std::size_t(1) << bits_);
        std::size_t i = home(key);
        while (slots_[i].number != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = Slot{key, number};
        ++size_;
    }

    // Calls each(number) for every number under key.
    template <typename Each>
    void find(std::uint64_t key, Each each) const {
        if (slots_.empty()) return;
        for (std::size_t i = home(key); slots_[i].number != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].key == key) each(slots_[i].number);
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint64_t number = 0; // 0: empty
    };
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key ^ key >> 31) * 0xBF58476D1CE4E5B9u >> shift_);
    }
    std::vector<Slot> slots_;
    unsigned bits_, shift_;
    std::size_t size_ = 0;
};

} // namespace check

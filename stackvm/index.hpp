// The index by which the checker finds, among the programs and cases it read ahead, those that
// hold a point: a key to the numbers of programs or cases, and how many hold each key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

// A flat table with open addressing, so that adding an entry allocates nothing.  Entries are
// never removed one by one: the owner clears the table and adds again what it still holds once
// stale entries outnumber the live ones (see stale()), which drops the entries of what was
// reported.  Beside it, a table of how many entries each key holds, so that the owner can pick
// the key with the fewest.
class Index {
  public:
    // The table holds 2^bits entries, and as many keys with their counts; it takes memory at
    // the first entry, so that a check that never reads ahead takes none.
    explicit Index(unsigned bits) : bits_(bits), shift_(64 - bits) {}

    // True when the table should be made again from the `live` entries its owner still holds:
    // it is half full, or the entries of what was reported are more than twice those.
    bool stale(std::size_t live) const {
        return !slots_.empty() && (2 * size_ >= slots_.size() || size_ > 2 * live + 64);
    }

    void clear() {
        for (Slot &slot : slots_) slot.number = 0;
        for (Count &count : counts_) count.n = 0;
        size_ = 0;
    }

    // Adds number (from 1) under key.
    void add(std::uint64_t key, std::uint64_t number) {
        if (slots_.empty()) {
            slots_.resize(std::size_t(1) << bits_);
            counts_.resize(std::size_t(1) << bits_);
        }
        const std::size_t mask = slots_.size() - 1;
        std::size_t c = home(key);
        while (counts_[c].n != 0 && counts_[c].key != key) c = (c + 1) & mask;
        // Every slot from the key's home to its last entry is taken, as nothing is removed:
        // the search for a free one starts past that entry, so that a key of many entries
        // costs no more to add to than one of few.
        std::size_t i = counts_[c].n == 0 ? home(key) : (counts_[c].last + 1) & mask;
        while (slots_[i].number != 0) i = (i + 1) & mask;
        slots_[i] = Slot{key, number};
        ++size_;
        counts_[c] = Count{key, counts_[c].n + 1, i};
    }

    // How many entries key holds, those of what was reported among them.
    std::size_t count(std::uint64_t key) const {
        if (counts_.empty()) return 0;
        for (std::size_t i = home(key); counts_[i].n != 0; i = (i + 1) & (counts_.size() - 1))
            if (counts_[i].key == key) return counts_[i].n;
        return 0;
    }

    // Calls each(number) for every number under key, in the order they were added, until it
    // returns false.
    template <typename Each>
    void find(std::uint64_t key, Each each) const {
        if (slots_.empty()) return;
        for (std::size_t i = home(key); slots_[i].number != 0; i = (i + 1) & (slots_.size() - 1))
            if (slots_[i].key == key && !each(slots_[i].number)) return;
    }

  private:
    struct Slot {
        std::uint64_t key = 0;
        std::uint64_t number = 0; // 0: empty
    };
    struct Count {
        std::uint64_t key = 0;
        std::size_t n = 0;    // 0: empty
        std::size_t last = 0; // the slot of its last entry
    };
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key ^ key >> 31) * 0xBF58476D1CE4E5B9u >> shift_);
    }
    std::vector<Slot> slots_;
    std::vector<Count> counts_;
    unsigned bits_, shift_;
    std::size_t size_ = 0;
};

} // namespace check

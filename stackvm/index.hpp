// The index by which the checker finds, among the programs and cases it read ahead, those that
// hold a point: a key to the numbers of programs or cases, in the order they were added, and
// how many each key holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace check {

// A table of keys with open addressing, each the head of a chain of its entries in the order
// they were added, so that a key of many entries slows no other; it doubles as keys come.  Entries
// are never removed one by one: a search drops from its key's chain those before the number it
// starts from (reported already), and the owner clears the table and adds again what it still holds
// once the entries added outnumber twice those (see stale()).
class Index {
  public:
    // The table takes memory at the first entry, so that a check that never reads ahead takes
    // none.
    Index() = default;

    // True when the table should be made again from the `live` entries its owner still holds.
    bool stale(std::size_t live) const { return entries_.size() > 2 * live + 64; }

    void clear() {
        for (Head &head : heads_) head.n = 0, head.used = false;
        entries_.clear();
        keys_ = 0;
    }

    // Adds number (from 1) under key.
    void add(std::uint64_t key, std::uint64_t number) {
        if (2 * (keys_ + 1) > heads_.size()) grow();
        Head &head = heads_[slot(key)];
        const std::uint32_t at = static_cast<std::uint32_t>(entries_.size());
        entries_.push_back(Entry{number, NONE});
        if (!head.used) {
            head = Head{key, at, at, 0, true};
            ++keys_;
        } else if (head.n == 0) {
            head.first = head.last = at;
        } else {
            entries_[head.last].next = at;
            head.last = at;
        }
        ++head.n;
    }

    // How many entries key holds, but those dropped.
    std::size_t count(std::uint64_t key) const {
        if (heads_.empty()) return 0;
        const Head &head = heads_[slot(key)];
        return head.used ? head.n : 0;
    }

    // Calls each(number) for every number under key from `from` on, in the order they were
    // added, until it returns false; drops those before `from`.
    template <typename Each>
    void find(std::uint64_t key, std::uint64_t from, Each each) const {
        if (heads_.empty()) return;
        Head &head = heads_[slot(key)];
        if (!head.used) return;
        while (head.n > 0 && entries_[head.first].number < from) {
            head.first = entries_[head.first].next;
            --head.n;
        }
        for (std::uint32_t i = head.n > 0 ? head.first : NONE; i != NONE; i = entries_[i].next)
            if (!each(entries_[i].number)) return;
    }

  private:
    static constexpr std::uint32_t NONE = UINT32_MAX;
    struct Head {
        std::uint64_t key = 0;
        std::uint32_t first = NONE, last = NONE; // its chain of entries
        std::size_t n = 0;                       // entries in its chain
        bool used = false;
    };
    struct Entry {
        std::uint64_t number;
        std::uint32_t next; // the key's next entry, or NONE
    };
    // The slot of key: its own, or the free one where it would go.
    std::size_t slot(std::uint64_t key) const {
        const std::size_t mask = heads_.size() - 1;
        std::size_t i = static_cast<std::size_t>((key ^ key >> 31) * 0xBF58476D1CE4E5B9u >> shift_);
        while (heads_[i].used && heads_[i].key != key) i = (i + 1) & mask;
        return i;
    }
    // Twice the slots, the keys placed again; their chains stay as they are.
    void grow() {
        std::vector<Head> old(heads_.empty() ? std::size_t(256) : 2 * heads_.size());
        old.swap(heads_);
        shift_ = 64;
        for (std::size_t n = heads_.size(); n > 1; n >>= 1) --shift_;
        for (const Head &head : old)
            if (head.used) heads_[slot(head.key)] = head;
    }
    mutable std::vector<Head> heads_; // a search drops what was reported from the chains
    std::vector<Entry> entries_;
    unsigned shift_ = 64;
    std::size_t keys_ = 0;
};

} // namespace check

#pragma once
// A hash table from text to text that owns neither: its keys and values are
// views into texts its user keeps. The entries lie in one array in the order
// they came, and a table of small slots (open addressing, linear probing)
// points into it: a million names cost two allocations instead of a
// million, and a lookup touches little memory. A removal moves the last
// entry into the gap and shifts the slots behind it back, so no slot is
// ever marked dead.

#include <cstdint>
#include <string_view>
#include <vector>

class ViewTable {
public:
    void Clear();
    void Reserve(std::size_t entries);
    std::size_t Size() const { return entries_.size(); }

    // The value of a key, or null.
    const std::string_view* Find(std::string_view key) const;
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }
    // Adds the key, or gives it the new value; true when it was new.
    bool Put(std::string_view key, std::string_view value = {});
    // Removes every entry the predicate picks (called with key and value).
    template <typename Pick> void RemoveIf(Pick pick);
    // Calls f with each key and value, in the order they came as long as
    // nothing was removed.
    template <typename F> void ForEach(F f) const
    {
        for (const Entry& entry : entries_)
            f(entry.key, entry.value);
    }

private:
    struct Entry {
        std::string_view key, value;
        std::uint64_t hash;
    };
    // An entry's number plus one (0: a free slot), and some bits of its hash
    // so that most mismatches cost no look at the entry.
    struct Slot {
        std::uint32_t entry = 0;
        std::uint32_t tag = 0;
    };
    std::size_t home(std::uint64_t hash) const { return hash & (slots_.size() - 1); }
    // The slot of the key, or the free slot where it would go.
    std::size_t slotOf(std::string_view key, std::uint64_t hash) const;
    void removeAt(std::size_t entry);

    std::vector<Entry> entries_;
    std::vector<Slot> slots_; // a power of two, at most half used
};

template <typename Pick> void ViewTable::RemoveIf(Pick pick)
{
    for (std::size_t i = 0; i < entries_.size();)
        // A removal moves the last entry here: look again.
        if (pick(entries_[i].key, entries_[i].value))
            removeAt(i);
        else
            ++i;
}

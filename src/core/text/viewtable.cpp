/*
 * Keeps entries in a dense array and finds them through a slot table probed linearly from a key's
 * home slot. Find, Put and removeAt all go through slotOf, which needs at least one free slot to
 * stop at. Put keeps that true by growing the table before it would pass half full. Growing and
 * removal work from the stored hashes, so no key is hashed again.
 */
#include "core/text/viewtable.h"

#include <algorithm>
#include <functional>

namespace {

std::uint64_t hashOf(std::string_view key)
{
    return std::hash<std::string_view> {}(key);
}

// The home slot comes from the low bits of the hash, which neighbours in a run often share; the
// high bits tell them apart better.
std::uint32_t tagOf(std::uint64_t hash)
{
    return static_cast<std::uint32_t>(hash >> 32);
}

} // namespace

void ViewTable::Clear()
{
    entries_.clear();
    slots_.clear();
}

void ViewTable::Reserve(std::size_t entries)
{
    entries_.reserve(entries);
    std::size_t wanted = 16;
    while (wanted < 2 * entries)
        wanted *= 2;
    if (wanted <= slots_.size())
        return;
    // A new size changes the home slots, so the table is emptied and every entry placed anew.
    slots_.assign(wanted, Slot {});
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots_[slotOf(entries_[i].key, entries_[i].hash)]
            = {static_cast<std::uint32_t>(i + 1), tagOf(entries_[i].hash)};
}

std::size_t ViewTable::slotOf(std::string_view key, std::uint64_t hash) const
{
    const std::uint32_t tag = tagOf(hash);
    std::size_t at = home(hash);
    for (;; at = (at + 1) & (slots_.size() - 1)) {
        const Slot slot = slots_[at];
        if (slot.entry == 0)
            return at;
        if (slot.tag == tag) {
            const Entry& entry = entries_[slot.entry - 1];
            if (entry.hash == hash && entry.key == key)
                return at;
        }
    }
}

const std::string_view* ViewTable::Find(std::string_view key) const
{
    // A table never filled has no slots, and slotOf would then read outside the array.
    if (entries_.empty())
        return nullptr;
    const Slot slot = slots_[slotOf(key, hashOf(key))];
    return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1].value;
}

bool ViewTable::Put(std::string_view key, std::string_view value)
{
    // Must come before the slot reference is taken, as Reserve replaces the slots. Asking for as
    // many entries as there are slots doubles the table: with 8 entries in 16 slots, 18 > 16 leads
    // to Reserve(16) and 32 slots.
    if (2 * (entries_.size() + 1) > slots_.size())
        Reserve(std::max(entries_.size() + 1, slots_.size()));
    const std::uint64_t hash = hashOf(key);
    Slot& slot = slots_[slotOf(key, hash)];
    if (slot.entry != 0) {
        // The entry keeps its first key view; the text behind that one must live on, not the text
        // of the new key.
        entries_[slot.entry - 1].value = value;
        return false;
    }
    entries_.push_back({key, value, hash});
    slot = {static_cast<std::uint32_t>(entries_.size()), tagOf(hash)};
    return true;
}

void ViewTable::removeAt(std::size_t entry)
{
    const std::size_t mask = slots_.size() - 1;
    // The last entry takes the gap; its slot follows it.
    const Entry& last = entries_.back();
    // Both slots are looked up before the entries change, since slotOf compares keys through them.
    // When the entry is itself the last, both are the same slot, which is cleared below.
    std::size_t at = slotOf(entries_[entry].key, entries_[entry].hash);
    slots_[slotOf(last.key, last.hash)].entry = static_cast<std::uint32_t>(entry + 1);
    entries_[entry] = last;
    entries_.pop_back();
    slots_[at] = {};
    // Slots further along the run move back when the freed one lies between
    // their home and where they are.
    for (std::size_t next = (at + 1) & mask; slots_[next].entry != 0; next = (next + 1) & mask) {
        const std::size_t want = home(entries_[slots_[next].entry - 1].hash);
        // Distances are taken modulo the table size, so runs may wrap round. With the gap at 5 and
        // a slot at 7, home 4 gives 3 >= 2 and it moves; home 6 gives 1 and it stays, as a probe
        // from 6 never meets the gap.
        if (((next - want) & mask) >= ((next - at) & mask)) {
            slots_[at] = slots_[next];
            slots_[next] = {};
            at = next;
        }
    }
}

/*
 * Keeps a copy of each mixed segment's marks in a buffer of its own, so the caller may reuse its
 * stream, and finds them again by segment number.
 */
#include "PairRecord.h"

#include <algorithm>
#include <cstring>
#include <utility>

void PairRecord::AddMixed(std::size_t segment, const std::uint64_t* marks, std::size_t bits) {
    const std::size_t words = bits / 64 + 2;
    Mixed mixed{segment, words, std::make_unique_for_overwrite<std::uint64_t[]>(words)};
    std::memcpy(mixed.marks.get(), marks, (bits + 63) / 64 * sizeof(std::uint64_t));
    // With 130 bits, words is 4: three are copied and the fourth is cleared here, since the
    // allocation leaves it uninitialized.
    std::fill(mixed.marks.get() + (bits + 63) / 64, mixed.marks.get() + words, 0);
    mixed_.push_back(std::move(mixed)); // failing, leaves the list as it was
}

const std::uint64_t* PairRecord::MarksOf(std::size_t segment) const {
    // The binary search relies on segments having been added in rising order.
    const auto found =
        std::lower_bound(mixed_.begin(), mixed_.end(), segment,
                         [](const Mixed& mixed, std::size_t s) { return mixed.segment < s; });
    return found != mixed_.end() && found->segment == segment ? found->marks.get() : nullptr;
}

std::size_t PairRecord::Bytes() const {
    // Capacity, not size, so the list's spare room counts too.
    std::size_t bytes = mixed_.capacity() * sizeof(Mixed);
    for (const Mixed& mixed : mixed_)
        bytes += mixed.words * sizeof(std::uint64_t);
    return bytes;
}

std::array<bool, 256> ByteSet(std::string_view set) {
    std::array<bool, 256> member{};
    // Indexed as unsigned char: where char is signed, bytes from 0x80 on would give negative
    // indexes.
    for (const char byte : set)
        member[static_cast<unsigned char>(byte)] = true;
    return member;
}

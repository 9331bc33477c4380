#include "CrLfLineStarts.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr std::size_t Block = 64;

// One bit for each of 64 bytes that equals wanted.
std::uint64_t Mask64(const char* bytes, char wanted) {
#ifdef __SSE2__
    const __m128i pattern = _mm_set1_epi8(wanted);
    std::uint64_t mask = 0;
    for (int part = 0; part < 4; ++part) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const auto bits =
            static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, pattern)) & 0xFFFF);
        mask |= std::uint64_t{bits} << (16 * part);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < Block; ++i)
        mask |= std::uint64_t{bytes[i] == wanted} << i;
    return mask;
#endif
}

} // namespace

CrLfLineStarts::CrLfLineStarts(std::size_t expectedSize)
    : starts_(GapBuffer<std::size_t>::WithRoom(expectedSize / 32 + 2)) {
    starts_.PushBack(0);
}

bool CrLfLineStarts::Add(std::string_view piece) {
    if (broken_) return false;
    const char* const begin = piece.data();
    const std::size_t size = piece.size();
    std::uint64_t carry = afterCr_ ? 1 : 0;
    std::size_t at = 0;
    // Written straight into the index's room, which always holds a block's worth. In a text of
    // CR LF pairs only, the bytes after a CR are exactly the LFs.
    std::span<std::size_t> room = starts_.Room();
    std::size_t used = 0;
    for (; at + Block <= size; at += Block) {
        const std::uint64_t lf = Mask64(begin + at, '\n');
        const std::uint64_t cr = Mask64(begin + at, '\r');
        if (((cr << 1) | carry) != lf) {
            starts_.Fill(used);
            broken_ = true;
            return false;
        }
        carry = cr >> 63;
        if (room.size() - used < Block) {
            starts_.Fill(used);
            used = 0;
            starts_.Reserve(std::max<std::size_t>(Block, starts_.size()));
            room = starts_.Room();
        }
        std::size_t* out = room.data() + used;
        const std::size_t base = offset_ + at + 1;
        for (std::uint64_t bits = lf; bits != 0; bits &= bits - 1)
            *out++ = base + static_cast<std::size_t>(std::countr_zero(bits));
        used = static_cast<std::size_t>(out - room.data());
    }
    starts_.Fill(used);
    afterCr_ = carry != 0;
    AddTail(begin + at, size - at, offset_ + at);
    offset_ += size;
    return !broken_;
}

// The bytes after the last whole block, one at a time; the first lies at position in the text.
void CrLfLineStarts::AddTail(const char* bytes, std::size_t count, std::size_t position) {
    for (std::size_t i = 0; i < count; ++i) {
        const bool afterCr = afterCr_;
        afterCr_ = bytes[i] == '\r';
        if ((bytes[i] == '\n') != afterCr) {
            broken_ = true;
            return;
        }
        if (afterCr) starts_.PushBack(position + i + 1);
    }
}

GapBuffer<std::size_t> CrLfLineStarts::Take() {
    // The text's length after the last start.
    starts_.PushBack(offset_);
    return std::move(starts_);
}

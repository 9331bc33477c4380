#include "ByteRewrite.h"

#include "PairVectors.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

using RewriteFunction = std::size_t (*)(const ByteSubstitution&, char*, std::uint32_t,
                                        std::uint32_t*, char*);

// Appends the offsets and old values of the bytes mask marks in the group at offset. The first
// four are written whatever the mask holds, so that the usual group, with few changes or none,
// costs no branch that depends on the text.
inline std::size_t List(const char* group, std::uint32_t offset, std::uint64_t mask,
                        std::uint32_t* offsets, char* before) {
    const auto count = static_cast<std::size_t>(std::popcount(mask));
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        // The top bit set keeps the count below 64 without a test for an empty mask.
        const auto at = static_cast<std::uint32_t>(std::countr_zero(mask | std::uint64_t{1} << 63));
        offsets[j] = offset + at;
        before[j] = group[at];
        mask &= mask - 1;
    }
    for (std::size_t j = 4; mask != 0; ++j) {
        const auto at = static_cast<std::uint32_t>(std::countr_zero(mask));
        offsets[j] = offset + at;
        before[j] = group[at];
        mask &= mask - 1;
    }
    return count;
}

// The bytes from offset to size, fewer than a group, byte by byte.
std::size_t RewriteTail(const ByteSubstitution& pairs, char* bytes, std::uint32_t offset,
                        std::uint32_t size, std::uint32_t* offsets, char* before) {
    const auto& map = pairs.Map();
    std::size_t count = 0;
    for (std::uint32_t i = offset; i < size; ++i) {
        const auto old = static_cast<unsigned char>(bytes[i]);
        if (map[old] == old) continue;
        offsets[count] = i;
        before[count++] = static_cast<char>(old);
        bytes[i] = static_cast<char>(map[old]);
    }
    return count;
}

// Portable path: a group whose eight words have no byte >= 0x80 holds nothing to change (all
// sources are >= 0x80) and is passed over; the others go through the table.
std::size_t RewriteScalar(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                          std::uint32_t* offsets, char* before) {
    std::size_t count = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        std::uint64_t any = 0;
        for (std::uint32_t w = 0; w < 64; w += sizeof any) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i + w, sizeof word);
            any |= word;
        }
        if ((any & 0x8080808080808080u) != 0)
            count += RewriteTail(pairs, bytes, i, i + 64, offsets + count, before + count);
    }
    return count + RewriteTail(pairs, bytes, i, size, offsets + count, before + count);
}

#if defined(__x86_64__)

// A group of 64 bytes is four vectors; the mask of bytes that change comes from their XOR
// values. SSE2 has no masked store, so only a group with a change is written back.
std::size_t RewriteSse2(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                        std::uint32_t* offsets, char* before) {
    const Sse2Pairs sse(pairs);
    const __m128i zero = _mm_setzero_si128();
    std::size_t count = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        char* const group = bytes + i;
        __m128i part[4];
        __m128i flip[4];
        std::uint64_t mask = 0;
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            part[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16 * p));
            flip[p] = sse.Flip(part[p]);
            const auto same =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(flip[p], zero)));
            mask |= static_cast<std::uint64_t>(~same & 0xFFFFu) << (16 * p);
        }
        count += List(group, i, mask, offsets + count, before + count);
        if (mask != 0) {
#pragma GCC unroll 4
            for (int p = 0; p < 4; ++p)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 16 * p),
                                 _mm_xor_si128(part[p], flip[p]));
        }
    }
    return count + RewriteTail(pairs, bytes, i, size, offsets + count, before + count);
}

// Only the four-byte words that hold a change are stored, without a branch.
ZW_AVX2 std::size_t RewriteAvx2(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                                std::uint32_t* offsets, char* before) {
    const Avx2Pairs avx(pairs);
    const __m256i zero = _mm256_setzero_si256();
    std::size_t count = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        char* const group = bytes + i;
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 32));
        const __m256i lowFlip = avx.Flip(low);
        const __m256i highFlip = avx.Flip(high);
        const auto lowSame =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lowFlip, zero)));
        const auto highSame =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(highFlip, zero)));
        const std::uint64_t mask = ~(static_cast<std::uint64_t>(highSame) << 32 | lowSame);
        count += List(group, i, mask, offsets + count, before + count);
        const __m256i ones = _mm256_cmpeq_epi32(zero, zero);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(group),
                               _mm256_andnot_si256(_mm256_cmpeq_epi32(lowFlip, zero), ones),
                               _mm256_xor_si256(low, lowFlip));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(group + 32),
                               _mm256_andnot_si256(_mm256_cmpeq_epi32(highFlip, zero), ones),
                               _mm256_xor_si256(high, highFlip));
    }
    return count + RewriteTail(pairs, bytes, i, size, offsets + count, before + count);
}

#endif // __x86_64__

RewriteFunction FunctionOf(Kernel kernel) {
    if (!KernelAvailable(kernel))
        throw std::invalid_argument(std::string("Rewrite: this processor cannot run the ") +
                                    KernelName(kernel) + " kernel");
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Sse2:
        return RewriteSse2;
    case Kernel::Avx2:
        return RewriteAvx2;
#endif
    default:
        return RewriteScalar;
    }
}

} // namespace

std::size_t Rewrite(Kernel kernel, const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                    std::uint32_t* offsets, char* before) {
    return FunctionOf(kernel)(pairs, bytes, size, offsets, before);
}

std::size_t Rewrite(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                    std::uint32_t* offsets, char* before) {
    static const RewriteFunction fastest = FunctionOf(FastestKernel());
    return fastest(pairs, bytes, size, offsets, before);
}

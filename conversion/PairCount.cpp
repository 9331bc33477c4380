/*
 * Counts how many bytes of a text lie in each of a pairing's two sets, without writing to the
 * text. The public call checks that the processor can run the kernel asked for, then hands over to
 * a scalar, SSE2 or AVX2 loop. The vector loops take whole vectors and leave the remainder to the
 * scalar loop, so the kernels agree on the totals.
 */
#include "PairCount.h"

#include "PairVectors.h"

#include <bit>
#include <cstring>
#include <stdexcept>

namespace {

// A byte is in a set exactly when that set's substitution changes it. This holds because
// BytePairing rejects overlapping sets, so no source maps to itself.
PairCounts CountScalar(const BytePairing& pairing, const char* bytes, std::size_t size) {
    PairCounts counts;
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        counts.first += pairing.forward(byte) != byte;
        counts.second += pairing.backward(byte) != byte;
    }
    return counts;
}

#if defined(__x86_64__)

// A vector's members of a set: the bytes the set's flip would change.
std::size_t Members(const Sse2Pairs& set, __m128i bytes) {
    const auto same = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(set.Flip(bytes), _mm_setzero_si128())));
    // The inversion also sets the 16 bits above the lanes' own. With 3 members, popcount would
    // give 19 without the mask.
    return static_cast<std::size_t>(std::popcount(~same & 0xFFFFu));
}

PairCounts CountSse2(const BytePairing& pairing, const char* bytes, std::size_t size) {
    const Sse2Pairs first(pairing.forward);
    const Sse2Pairs second(pairing.backward);
    PairCounts counts;
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const __m128i vector = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        // Both sets lie at 0x80 and above: a vector of ASCII holds none of them.
        if (_mm_movemask_epi8(vector) == 0) continue;
        counts.first += Members(first, vector);
        counts.second += Members(second, vector);
    }
    // Fewer than 16 bytes remain: for size 37, i is 32 and 5 are left. Rereading an overlapping
    // last vector would count bytes twice.
    const PairCounts tail = CountScalar(pairing, bytes + i, size - i);
    return {counts.first + tail.first, counts.second + tail.second};
}

ZW_AVX2 std::size_t Members(const Avx2Pairs& set, __m256i bytes) {
    const auto same = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(set.Flip(bytes), _mm256_setzero_si256())));
    // The 32 lanes fill the whole word, so the inversion needs no mask.
    return static_cast<std::size_t>(std::popcount(~same));
}

ZW_AVX2 PairCounts CountAvx2(const BytePairing& pairing, const char* bytes, std::size_t size) {
    const Avx2Pairs first(pairing.forward);
    const Avx2Pairs second(pairing.backward);
    PairCounts counts;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const __m256i vector = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + i));
        if (_mm256_movemask_epi8(vector) == 0) continue;
        counts.first += Members(first, vector);
        counts.second += Members(second, vector);
    }
    const PairCounts tail = CountScalar(pairing, bytes + i, size - i);
    return {counts.first + tail.first, counts.second + tail.second};
}

#endif // __x86_64__

} // namespace

PairCounts CountPairBytes(Kernel kernel, const BytePairing& pairing, const char* bytes,
                          std::size_t size) {
    // Must precede the switch: the AVX2 code would fault on a processor without it.
    if (!KernelAvailable(kernel)) throw std::invalid_argument("CountPairBytes: kernel missing");
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Sse2:
        return CountSse2(pairing, bytes, size);
    case Kernel::Avx2:
        return CountAvx2(pairing, bytes, size);
#endif
    default:
        return CountScalar(pairing, bytes, size);
    }
}

PairCounts CountPairBytes(const BytePairing& pairing, const char* bytes, std::size_t size) {
    static const Kernel fastest = FastestKernel();
    return CountPairBytes(fastest, pairing, bytes, size);
}

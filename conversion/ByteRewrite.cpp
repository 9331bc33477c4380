#include "ByteRewrite.h"

#include "PairVectors.h"

#include <bit>
#include <cstring>
#include <string>

namespace {

using MarkingFunction = std::size_t (*)(const BytePairing&, char*, std::uint32_t, std::uint64_t*,
                                        std::size_t, std::size_t*);
using MarkedFunction = std::size_t (*)(const ByteSubstitution&, char*, std::uint32_t,
                                       const std::uint64_t*, std::size_t);

// The lowest count bits, count up to 64, without a branch.
inline std::uint64_t Ones(std::size_t count) {
    return ((std::uint64_t{1} << (count & 63)) - 1) | (std::uint64_t{0} - (count >> 6));
}

// value (no bits above those meant) into the stream at bit; the word after is written too.
inline void PutBits(std::uint64_t* marks, std::size_t bit, std::uint64_t value) {
    std::uint64_t* const word = marks + bit / 64;
    const unsigned shift = bit % 64;
    word[0] = (word[0] & ((std::uint64_t{1} << shift) - 1)) | (value << shift);
    word[1] = (value >> 1) >> (63 - shift); // the bits shifted out, none for shift 0
}

inline std::uint64_t GetBits(const std::uint64_t* marks, std::size_t bit, std::size_t count) {
    const std::uint64_t* const word = marks + bit / 64;
    const unsigned shift = bit % 64;
    return ((word[0] >> shift) | ((word[1] << 1) << (63 - shift))) & Ones(count);
}

// The bits of value where mask is set, packed from bit 0 on; and the reverse. Processors
// without BMI2 reach these only for groups holding bytes of both sets.
std::uint64_t PortablePext(std::uint64_t value, std::uint64_t mask) {
    std::uint64_t packed = 0;
    for (unsigned k = 0; mask != 0; mask &= mask - 1, ++k)
        packed |= ((value >> std::countr_zero(mask)) & 1) << k;
    return packed;
}
std::uint64_t PortablePdep(std::uint64_t packed, std::uint64_t mask) {
    std::uint64_t value = 0;
    for (; mask != 0; mask &= mask - 1, packed >>= 1)
        value |= (packed & 1) << std::countr_zero(mask);
    return value;
}

// Of a group with sources (bytes rewritten) and targets (bytes of the second set there
// already), the marks of every byte of the second set after it. The usual group holds no
// target, and its marks are all set.
template <std::uint64_t (*Pext)(std::uint64_t, std::uint64_t)>
inline std::size_t Mark(std::uint64_t* marks, std::size_t bit, std::uint64_t sources,
                        std::uint64_t targets) {
    const std::uint64_t after = sources | targets;
    PutBits(marks, bit,
            targets == 0 ? Ones(static_cast<std::size_t>(std::popcount(sources)))
                         : Pext(sources, after));
    return static_cast<std::size_t>(std::popcount(after));
}

// Of a group's sources, those the marks from bit on select; bit moves past them. Whether a
// group holds a source is no branch: on a text with few letters it could not be foreseen.
template <std::uint64_t (*Pdep)(std::uint64_t, std::uint64_t)>
inline std::uint64_t Selected(const std::uint64_t* marks, std::size_t& bit, std::uint64_t sources) {
    const auto count = static_cast<std::size_t>(std::popcount(sources));
    const std::size_t first = bit;
    bit += count;
    if (marks == nullptr) return sources;
    const std::uint64_t packed = GetBits(marks, first, count);
    return packed == Ones(count) ? sources : Pdep(packed, sources);
}

// The bytes mask marks in group through the table, one by one.
inline void RewriteEach(const ByteSubstitution& pairs, char* group, std::uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) {
        const int at = std::countr_zero(mask);
        group[at] = static_cast<char>(pairs(static_cast<unsigned char>(group[at])));
    }
}

// The masks of count (at most 64) bytes, byte by byte: those pairs change, and those
// others changes.
inline std::uint64_t ScalarSources(const ByteSubstitution& pairs, const char* group,
                                   std::size_t count) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const auto byte = static_cast<unsigned char>(group[i]);
        mask |= static_cast<std::uint64_t>(pairs(byte) != byte) << i;
    }
    return mask;
}

// Both sets are >= 0x80, so a group whose eight words have no such byte holds neither.
inline bool AllAscii(const char* group) {
    std::uint64_t any = 0;
    for (std::size_t w = 0; w < 64; w += sizeof any) {
        std::uint64_t word;
        std::memcpy(&word, group + w, sizeof word);
        any |= word;
    }
    return (any & 0x8080808080808080u) == 0;
}

// The bytes from offset to size, fewer than a group (or a whole group, for the portable path).
std::size_t MarkingTail(const BytePairing& pairing, char* bytes, std::size_t offset,
                        std::size_t size, std::uint64_t* marks, std::size_t& bit) {
    char* const group = bytes + offset;
    const std::uint64_t sources = ScalarSources(pairing.forward, group, size - offset);
    const std::uint64_t targets = ScalarSources(pairing.backward, group, size - offset);
    bit += Mark<PortablePext>(marks, bit, sources, targets);
    RewriteEach(pairing.forward, group, sources);
    return static_cast<std::size_t>(std::popcount(sources));
}

void MarkedTail(const ByteSubstitution& pairs, char* bytes, std::size_t offset, std::size_t size,
                const std::uint64_t* marks, std::size_t& bit) {
    char* const group = bytes + offset;
    RewriteEach(pairs, group,
                Selected<PortablePdep>(marks, bit, ScalarSources(pairs, group, size - offset)));
}

std::size_t MarkingScalar(const BytePairing& pairing, char* bytes, std::uint32_t size,
                          std::uint64_t* marks, std::size_t bit, std::size_t* marked) {
    const std::size_t start = bit;
    std::size_t changed = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64)
        if (!AllAscii(bytes + i)) changed += MarkingTail(pairing, bytes, i, i + 64, marks, bit);
    changed += MarkingTail(pairing, bytes, i, size, marks, bit);
    *marked = bit - start;
    return changed;
}

std::size_t MarkedScalar(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                         const std::uint64_t* marks, std::size_t bit) {
    const std::size_t start = bit;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64)
        if (!AllAscii(bytes + i)) MarkedTail(pairs, bytes, i, i + 64, marks, bit);
    MarkedTail(pairs, bytes, i, size, marks, bit);
    return bit - start;
}

#if defined(__x86_64__)

// A group of 64 bytes as four SSE2 vectors: their XOR values and the mask of the bytes they
// change. SSE2 has no masked store, so only a group with a change is written back.
struct Sse2Group {
    __m128i part[4];
    __m128i flip[4];

    std::uint64_t Load(const Sse2Pairs& pairs, const char* group) {
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t mask = 0;
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            part[p] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 16 * p));
            flip[p] = pairs.Flip(part[p]);
            const auto same =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(flip[p], zero)));
            mask |= static_cast<std::uint64_t>(~same & 0xFFFFu) << (16 * p);
        }
        return mask;
    }

    static std::uint64_t Members(const Sse2Pairs& pairs, const __m128i (&part)[4]) {
        const __m128i zero = _mm_setzero_si128();
        std::uint64_t mask = 0;
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            const auto same =
                static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(pairs.Flip(part[p]), zero)));
            mask |= static_cast<std::uint64_t>(~same & 0xFFFFu) << (16 * p);
        }
        return mask;
    }

    void Store(char* group) const {
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(group + 16 * p),
                             _mm_xor_si128(part[p], flip[p]));
    }
};

std::size_t MarkingSse2(const BytePairing& pairing, char* bytes, std::uint32_t size,
                        std::uint64_t* marks, std::size_t bit, std::size_t* marked) {
    const Sse2Pairs forward(pairing.forward);
    const Sse2Pairs backward(pairing.backward);
    const std::size_t start = bit;
    std::size_t changed = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        Sse2Group group;
        const std::uint64_t sources = group.Load(forward, bytes + i);
        const std::uint64_t targets = Sse2Group::Members(backward, group.part);
        bit += Mark<PortablePext>(marks, bit, sources, targets);
        changed += static_cast<std::size_t>(std::popcount(sources));
        if (sources != 0) group.Store(bytes + i);
    }
    changed += MarkingTail(pairing, bytes, i, size, marks, bit);
    *marked = bit - start;
    return changed;
}

std::size_t MarkedSse2(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                       const std::uint64_t* marks, std::size_t bit) {
    const Sse2Pairs vectors(pairs);
    const std::size_t start = bit;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        Sse2Group group;
        const std::uint64_t sources = group.Load(vectors, bytes + i);
        const std::uint64_t selected = Selected<PortablePdep>(marks, bit, sources);
        if (selected == sources) {
            if (sources != 0) group.Store(bytes + i);
        } else {
            RewriteEach(pairs, bytes + i, selected);
        }
    }
    MarkedTail(pairs, bytes, i, size, marks, bit);
    return bit - start;
}

#define ZW_AVX2_BMI2 __attribute__((target("avx2,bmi2")))

ZW_AVX2_BMI2 std::uint64_t Pext(std::uint64_t value, std::uint64_t mask) {
    return _pext_u64(value, mask);
}
ZW_AVX2_BMI2 std::uint64_t Pdep(std::uint64_t packed, std::uint64_t mask) {
    return _pdep_u64(packed, mask);
}

// A group of 64 bytes as two AVX2 vectors. Only the four-byte words that hold a change are
// stored, without a branch.
struct Avx2Group {
    __m256i low, high, lowFlip, highFlip;

    static ZW_AVX2_BMI2 std::uint64_t Changing(__m256i lowFlip, __m256i highFlip) {
        const __m256i zero = _mm256_setzero_si256();
        const auto lowSame =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lowFlip, zero)));
        const auto highSame =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(highFlip, zero)));
        return ~(static_cast<std::uint64_t>(highSame) << 32 | lowSame);
    }

    ZW_AVX2_BMI2 std::uint64_t Load(const Avx2Pairs& pairs, const char* group) {
        low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
        high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 32));
        lowFlip = pairs.Flip(low);
        highFlip = pairs.Flip(high);
        return Changing(lowFlip, highFlip);
    }

    ZW_AVX2_BMI2 std::uint64_t Members(const Avx2Pairs& pairs) const {
        return Changing(pairs.Flip(low), pairs.Flip(high));
    }

    // Keeps the changes of the bytes mask selects only.
    ZW_AVX2_BMI2 void Select(std::uint64_t mask) {
        lowFlip = _mm256_and_si256(lowFlip, Bytes(static_cast<std::uint32_t>(mask)));
        highFlip = _mm256_and_si256(highFlip, Bytes(static_cast<std::uint32_t>(mask >> 32)));
    }

    // All ones in byte i where bit i of mask is set.
    static ZW_AVX2_BMI2 __m256i Bytes(std::uint32_t mask) {
        const __m256i spread = _mm256_shuffle_epi8(
            _mm256_set1_epi32(static_cast<int>(mask)),
            _mm256_setr_epi64x(0, 0x0101010101010101, 0x0202020202020202, 0x0303030303030303));
        const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
        return _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
    }

    ZW_AVX2_BMI2 void Store(char* group) const {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i ones = _mm256_cmpeq_epi32(zero, zero);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(group),
                               _mm256_andnot_si256(_mm256_cmpeq_epi32(lowFlip, zero), ones),
                               _mm256_xor_si256(low, lowFlip));
        _mm256_maskstore_epi32(reinterpret_cast<int*>(group + 32),
                               _mm256_andnot_si256(_mm256_cmpeq_epi32(highFlip, zero), ones),
                               _mm256_xor_si256(high, highFlip));
    }
};

ZW_AVX2_BMI2 std::size_t MarkingAvx2(const BytePairing& pairing, char* bytes, std::uint32_t size,
                                     std::uint64_t* marks, std::size_t bit, std::size_t* marked) {
    const Avx2Pairs forward(pairing.forward);
    const Avx2Pairs backward(pairing.backward);
    const std::size_t start = bit;
    std::size_t changed = 0;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        Avx2Group group;
        const std::uint64_t sources = group.Load(forward, bytes + i);
        bit += Mark<Pext>(marks, bit, sources, group.Members(backward));
        changed += static_cast<std::size_t>(std::popcount(sources));
        group.Store(bytes + i);
    }
    changed += MarkingTail(pairing, bytes, i, size, marks, bit);
    *marked = bit - start;
    return changed;
}

ZW_AVX2_BMI2 std::size_t MarkedAvx2(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                                    const std::uint64_t* marks, std::size_t bit) {
    const Avx2Pairs vectors(pairs);
    const std::size_t start = bit;
    std::uint32_t i = 0;
    for (; i + 64 <= size; i += 64) {
        Avx2Group group;
        const std::uint64_t sources = group.Load(vectors, bytes + i);
        const std::uint64_t selected = Selected<Pdep>(marks, bit, sources);
        if (marks != nullptr) group.Select(selected);
        group.Store(bytes + i);
    }
    MarkedTail(pairs, bytes, i, size, marks, bit);
    return bit - start;
}

#endif // __x86_64__

// The AVX2 kernels take their marks apart with BMI2, which every processor with AVX2 but a
// rare few has; those few run the SSE2 kernels.
bool Bmi2Available() {
#if defined(__x86_64__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

void Require(Kernel kernel) {
    if (!KernelAvailable(kernel))
        throw std::invalid_argument(std::string("Rewrite: this processor cannot run the ") +
                                    KernelName(kernel) + " kernel");
}

MarkingFunction MarkingOf(Kernel kernel) {
    Require(kernel);
#if defined(__x86_64__)
    if (kernel == Kernel::Avx2 && Bmi2Available()) return MarkingAvx2;
    if (kernel != Kernel::Scalar) return MarkingSse2;
#endif
    return MarkingScalar;
}

MarkedFunction MarkedOf(Kernel kernel) {
    Require(kernel);
#if defined(__x86_64__)
    if (kernel == Kernel::Avx2 && Bmi2Available()) return MarkedAvx2;
    if (kernel != Kernel::Scalar) return MarkedSse2;
#endif
    return MarkedScalar;
}

} // namespace

std::size_t RewriteMarking(Kernel kernel, const BytePairing& pairing, char* bytes,
                           std::uint32_t size, std::uint64_t* marks, std::size_t bit,
                           std::size_t* marked) {
    return MarkingOf(kernel)(pairing, bytes, size, marks, bit, marked);
}

std::size_t RewriteMarked(Kernel kernel, const ByteSubstitution& pairs, char* bytes,
                          std::uint32_t size, const std::uint64_t* marks, std::size_t bit) {
    return MarkedOf(kernel)(pairs, bytes, size, marks, bit);
}

std::size_t RewriteMarking(const BytePairing& pairing, char* bytes, std::uint32_t size,
                           std::uint64_t* marks, std::size_t bit, std::size_t* marked) {
    static const MarkingFunction fastest = MarkingOf(FastestKernel());
    return fastest(pairing, bytes, size, marks, bit, marked);
}

std::size_t RewriteMarked(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                          const std::uint64_t* marks, std::size_t bit) {
    static const MarkedFunction fastest = MarkedOf(FastestKernel());
    return fastest(pairs, bytes, size, marks, bit);
}

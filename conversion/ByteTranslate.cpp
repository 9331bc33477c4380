#include "ByteTranslate.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

using KernelFunction = void (*)(const ByteSubstitution&, const char*, char*, std::size_t);

void TranslateBytewise(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    const auto& map = pairs.Map();
    for (std::size_t i = 0; i < size; ++i)
        out[i] = static_cast<char>(map[static_cast<unsigned char>(in[i])]);
}

// Portable path. A block of 128 bytes that holds only ASCII is copied as it
// is; otherwise the next kilobyte goes through the table byte by byte without
// further tests. German text has an umlaut in most short spans, and a test
// per span would then cost more than it saves.
void TranslateScalar(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    constexpr std::size_t Block = 128;
    constexpr std::size_t Span = 1024;
    std::size_t i = 0;
    while (i + Block <= size) {
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < Block; k += sizeof(std::uint64_t)) {
            std::uint64_t word;
            std::memcpy(&word, in + i + k, sizeof word);
            any |= word;
        }
        if ((any & 0x8080808080808080u) == 0) {
            std::memcpy(out + i, in + i, Block);
            i += Block;
        } else {
            const std::size_t length = std::min(Span, size - i);
            TranslateBytewise(pairs, in + i, out + i, length);
            i += length;
        }
    }
    TranslateBytewise(pairs, in + i, out + i, size - i);
}

#if defined(__x86_64__)

// SSE2 has no byte blend, so each match contributes (source ^ target) to an
// XOR mask. Compares always look at the original bytes, so a target that is
// another pair's source is not replaced a second time.
struct Sse2Pairs {
    __m128i from[ByteSubstitution::MaxPairs];
    __m128i flip[ByteSubstitution::MaxPairs];

    explicit Sse2Pairs(const ByteSubstitution& pairs) {
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i) {
            from[i] = _mm_set1_epi8(static_cast<char>(pairs.From()[i]));
            flip[i] = _mm_set1_epi8(static_cast<char>(pairs.From()[i] ^ pairs.To()[i]));
        }
    }

    __m128i Apply(__m128i bytes) const {
        __m128i mask = _mm_setzero_si128();
#pragma GCC unroll 8
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i)
            mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi8(bytes, from[i]), flip[i]));
        return _mm_xor_si128(bytes, mask);
    }

    void Block(const char* in, char* out) const {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Apply(bytes));
    }
};

// Vectors are handled in runs of four: a run with no byte >= 0x80 is copied as
// it is. German text has an umlaut in most 32-byte spans but rarely goes 64 or
// 128 bytes without one, so the skip test on a whole run rarely mispredicts.
constexpr std::size_t RunLength = 4;

void TranslateSse2(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    constexpr std::size_t Width = sizeof(__m128i);
    if (size < Width) return TranslateBytewise(pairs, in, out, size);
    const Sse2Pairs sse(pairs);
    std::size_t i = 0;
    for (; i + RunLength * Width <= size; i += RunLength * Width) {
        __m128i run[RunLength];
        __m128i any = _mm_setzero_si128();
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k) {
            run[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + k * Width));
            any = _mm_or_si128(any, run[k]);
        }
        if (_mm_movemask_epi8(any) != 0) {
#pragma GCC unroll 4
            for (std::size_t k = 0; k < RunLength; ++k)
                run[k] = sse.Apply(run[k]);
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + k * Width), run[k]);
    }
    for (; i + Width <= size; i += Width)
        sse.Block(in + i, out + i);
    // The last block overlaps bytes already written; it reads the input, so it
    // writes the same values there again.
    if (i < size) sse.Block(in + size - Width, out + size - Width);
}

#define ZW_AVX2 __attribute__((target("avx2")))

// Finds each byte's pair with four in-lane shuffles instead of one compare
// and blend per pair; see ByteSubstitution::NibbleTables.
struct Avx2Pairs {
    __m256i pairsByLow, pairsByHigh, flipOfLowPairBit, flipOfHighPairBit;

    static ZW_AVX2 __m256i Table(const std::array<unsigned char, 16>& table) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data())));
    }

    ZW_AVX2 explicit Avx2Pairs(const ByteSubstitution& pairs)
        : pairsByLow(Table(pairs.Nibbles().pairsByLow)),
          pairsByHigh(Table(pairs.Nibbles().pairsByHigh)),
          flipOfLowPairBit(Table(pairs.Nibbles().flipOfLowPairBit)),
          flipOfHighPairBit(Table(pairs.Nibbles().flipOfHighPairBit)) {}

    ZW_AVX2 __m256i Apply(__m256i bytes) const {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        const __m256i pairBit = _mm256_and_si256(_mm256_shuffle_epi8(pairsByLow, low),
                                                 _mm256_shuffle_epi8(pairsByHigh, high));
        const __m256i flip = _mm256_or_si256(
            _mm256_shuffle_epi8(flipOfLowPairBit, _mm256_and_si256(pairBit, nibble)),
            _mm256_shuffle_epi8(flipOfHighPairBit,
                                _mm256_and_si256(_mm256_srli_epi16(pairBit, 4), nibble)));
        return _mm256_xor_si256(bytes, flip);
    }

    ZW_AVX2 void Block(const char* in, char* out) const {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Apply(bytes));
    }
};

ZW_AVX2 void TranslateAvx2(const ByteSubstitution& pairs, const char* in, char* out,
                           std::size_t size) {
    constexpr std::size_t Width = sizeof(__m256i);
    if (size < Width) return TranslateSse2(pairs, in, out, size);
    const Avx2Pairs avx(pairs);
    std::size_t i = 0;
    for (; i + RunLength * Width <= size; i += RunLength * Width) {
        __m256i run[RunLength];
        __m256i any = _mm256_setzero_si256();
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k) {
            run[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + k * Width));
            any = _mm256_or_si256(any, run[k]);
        }
        if (_mm256_movemask_epi8(any) != 0) {
#pragma GCC unroll 4
            for (std::size_t k = 0; k < RunLength; ++k)
                run[k] = avx.Apply(run[k]);
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + k * Width), run[k]);
    }
    for (; i + Width <= size; i += Width)
        avx.Block(in + i, out + i);
    if (i < size) avx.Block(in + size - Width, out + size - Width);
}

#undef ZW_AVX2

#endif // __x86_64__

KernelFunction FunctionOf(Kernel kernel) {
    if (!KernelAvailable(kernel))
        throw std::invalid_argument(std::string("Translate: this processor cannot run the ") +
                                    KernelName(kernel) + " kernel");
    switch (kernel) {
#if defined(__x86_64__)
    case Kernel::Sse2:
        return TranslateSse2;
    case Kernel::Avx2:
        return TranslateAvx2;
#endif
    default:
        return TranslateScalar;
    }
}

} // namespace

const char* KernelName(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return "scalar";
    case Kernel::Sse2:
        return "SSE2";
    case Kernel::Avx2:
        return "AVX2";
    }
    return "unknown";
}

bool KernelAvailable(Kernel kernel) {
    switch (kernel) {
    case Kernel::Scalar:
        return true;
#if defined(__x86_64__)
    case Kernel::Sse2:
        return true; // part of every x86-64 processor
    case Kernel::Avx2:
        __builtin_cpu_init(); // may run before the runtime's own initialisation
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

Kernel FastestKernel() {
    for (Kernel kernel : {Kernel::Avx2, Kernel::Sse2})
        if (KernelAvailable(kernel)) return kernel;
    return Kernel::Scalar;
}

void Translate(Kernel kernel, const ByteSubstitution& pairs, const char* in, char* out,
               std::size_t size) {
    FunctionOf(kernel)(pairs, in, out, size);
}

void Translate(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    static const KernelFunction fastest = FunctionOf(FastestKernel());
    fastest(pairs, in, out, size);
}

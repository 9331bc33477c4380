#include "ByteTranslate.h"

#include "PairVectors.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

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

// Vectors are handled in runs of four: a run with no byte >= 0x80 is copied as
// it is. German text has an umlaut in most 32-byte spans but rarely goes 64 or
// 128 bytes without one, so the skip test on a whole run rarely mispredicts.
constexpr std::size_t RunLength = 4;

// A vector width's steps, for the one run loop below. Vectors go by reference: the loop is
// compiled for the baseline instruction set, and a 256-bit vector passed by value between it
// and an AVX2 function would change the calling convention (clang refuses that).
struct Sse2Lanes {
    using Vector = __m128i;
    using Pairs = Sse2Pairs;
    static void Zero(Vector& bytes) { bytes = _mm_setzero_si128(); }
    static void Load(Vector& bytes, const char* at) {
        bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    }
    static void Store(char* at, const Vector& bytes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), bytes);
    }
    static void Or(Vector& into, const Vector& bytes) { into = _mm_or_si128(into, bytes); }
    static bool AnyHigh(const Vector& bytes) { return _mm_movemask_epi8(bytes) != 0; }
    static void Apply(const Pairs& pairs, Vector& bytes) { bytes = pairs.Apply(bytes); }
};

struct Avx2Lanes {
    using Vector = __m256i;
    using Pairs = Avx2Pairs;
    static ZW_AVX2 void Zero(Vector& bytes) { bytes = _mm256_setzero_si256(); }
    static ZW_AVX2 void Load(Vector& bytes, const char* at) {
        bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    }
    static ZW_AVX2 void Store(char* at, const Vector& bytes) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), bytes);
    }
    static ZW_AVX2 void Or(Vector& into, const Vector& bytes) {
        into = _mm256_or_si256(into, bytes);
    }
    static ZW_AVX2 bool AnyHigh(const Vector& bytes) { return _mm256_movemask_epi8(bytes) != 0; }
    static ZW_AVX2 void Apply(const Pairs& pairs, Vector& bytes) { bytes = pairs.Apply(bytes); }
};

// The kernel of either width, for at least one vector of bytes. Always inlined, so that it
// takes the instruction set of the function it is inlined into.
template <typename Lanes>
[[gnu::always_inline]] inline void TranslateRuns(const ByteSubstitution& substitution,
                                                 const char* in, char* out, std::size_t size) {
    using Vector = typename Lanes::Vector;
    constexpr std::size_t Width = sizeof(Vector);
    const typename Lanes::Pairs pairs(substitution);
    std::size_t i = 0;
    for (; i + RunLength * Width <= size; i += RunLength * Width) {
        Vector run[RunLength];
        Vector any;
        Lanes::Zero(any);
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k) {
            Lanes::Load(run[k], in + i + k * Width);
            Lanes::Or(any, run[k]);
        }
        if (Lanes::AnyHigh(any)) {
#pragma GCC unroll 4
            for (std::size_t k = 0; k < RunLength; ++k)
                Lanes::Apply(pairs, run[k]);
        }
#pragma GCC unroll 4
        for (std::size_t k = 0; k < RunLength; ++k)
            Lanes::Store(out + i + k * Width, run[k]);
    }
    for (; i + Width <= size; i += Width)
        pairs.Block(in + i, out + i);
    // The last block overlaps bytes already written; it reads the input, so it
    // writes the same values there again.
    if (i < size) pairs.Block(in + size - Width, out + size - Width);
}

void TranslateSse2(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    if (size < sizeof(__m128i)) return TranslateBytewise(pairs, in, out, size);
    TranslateRuns<Sse2Lanes>(pairs, in, out, size);
}

// Flattened: Avx2Lanes' steps, which the baseline loop cannot take in, are inlined here, where
// AVX2 is on, after the loop is.
[[gnu::flatten]] ZW_AVX2 void TranslateAvx2Runs(const ByteSubstitution& pairs, const char* in,
                                                char* out, std::size_t size) {
    TranslateRuns<Avx2Lanes>(pairs, in, out, size);
}

void TranslateAvx2(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    if (size < sizeof(__m256i)) return TranslateSse2(pairs, in, out, size);
    TranslateAvx2Runs(pairs, in, out, size);
}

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

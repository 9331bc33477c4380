#include "ByteTranslate.h"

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

// Portable path: eight bytes at a time, copying words that hold only ASCII.
void TranslateScalar(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if ((word & HighBits) == 0)
            std::memcpy(out + i, &word, 8);
        else
            TranslateBytewise(pairs, in + i, out + i, 8);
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
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i)
            mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi8(bytes, from[i]), flip[i]));
        return _mm_xor_si128(bytes, mask);
    }

    void Block(const char* in, char* out) const {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Apply(bytes));
    }
};

void TranslateSse2(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size) {
    constexpr std::size_t Width = 16;
    if (size < Width) return TranslateBytewise(pairs, in, out, size);
    const Sse2Pairs sse(pairs);
    std::size_t i = 0;
    for (; i + 2 * Width <= size; i += 2 * Width) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + Width));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), a);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + Width), b);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), sse.Apply(a));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + Width), sse.Apply(b));
        }
    }
    if (i + Width <= size) {
        sse.Block(in + i, out + i);
        i += Width;
    }
    // The last block overlaps bytes already written; it reads the input, so it
    // writes the same values there again.
    if (i < size) sse.Block(in + size - Width, out + size - Width);
}

#define ZW_AVX2 __attribute__((target("avx2")))

struct Avx2Pairs {
    __m256i from[ByteSubstitution::MaxPairs];
    __m256i to[ByteSubstitution::MaxPairs];

    ZW_AVX2 explicit Avx2Pairs(const ByteSubstitution& pairs) {
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i) {
            from[i] = _mm256_set1_epi8(static_cast<char>(pairs.From()[i]));
            to[i] = _mm256_set1_epi8(static_cast<char>(pairs.To()[i]));
        }
    }

    ZW_AVX2 __m256i Apply(__m256i bytes) const {
        __m256i result = bytes;
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i)
            result = _mm256_blendv_epi8(result, to[i], _mm256_cmpeq_epi8(bytes, from[i]));
        return result;
    }

    ZW_AVX2 void Block(const char* in, char* out) const {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Apply(bytes));
    }
};

ZW_AVX2 void TranslateAvx2(const ByteSubstitution& pairs, const char* in, char* out,
                           std::size_t size) {
    constexpr std::size_t Width = 32;
    if (size < Width) return TranslateSse2(pairs, in, out, size);
    const Avx2Pairs avx(pairs);
    std::size_t i = 0;
    for (; i + 2 * Width <= size; i += 2 * Width) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i + Width));
        if (_mm256_movemask_epi8(_mm256_or_si256(a, b)) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), a);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + Width), b);
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), avx.Apply(a));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + Width), avx.Apply(b));
        }
    }
    if (i + Width <= size) {
        avx.Block(in + i, out + i);
        i += Width;
    }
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

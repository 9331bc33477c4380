#pragma once

// The substitution's pairs held in vector registers, shared by the kernels that translate into
// a buffer and those that rewrite in place. Each gives, for a vector of bytes, the XOR that
// turns every byte into its partner (zero for a byte that stays).

#include "ByteTranslate.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define ZW_AVX2 __attribute__((target("avx2")))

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

    __m128i Flip(__m128i bytes) const {
        __m128i mask = _mm_setzero_si128();
#pragma GCC unroll 8
        for (std::size_t i = 0; i < ByteSubstitution::MaxPairs; ++i)
            mask = _mm_or_si128(mask, _mm_and_si128(_mm_cmpeq_epi8(bytes, from[i]), flip[i]));
        return mask;
    }

    __m128i Apply(__m128i bytes) const {
        return _mm_xor_si128(bytes, Flip(bytes));
    }

    void Block(const char* in, char* out) const {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Apply(bytes));
    }
};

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

    ZW_AVX2 __m256i Flip(__m256i bytes) const {
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        const __m256i low = _mm256_and_si256(bytes, nibble);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), nibble);
        const __m256i pairBit = _mm256_and_si256(_mm256_shuffle_epi8(pairsByLow, low),
                                                 _mm256_shuffle_epi8(pairsByHigh, high));
        return _mm256_or_si256(
            _mm256_shuffle_epi8(flipOfLowPairBit, _mm256_and_si256(pairBit, nibble)),
            _mm256_shuffle_epi8(flipOfHighPairBit,
                                _mm256_and_si256(_mm256_srli_epi16(pairBit, 4), nibble)));
    }

    ZW_AVX2 __m256i Apply(__m256i bytes) const { return _mm256_xor_si256(bytes, Flip(bytes)); }

    ZW_AVX2 void Block(const char* in, char* out) const {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Apply(bytes));
    }
};

#endif // __x86_64__

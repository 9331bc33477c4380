#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

// A substitution of a few bytes by partner bytes; every other byte maps to
// itself. The bytes to replace must all be >= 0x80, so that a run of ASCII
// never needs a change: the vector kernels copy such runs as they are.
class ByteSubstitution {
public:
    static constexpr std::size_t MaxPairs = 8;

    // from[i] becomes to[i]. Throws std::invalid_argument (a compile error
    // when evaluated as a constant) if the pairs break the rules above.
    constexpr ByteSubstitution(std::string_view from, std::string_view to) {
        if (from.size() != to.size() || from.size() > MaxPairs)
            throw std::invalid_argument("ByteSubstitution: unequal or too many pairs");
        for (int b = 0; b < 256; ++b)
            map_[b] = static_cast<unsigned char>(b);
        for (std::size_t i = 0; i < from.size(); ++i) {
            const auto source = static_cast<unsigned char>(from[i]);
            if (source < 0x80)
                throw std::invalid_argument("ByteSubstitution: source byte below 0x80");
            if (from.substr(0, i).find(from[i]) != std::string_view::npos)
                throw std::invalid_argument("ByteSubstitution: source byte given twice");
            map_[source] = static_cast<unsigned char>(to[i]);
            const auto pairBit = static_cast<unsigned char>(1u << i);
            const auto flip = static_cast<unsigned char>(source ^ map_[source]);
            nibbles_.pairsByLow[source & 0x0F] |= pairBit;
            nibbles_.pairsByHigh[source >> 4] |= pairBit;
            if (i < 4)
                nibbles_.flipOfLowPairBit[pairBit] = flip;
            else
                nibbles_.flipOfHighPairBit[pairBit >> 4] = flip;
        }
        // Unused slots repeat a real pair (or map 0x80 to itself), so a kernel
        // that compares against every pair can always test MaxPairs bytes.
        const unsigned char padFrom = from.empty() ? 0x80 : static_cast<unsigned char>(from[0]);
        for (std::size_t i = 0; i < MaxPairs; ++i) {
            from_[i] = i < from.size() ? static_cast<unsigned char>(from[i]) : padFrom;
            to_[i] = map_[from_[i]];
        }
    }

    // Tables for kernels that look bytes up by nibble. Pair i owns bit i: a
    // byte is pair i's source exactly when bit i is set in both
    // pairsByLow[low nibble] and pairsByHigh[high nibble], so the two lookups
    // ANDed give that one bit, or 0 for every other byte. flipOfLowPairBit[1 << i]
    // (pairs 0-3) and flipOfHighPairBit[1 << (i - 4)] (pairs 4-7) hold source ^ target.
    struct NibbleTables {
        std::array<unsigned char, 16> pairsByLow{};
        std::array<unsigned char, 16> pairsByHigh{};
        std::array<unsigned char, 16> flipOfLowPairBit{};
        std::array<unsigned char, 16> flipOfHighPairBit{};
    };

    constexpr unsigned char operator()(unsigned char byte) const { return map_[byte]; }
    constexpr const std::array<unsigned char, 256>& Map() const { return map_; }
    // Always MaxPairs entries; see the padding note in the constructor.
    constexpr const std::array<unsigned char, MaxPairs>& From() const { return from_; }
    constexpr const std::array<unsigned char, MaxPairs>& To() const { return to_; }
    constexpr const NibbleTables& Nibbles() const { return nibbles_; }

private:
    std::array<unsigned char, 256> map_{};
    std::array<unsigned char, MaxPairs> from_{};
    std::array<unsigned char, MaxPairs> to_{};
    NibbleTables nibbles_{};
};

// The code paths that apply a substitution. All give identical results; they
// exist separately so that tests and benchmarks can run each one.
enum class Kernel { Scalar, Sse2, Avx2 };

inline constexpr std::array AllKernels{Kernel::Scalar, Kernel::Sse2, Kernel::Avx2};

const char* KernelName(Kernel kernel);
bool KernelAvailable(Kernel kernel); // can this processor run it?
Kernel FastestKernel();              // the best one this processor can run

// Writes the substitution of in[0, size) to out[0, size). The two ranges must
// not overlap. Throws std::invalid_argument for a kernel this processor lacks.
void Translate(Kernel kernel, const ByteSubstitution& pairs, const char* in, char* out,
               std::size_t size);
// The same with FastestKernel(), chosen once.
void Translate(const ByteSubstitution& pairs, const char* in, char* out, std::size_t size);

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
        }
        // Unused slots repeat a real pair (or map 0x80 to itself), so the
        // kernels always compare against MaxPairs bytes without changing the result.
        const unsigned char padFrom = from.empty() ? 0x80 : static_cast<unsigned char>(from[0]);
        for (std::size_t i = 0; i < MaxPairs; ++i) {
            from_[i] = i < from.size() ? static_cast<unsigned char>(from[i]) : padFrom;
            to_[i] = map_[from_[i]];
        }
    }

    constexpr unsigned char operator()(unsigned char byte) const { return map_[byte]; }
    constexpr const std::array<unsigned char, 256>& Map() const { return map_; }
    // Always MaxPairs entries; see the padding note in the constructor.
    constexpr const std::array<unsigned char, MaxPairs>& From() const { return from_; }
    constexpr const std::array<unsigned char, MaxPairs>& To() const { return to_; }

private:
    std::array<unsigned char, 256> map_{};
    std::array<unsigned char, MaxPairs> from_{};
    std::array<unsigned char, MaxPairs> to_{};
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

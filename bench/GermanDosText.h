#pragma once

// The German DOS text the pane's benchmarks load: CR LF lines of lower-case words, about 3 % of
// the bytes DOS umlauts, the same every run.

#include "UmlautConv.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Line lengths of a text, without the CR LF that ends every line.
struct LineLengths {
    int shortest;
    int longest;
};

// Short lines, as in lists and exports: about 6 million lines in 256 MiB.
inline constexpr LineLengths ShortLines{32, 52};
// Lines of 60 to 80 bytes: 64 MiB of them stay below a million lines.
inline constexpr LineLengths ProseLines{60, 80};

// xorshift: quick enough to write hundreds of MiB in a second or two.
class BenchRandom {
public:
    std::uint32_t Below(std::uint32_t bound) {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(((state_ >> 32) * bound) >> 32);
    }

private:
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Exactly `size` bytes (at least 2), ending with a line break.
inline std::string GermanDosText(std::size_t size, LineLengths lines) {
    BenchRandom random;
    std::string text;
    text.reserve(size + static_cast<std::size_t>(lines.longest) + 2);
    const auto span = static_cast<std::uint32_t>(lines.longest - lines.shortest + 1);
    while (text.size() < size) {
        const int length = lines.shortest + static_cast<int>(random.Below(span));
        for (int i = 0; i < length; ++i) {
            const std::uint32_t roll = random.Below(1000);
            if (roll < 30)
                text += DosUmlauts[random.Below(static_cast<std::uint32_t>(DosUmlauts.size()))];
            else if (roll < 180 && i > 0 && text.back() != ' ')
                text += ' ';
            else
                text += static_cast<char>('a' + random.Below(26));
        }
        text += "\r\n";
    }
    text.resize(size - 2);
    // A CR cut off from its LF would become a line break of its own when loaded.
    if (text.back() == '\r') text.back() = ' ';
    text += "\r\n";
    return text;
}

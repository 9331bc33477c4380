#pragma once

// The German DOS text the benchmarks load: CR LF lines of lower-case words with a given share of
// DOS umlauts among all bytes, the same every run. Its letters are the ones written out in
// SevenLetters.h, not the program's table, so that a wrong table cannot change the text.

#include "SevenLetters.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Line lengths of a text, without the CR LF that ends every line.
struct LineLengths {
    int shortest;
    int longest;
};

// Short lines, as in lists and exports: about 6 million lines in 256 MiB.
inline constexpr LineLengths ShortLines{32, 52};
// Lines of 60 to 80 bytes.
inline constexpr LineLengths ProseLines{60, 80};

// Shares of umlauts among all bytes: prose with few of them, and a text dense with them.
inline constexpr double SparseUmlauts = 0.008;
inline constexpr double DenseUmlauts = 0.03;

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

// Exactly `size` bytes (at least 2), ending with a line break; about `umlauts` of all bytes,
// line breaks included, are DOS umlauts.
inline std::string GermanDosText(std::size_t size, LineLengths lines, double umlauts) {
    BenchRandom random;
    std::string text;
    text.reserve(size + static_cast<std::size_t>(lines.longest) + 2);
    const auto span = static_cast<std::uint32_t>(lines.longest - lines.shortest + 1);
    // Within a line the share is higher by the line break's part of the line.
    const double average = (lines.shortest + lines.longest) / 2.0;
    constexpr std::uint32_t Scale = 1 << 20;
    const auto umlautBelow = static_cast<std::uint32_t>(umlauts * (average + 2) / average * Scale);
    const auto spaceBelow = umlautBelow + Scale / 7;
    while (text.size() < size) {
        const int length = lines.shortest + static_cast<int>(random.Below(span));
        for (int i = 0; i < length; ++i) {
            const std::uint32_t roll = random.Below(Scale);
            if (roll < umlautBelow)
                text += DosLetters[random.Below(static_cast<std::uint32_t>(DosLetters.size()))];
            else if (roll < spaceBelow && i > 0 && text.back() != ' ')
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

// The share of DOS umlauts among the bytes of `text`, as the tables name it.
inline double UmlautShare(std::string_view text) {
    const auto count = std::count_if(
        text.begin(), text.end(), [](char c) { return DosLetters.find(c) != std::string::npos; });
    return text.empty() ? 0 : double(count) / double(text.size());
}

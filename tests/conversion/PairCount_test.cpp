// Counting each set's bytes: what a rewrite either way would change, for every kernel, on text
// where vectors and tails split it anywhere; and the whole-file helpers of the umlauts.

#include "KernelCases.h"
#include "PairCount.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

namespace {

// The count any kernel must give, looked up in the pair strings themselves.
PairCounts Reference(const Pairs& pairs, std::string_view text) {
    PairCounts counts;
    for (char c : text) {
        counts.first += pairs.from.find(c) != std::string_view::npos;
        counts.second += pairs.to.find(c) != std::string_view::npos;
    }
    return counts;
}

// Mostly ASCII, with bytes of both sets and others above 0x80 at random places, so that vectors
// of pure ASCII (skipped) and mixed ones (counted) alternate.
std::string MixedText(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text(size, 'a');
    for (char& c : text)
        if (random() % 5 == 0) c = static_cast<char>(0x80 + random() % 0x80);
    return text;
}

class PairCountEachKernel : public EachKernel {};

TEST_P(PairCountEachKernel, CountsBothSetsAtEveryLengthAndOffset) {
    for (const Pairs& pairs : {Substitutions[0], Substitutions[1]}) {
        const BytePairing pairing(pairs.from, pairs.to);
        const std::string text = MixedText(4096 + 77, 7);
        for (std::size_t offset : {0u, 1u, 15u, 31u, 33u})
            for (std::size_t length : {0u, 1u, 16u, 31u, 32u, 63u, 64u, 65u, 1000u, 4000u}) {
                const std::string_view part = std::string_view(text).substr(offset, length);
                EXPECT_EQ(CountPairBytes(GetParam(), pairing, part.data(), part.size()),
                          Reference(pairs, part))
                    << pairs.name << " offset " << offset << " length " << length;
            }
    }
}

TEST_P(PairCountEachKernel, EveryByteValueCountsOnlyForItsOwnSet) {
    const BytePairing pairing(DosUmlauts, WinUmlauts);
    std::string all;
    for (int round = 0; round < 3; ++round)
        for (int b = 0; b < 256; ++b)
            all += static_cast<char>(b);
    EXPECT_EQ(CountPairBytes(GetParam(), pairing, all.data(), all.size()), (PairCounts{21, 21}));
}

INSTANTIATE_TEST_SUITE_P(Kernels, PairCountEachKernel, testing::ValuesIn(AllKernels),
                         KernelTestName);

// In place, the same as the copying conversion, counting what changed; and the counts say what
// each direction changes.
TEST(UmlautConv, InPlaceMatchesTheCopyAndCountsTheChanges) {
    const std::string text = MixedText((1u << 20) + 13, 11);
    const UmlautCounts counts = CountUmlauts(text);
    std::string dos = text;
    EXPECT_EQ(DosUmlautsToWinInPlace(dos.data(), dos.size()), counts.dos);
    EXPECT_EQ(dos, DosUmlautsToWin(text));
    std::string windows = text;
    EXPECT_EQ(WinUmlautsToDosInPlace(windows.data(), windows.size()), counts.windows);
    EXPECT_EQ(windows, WinUmlautsToDos(text));
    EXPECT_GT(counts.dos, 0u);
    EXPECT_GT(counts.windows, 0u);
    EXPECT_EQ(CountUmlauts(dos), (UmlautCounts{0, counts.dos + counts.windows}));
}

} // namespace

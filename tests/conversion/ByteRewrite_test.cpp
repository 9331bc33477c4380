#include "ByteRewrite.h"
#include "KernelCases.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Both directions of the umlauts and the largest pairing (a rewrite that records only which
// bytes changed takes no pair whose sets overlap).
const Pairs Pairings[] = {
    {"DosToWin", DosUmlauts, WinUmlauts},
    {"WinToDos", WinUmlauts, DosUmlauts},
    {"Full", "\x80\x90\xA0\xB0\xC0\xD0\xE0\xFF", "\x81\x91\xA1\xB1\xC1\xD1\xE1\xFE"},
};

// Random bytes of all 256 values, with shares of the first set and of the second.
std::string RandomBytes(std::mt19937& random, const Pairs& pairs, int fromPercent, int toPercent,
                        std::size_t size) {
    std::uniform_int_distribution<int> byte(0, 255), percent(0, 99);
    std::uniform_int_distribution<std::size_t> slot(0, pairs.from.size() - 1);
    std::string text(size, '\0');
    for (char& c : text) {
        const int roll = percent(random);
        c = roll < fromPercent               ? pairs.from[slot(random)]
            : roll < fromPercent + toPercent ? pairs.to[slot(random)]
                                             : static_cast<char>(byte(random));
    }
    return text;
}

bool Bit(const std::vector<std::uint64_t>& marks, std::size_t bit) {
    return ((marks[bit / 64] >> (bit % 64)) & 1) != 0;
}

class RewriteTest : public EachKernel {
protected:
    // Rewrites text at offset in an exactly sized heap block (so the sanitizer sees any access
    // past it), its marks from bit on, and checks the bytes against the plain per-byte
    // conversion and the marks against the bytes of the second set after it: set where one was
    // rewritten. Then the marks take it back, and a rewrite without marks makes it again.
    void Check(const Pairs& pairs, const std::string& text, std::size_t offset, std::size_t bit) {
        const BytePairing pairing(pairs.from, pairs.to);
        const std::size_t size = text.size();
        auto block = std::make_unique<char[]>(offset + size);
        char* const bytes = block.get() + offset;
        std::memcpy(bytes, text.data(), size);
        std::vector<std::uint64_t> marks(MarkWords(bit + size), 0x5555555555555555u);
        const std::vector<std::uint64_t> untouched = marks;

        std::size_t marked = 0;
        const std::size_t count =
            RewriteMarking(GetParam(), pairing, bytes, static_cast<std::uint32_t>(size),
                           marks.data(), bit, &marked);

        std::string expected = text;
        std::vector<bool> expectedMarks;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t pair = pairs.from.find(text[i]);
            if (pair != std::string_view::npos) expected[i] = pairs.to[pair];
            if (pairs.to.find(expected[i]) != std::string_view::npos)
                expectedMarks.push_back(pair != std::string_view::npos);
        }
        const auto where = [&] {
            return std::string(pairs.name) + " size " + std::to_string(size) + " offset " +
                   std::to_string(offset) + " bit " + std::to_string(bit);
        };
        ASSERT_EQ(std::string(bytes, size), expected) << where();
        ASSERT_EQ(count, static_cast<std::size_t>(
                             std::count(expectedMarks.begin(), expectedMarks.end(), true)))
            << where();
        ASSERT_EQ(marked, expectedMarks.size()) << where();
        for (std::size_t j = 0; j < bit; ++j)
            ASSERT_EQ(Bit(marks, j), Bit(untouched, j)) << where() << " mark before " << j;
        for (std::size_t j = 0; j < marked; ++j)
            ASSERT_EQ(Bit(marks, bit + j), expectedMarks[j]) << where() << " mark " << j;

        EXPECT_EQ(RewriteMarked(GetParam(), pairing.backward, bytes,
                                static_cast<std::uint32_t>(size), marks.data(), bit),
                  marked)
            << where();
        ASSERT_EQ(std::string(bytes, size), text) << where() << " back";
        RewriteMarked(GetParam(), pairing.forward, bytes, static_cast<std::uint32_t>(size), nullptr,
                      0);
        ASSERT_EQ(std::string(bytes, size), expected) << where() << " again";
    }
};

TEST_P(RewriteTest, MatchesTheTableForEverySizeAlignmentAndMark) {
    std::mt19937 random(20261225);
    for (const Pairs& pairs : Pairings)
        for (const auto& [fromPercent, toPercent] :
             {std::pair{0, 0}, {1, 0}, {3, 1}, {30, 0}, {30, 30}, {90, 0}, {0, 90}, {50, 50}})
            for (std::size_t size = 0; size <= 300; ++size) {
                const std::string text = RandomBytes(random, pairs, fromPercent, toPercent, size);
                for (std::size_t offset = 0; offset < 64; offset += 21)
                    for (std::size_t bit : {0u, 1u, 63u, 64u, 100u})
                        Check(pairs, text, offset, bit);
            }
}

TEST_P(RewriteTest, MatchesTheTableForLargeBuffers) {
    std::mt19937 random(11);
    for (std::size_t size : {65536u, 65536u + 33u, (1u << 20) + 7u})
        for (const auto& [fromPercent, toPercent] : {std::pair{1, 0}, {3, 3}, {100, 0}, {50, 50}})
            Check(Pairings[0], RandomBytes(random, Pairings[0], fromPercent, toPercent, size), 3,
                  5);
}

// Bytes with nothing to change are not written: memory the process may only read passes
// through untouched, with every byte value but the sources in it.
TEST_P(RewriteTest, LeavesMemoryWithNothingToChangeUnwritten) {
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* const page =
        mmap(nullptr, pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(page, MAP_FAILED);
    auto* const bytes = static_cast<char*>(page);
    for (std::size_t i = 0; i < pageSize; ++i) {
        bytes[i] = static_cast<char>(i % 256);
        if (DosUmlauts.find(bytes[i]) != std::string_view::npos) bytes[i] = 'x';
    }
    const std::string text(bytes, pageSize);
    ASSERT_EQ(mprotect(page, pageSize, PROT_READ), 0);
    const BytePairing pairing(DosUmlauts, WinUmlauts);
    std::vector<std::uint64_t> marks(MarkWords(pageSize), ~std::uint64_t{0});
    for (std::size_t start : {0u, 1u, 63u}) {
        const auto size = static_cast<std::uint32_t>(pageSize - start);
        std::size_t marked = 0;
        EXPECT_EQ(
            RewriteMarking(GetParam(), pairing, bytes + start, size, marks.data(), 0, &marked), 0u);
        EXPECT_EQ(RewriteMarked(GetParam(), pairing.forward, bytes + start, size, nullptr, 0), 0u);
        // Windows letters, none of them marked.
        std::fill(marks.begin(), marks.end(), 0);
        EXPECT_EQ(RewriteMarked(GetParam(), pairing.backward, bytes + start, size, marks.data(), 0),
                  marked);
    }
    EXPECT_EQ(std::string(bytes, pageSize), text);
    munmap(page, pageSize);
}

INSTANTIATE_TEST_SUITE_P(AllKernels, RewriteTest, testing::ValuesIn(AllKernels), KernelTestName);

TEST(Rewrite, RefusesAKernelTheProcessorLacks) {
    const BytePairing pairing("\x80", "\x81");
    for (Kernel kernel : AllKernels)
        if (!KernelAvailable(kernel)) {
            char byte = '\x80';
            std::uint64_t marks[2];
            std::size_t marked = 0;
            EXPECT_THROW(RewriteMarking(kernel, pairing, &byte, 1, marks, 0, &marked),
                         std::invalid_argument);
            EXPECT_THROW(RewriteMarked(kernel, pairing.forward, &byte, 1, nullptr, 0),
                         std::invalid_argument);
        }
}

// A byte in both sets, or paired with itself, would leave a changed byte's old value unknown.
TEST(Rewrite, RefusesPairsWhoseSetsOverlap) {
    EXPECT_THROW(BytePairing("\x80\x81", "\x81\x80"), std::invalid_argument);
    EXPECT_THROW(BytePairing("\x80", "\x80"), std::invalid_argument);
    EXPECT_THROW(BytePairing("\x80", "A"), std::invalid_argument);
}

// The window's conversions: both directions, and back again by the marks.
TEST(Rewrite, UmlautsBothWaysAndBack) {
    std::string text = "Gr\x81\xE1"
                       "e aus K\x94ln, \xE4 bleibt";
    const std::string original = text;
    std::vector<std::uint64_t> marks(MarkWords(text.size()));
    const auto size = static_cast<std::uint32_t>(text.size());
    std::size_t marked = 0;
    EXPECT_EQ(DosUmlautsToWinMarking(text.data(), size, marks.data(), 0, &marked), 3u);
    EXPECT_EQ(marked, 4u);
    EXPECT_EQ(text, DosUmlautsToWin(original));
    EXPECT_EQ(WinUmlautsToDosMarked(text.data(), size, marks.data(), 0), 4u);
    EXPECT_EQ(text, original);
    EXPECT_EQ(WinUmlautsToDosMarking(text.data(), size, marks.data(), 0, &marked), 1u);
    EXPECT_EQ(text, WinUmlautsToDos(original));
    EXPECT_EQ(DosUmlautsToWinMarked(text.data(), size, nullptr, 0), 4u);
}

} // namespace

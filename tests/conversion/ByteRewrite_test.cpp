#include "ByteRewrite.h"
#include "KernelCases.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The kernels' tables (a swap rewritten twice turns a byte back), and a pair that maps a byte
// to itself: that byte must not be reported as changed.
const Pairs Substitutions[] = {
    KernelTables[0],
    KernelTables[1],
    KernelTables[2],
    KernelTables[3],
    {"Itself", "\x80\x84", "\x80\x94"},
};

// Random bytes of all 256 values, with a share of sources that goes from none to most.
std::string RandomBytes(std::mt19937& random, const Pairs& pairs, int sourcePercent,
                        std::size_t size) {
    std::uniform_int_distribution<int> byte(0, 255), percent(0, 99);
    std::uniform_int_distribution<std::size_t> slot(0, pairs.from.size() - 1);
    std::string text(size, '\0');
    for (char& c : text)
        c = percent(random) < sourcePercent ? pairs.from[slot(random)]
                                            : static_cast<char>(byte(random));
    return text;
}

class RewriteTest : public EachKernel {
protected:
    // Rewrites text at offset into an exactly sized heap block (so the sanitizer sees any access
    // past it) and checks the bytes against the plain per-byte conversion, and the report
    // against the bytes that differ, in order, with their old values.
    void Check(const Pairs& pairs, const std::string& text, std::size_t offset) {
        const std::size_t size = text.size();
        auto block = std::make_unique<char[]>(offset + size);
        char* const bytes = block.get() + offset;
        std::memcpy(bytes, text.data(), size);
        std::vector<std::uint32_t> offsets(RewriteRoom(size));
        std::vector<char> before(RewriteRoom(size));

        const std::size_t count =
            Rewrite(GetParam(), ByteSubstitution(pairs.from, pairs.to), bytes,
                    static_cast<std::uint32_t>(size), offsets.data(), before.data());

        std::string expected = text;
        std::vector<std::uint32_t> expectedOffsets;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t pair = pairs.from.find(text[i]);
            if (pair == std::string_view::npos || pairs.to[pair] == text[i]) continue;
            expected[i] = pairs.to[pair];
            expectedOffsets.push_back(static_cast<std::uint32_t>(i));
        }
        ASSERT_EQ(std::string(bytes, size), expected)
            << pairs.name << " size " << size << " offset " << offset;
        ASSERT_EQ(count, expectedOffsets.size()) << pairs.name << " size " << size;
        ASSERT_EQ(std::vector<std::uint32_t>(offsets.begin(), offsets.begin() + count),
                  expectedOffsets)
            << pairs.name << " size " << size;
        for (std::size_t j = 0; j < count; ++j)
            ASSERT_EQ(before[j], text[expectedOffsets[j]]) << pairs.name << " change " << j;
    }
};

TEST_P(RewriteTest, MatchesTheTableForEverySizeAndAlignment) {
    std::mt19937 random(20261225);
    for (const Pairs& pairs : Substitutions)
        for (int sourcePercent : {0, 1, 3, 30, 90})
            for (std::size_t size = 0; size <= 300; ++size) {
                const std::string text = RandomBytes(random, pairs, sourcePercent, size);
                for (std::size_t offset = 0; offset < 64; offset += 7)
                    Check(pairs, text, offset);
            }
}

// Past four changes in a group of 64 bytes the kernels leave their branch-free path.
TEST_P(RewriteTest, ReportsEveryChangeOfACrowdedGroup) {
    for (std::size_t crowd = 0; crowd <= 64; ++crowd) {
        std::string text(192, 'e');
        for (std::size_t i = 0; i < crowd; ++i)
            text[64 + (i * 37) % 64] = DosUmlauts[i % DosUmlauts.size()];
        Check(Substitutions[0], text, 1);
    }
}

TEST_P(RewriteTest, MatchesTheTableForLargeBuffers) {
    std::mt19937 random(11);
    for (std::size_t size : {65536u, 65536u + 33u, (1u << 20) + 7u})
        for (int sourcePercent : {1, 3, 50})
            Check(Substitutions[0], RandomBytes(random, Substitutions[0], sourcePercent, size), 3);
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
    std::vector<std::uint32_t> offsets(RewriteRoom(pageSize));
    std::vector<char> before(RewriteRoom(pageSize));
    for (std::size_t start : {0u, 1u, 63u})
        EXPECT_EQ(Rewrite(GetParam(), ByteSubstitution(DosUmlauts, WinUmlauts), bytes + start,
                          static_cast<std::uint32_t>(pageSize - start), offsets.data(),
                          before.data()),
                  0u);
    EXPECT_EQ(std::string(bytes, pageSize), text);
    munmap(page, pageSize);
}

INSTANTIATE_TEST_SUITE_P(AllKernels, RewriteTest, testing::ValuesIn(AllKernels), KernelTestName);

TEST(Rewrite, RefusesAKernelTheProcessorLacks) {
    for (Kernel kernel : AllKernels)
        if (!KernelAvailable(kernel)) {
            char byte = '\x80';
            std::uint32_t offset[65];
            char before[65];
            EXPECT_THROW(
                Rewrite(kernel, ByteSubstitution("\x80", "\x81"), &byte, 1, offset, before),
                std::invalid_argument);
        }
}

// The window's conversions: both directions, and back again.
TEST(Rewrite, UmlautsInPlaceBothWays) {
    std::string text = "Gr\x81\xE1"
                       "e aus K\x94ln, \xE4 bleibt";
    const std::string original = text;
    std::vector<std::uint32_t> offsets(RewriteRoom(text.size()));
    std::vector<char> before(RewriteRoom(text.size()));
    const auto size = static_cast<std::uint32_t>(text.size());
    EXPECT_EQ(DosUmlautsToWinInPlace(text.data(), size, offsets.data(), before.data()), 3u);
    EXPECT_EQ(text, DosUmlautsToWin(original));
    EXPECT_EQ(WinUmlautsToDosInPlace(text.data(), size, offsets.data(), before.data()), 4u);
    EXPECT_EQ(text, WinUmlautsToDos(DosUmlautsToWin(original)));
}

} // namespace

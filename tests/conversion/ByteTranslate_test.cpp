#include "ByteTranslate.h"
#include "KernelCases.h"
#include "UmlautConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace std::string_view_literals;

// What any kernel must produce: looks each byte up in the pair strings
// themselves, independently of the class under test.
std::string Expected(const Pairs& pairs, const char* in, std::size_t size) {
    std::string out(in, size);
    for (char& c : out)
        if (auto at = pairs.from.find(c); at != std::string_view::npos) c = pairs.to[at];
    return out;
}

// Byte mixes that drive the kernels down their different branches: long ASCII
// runs (copied as they are), text with rare table bytes, and dense table bytes.
enum class Mix { Ascii, Sparse, Dense, Uniform };

std::string RandomBytes(std::mt19937& random, const Pairs& pairs, Mix mix, std::size_t size) {
    std::uniform_int_distribution<int> byte(0, 255), ascii(0, 127), percent(0, 99);
    std::uniform_int_distribution<std::size_t> slot(0, pairs.from.size() - 1);
    std::string text(size, '\0');
    for (char& c : text) {
        const int roll = percent(random);
        switch (mix) {
        case Mix::Ascii:
            c = static_cast<char>(ascii(random));
            break;
        case Mix::Sparse:
            c = static_cast<char>(roll < 3 ? pairs.from[slot(random)] : ascii(random));
            break;
        case Mix::Dense:
            c = roll < 40   ? pairs.from[slot(random)]
                : roll < 60 ? pairs.to[slot(random)]
                            : static_cast<char>(byte(random));
            break;
        case Mix::Uniform:
            c = static_cast<char>(byte(random));
            break;
        }
    }
    return text;
}

class KernelTest : public EachKernel {
protected:
    // Translates at the given offsets into exactly sized heap blocks (so the
    // sanitizer sees any read past the input) and checks the guard bytes
    // around the output for stray writes.
    void Check(const Pairs& pairs, const std::string& text, std::size_t inOffset,
               std::size_t outOffset) {
        constexpr std::size_t Guard = 64;
        const std::size_t size = text.size();
        auto in = std::make_unique<char[]>(inOffset + size);
        std::memcpy(in.get() + inOffset, text.data(), size);
        std::vector<char> out(outOffset + size + Guard, '\x5A');

        Translate(GetParam(), ByteSubstitution(pairs.from, pairs.to), in.get() + inOffset,
                  out.data() + outOffset, size);

        ASSERT_EQ(std::string(out.data() + outOffset, size), Expected(pairs, text.data(), size))
            << pairs.name << " size " << size << " offsets " << inOffset << "/" << outOffset;
        ASSERT_EQ(std::string(out.data(), outOffset), std::string(outOffset, '\x5A'));
        ASSERT_EQ(std::string(out.data() + outOffset + size, Guard), std::string(Guard, '\x5A'))
            << "wrote past the end: " << pairs.name << " size " << size;
        ASSERT_EQ(std::string(in.get() + inOffset, size), text) << "changed its input";
    }
};

TEST_P(KernelTest, MatchesReferenceForEverySizeAndAlignment) {
    std::mt19937 random(20240601);
    for (const Pairs& pairs : KernelTables)
        for (Mix mix : {Mix::Ascii, Mix::Sparse, Mix::Dense, Mix::Uniform})
            for (std::size_t size = 0; size <= 300; ++size) {
                const std::string text = RandomBytes(random, pairs, mix, size);
                for (std::size_t offset = 0; offset < 64; offset += 5)
                    Check(pairs, text, offset, (offset * 7) % 64);
            }
}

TEST_P(KernelTest, MatchesReferenceForLargeBuffers) {
    std::mt19937 random(7);
    for (std::size_t size : {4096u, 65536u + 33u, (1u << 20) + 7u})
        for (Mix mix : {Mix::Ascii, Mix::Sparse, Mix::Dense, Mix::Uniform})
            Check(KernelTables[0], RandomBytes(random, KernelTables[0], mix, size), 3, 61);
}

// A single table byte at every position of a vector-sized block: catches a
// kernel that copies a block as ASCII although one byte needs a change.
TEST_P(KernelTest, FindsALoneTableByteAtEveryPosition) {
    for (std::size_t size : {15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 128u})
        for (std::size_t at = 0; at < size; ++at) {
            std::string text(size, 'e');
            text[at] = DosUmlauts[at % DosUmlauts.size()];
            Check(KernelTables[0], text, 0, 0);
        }
}

INSTANTIATE_TEST_SUITE_P(AllKernels, KernelTest, testing::ValuesIn(AllKernels), KernelTestName);

TEST(ByteSubstitution, MapsOnlyItsSourceBytes) {
    constexpr ByteSubstitution swap{"\x80\x81", "\x81\x80"};
    for (int b = 0; b < 256; ++b) {
        const int expected = b == 0x80 ? 0x81 : b == 0x81 ? 0x80 : b;
        EXPECT_EQ(swap(static_cast<unsigned char>(b)), expected) << "byte " << b;
    }
}

TEST(ByteSubstitution, RejectsPairsTheKernelsCannotHonour) {
    const std::pair<std::string_view, std::string_view> invalid[] = {
        {"\x80\x81", "\x90"},                                  // unequal lengths
        {"\x80\x81\x82\x83\x84\x85\x86\x87\x88", "ABCDEFGHI"}, // more than MaxPairs
        {"a", "b"},                                            // ASCII source
        {"\x80\x00"sv, "AB"},                                  // NUL source
        {"\x80\x80", "AB"},                                    // same source twice
    };
    for (const auto& [from, to] : invalid)
        EXPECT_THROW(ByteSubstitution(from, to), std::invalid_argument) << from.size();
}

TEST(Kernels, FastestIsAvailableAndScalarAlwaysIs) {
    EXPECT_TRUE(KernelAvailable(Kernel::Scalar));
    EXPECT_TRUE(KernelAvailable(FastestKernel()));
    for (Kernel kernel : AllKernels)
        if (!KernelAvailable(kernel)) {
            char byte = 'x';
            EXPECT_THROW(Translate(kernel, ByteSubstitution("\x80", "\x81"), &byte, &byte, 1),
                         std::invalid_argument);
        }
}

} // namespace

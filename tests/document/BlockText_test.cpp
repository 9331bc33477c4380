// The text in blocks and the index of its line starts against a plain string under random
// edits: inserting, erasing and writing over, in one place and far apart, across the borders of
// blocks and chunks, from a byte to more than a block at once.
#include "BlockText.h"
#include "LineIndex.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t Slice = BlockText::SliceBytes;

// Random bytes with a line break now and then, as lines of a few dozen bytes.
std::string Bytes(std::mt19937& random, std::size_t count) {
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = random() % 24 == 0 ? '\n' : static_cast<char>('a' + random() % 26);
    return bytes;
}

GapBuffer<char> Read(const std::string& text) {
    return GapBuffer<char>(std::span<const char>(text.data(), text.size()), 0);
}

std::string Whole(const BlockText& text) {
    std::string out(text.size(), '\0');
    text.CopyOut(0, text.size(), out.data());
    return out;
}

std::string Joined(const BlockText& text) {
    std::string out;
    for (const std::string_view piece : text.Pieces())
        out += piece;
    return out;
}

// The text read from the front a piece at a time, as the view's long loops read it.
std::string Walked(const BlockText& text) {
    std::string out;
    while (out.size() < text.size()) {
        const std::string_view piece = text.PieceFrom(out.size());
        if (piece.empty()) break;
        out += piece;
    }
    return out;
}

void ExpectLinesOf(const LineIndex& index, const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n') starts.push_back(at + 1);
    ASSERT_EQ(index.LineCount(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line)
        ASSERT_EQ(index.LineStart(line), starts[line]) << "line " << line;
    // Each byte lies on the line whose start is the last not beyond it.
    for (std::size_t at = 0; at <= text.size(); at += 1 + at % 97) {
        const std::size_t line = index.LineOf(at);
        ASSERT_LE(index.LineStart(line), at);
        ASSERT_TRUE(line + 1 == starts.size() || starts[line + 1] > at) << "position " << at;
    }
}

} // namespace

TEST(BlockTextTest, RandomEditsKeepTheBytesAndTheirLines) {
    // Sizes from nothing to several blocks, at random places, at the ends, or just around the
    // border of a slice; the text starts as a read buffer taken over, a copy, or nothing.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        std::mt19937 random(seed);
        std::string reference = seed % 3 == 0 ? "" : Bytes(random, (seed % 4) * Slice + seed * 7);
        BlockText text = seed % 3 == 1 ? BlockText(Read(reference)) : BlockText(reference);
        LineIndex lines;
        lines.Reset(reference);
        const auto place = [&]() -> std::size_t {
            const std::size_t size = reference.size();
            switch (random() % 5) {
            case 0:
                return 0;
            case 1:
                return size;
            case 2: { // next to a slice border
                const std::size_t border = (random() % (size / Slice + 1)) * Slice;
                return std::min(size, border + random() % 5 - std::min<std::size_t>(border, 2));
            }
            default:
                return random() % (size + 1);
            }
        };
        const auto count = [&]() -> std::size_t {
            switch (random() % 6) {
            case 0:
                return 0;
            case 1:
                return Slice + random() % (2 * Slice); // more than a block
            default:
                return 1 + random() % 40;
            }
        };
        for (int edit = 0; edit < 300; ++edit) {
            const std::size_t at = place();
            const unsigned op = random() % 3;
            switch (op) {
            case 0: {
                const std::string bytes = Bytes(random, count());
                text.Insert(at, std::span<const char>(bytes.data(), bytes.size()));
                lines.Inserted(at, bytes);
                reference.insert(at, bytes);
                break;
            }
            case 1: {
                const std::size_t removed = std::min(count(), reference.size() - at);
                text.Erase(at, removed);
                lines.Removed(at, removed);
                reference.erase(at, removed);
                break;
            }
            default: { // written over in place, as a conversion writes: the lines stay
                const std::size_t written = std::min<std::size_t>(count(), reference.size() - at);
                for (std::size_t i = 0; i < written; ++i)
                    if (reference[at + i] != '\n') text[at + i] = reference[at + i] = 'Z';
                if (char* direct = text.Contiguous(at, written); direct != nullptr) {
                    ASSERT_EQ(std::string_view(direct, written), reference.substr(at, written));
                }
            }
            }
            ASSERT_EQ(text.size(), reference.size()) << "seed " << seed << " edit " << edit;
            if (edit % 10 == 0 || reference.size() < 3 * Slice) {
                ASSERT_EQ(Whole(text), reference)
                    << "seed " << seed << " edit " << edit << " op " << op << " at " << at;
                ASSERT_EQ(Joined(text), reference);
                ASSERT_EQ(Walked(text), reference);
                ExpectLinesOf(lines, reference);
            }
            // Single bytes and short ranges read where they are.
            if (!reference.empty()) {
                const std::size_t probe = random() % reference.size();
                ASSERT_EQ(text[probe], reference[probe]);
                const std::size_t length = std::min<std::size_t>(100, reference.size() - probe);
                std::string out(length, '\0');
                text.CopyOut(probe, length, out.data());
                ASSERT_EQ(out, reference.substr(probe, length));
                // The piece from there starts with it and runs on as the text does.
                const std::string_view piece = text.PieceFrom(probe);
                ASSERT_FALSE(piece.empty());
                ASSERT_LE(probe + piece.size(), reference.size());
                ASSERT_EQ(piece, std::string_view(reference).substr(probe, piece.size()));
            }
        }
        ASSERT_EQ(std::string(text.Whole()), reference);
        ASSERT_LE(std::as_const(text).Pieces().size(), 1u);
        ExpectLinesOf(lines, reference);
    }
}

TEST(BlockTextTest, ATextTakenOverStaysInItsMemoryUntilItGrows) {
    std::mt19937 random(7);
    const std::string original = Bytes(random, 5 * Slice + 123);
    GapBuffer<char> read = Read(original);
    const char* const memory = read.Whole().data();
    BlockText text(std::move(read));
    EXPECT_TRUE(read.empty());
    // One piece, the memory read into: the load made no copy.
    ASSERT_EQ(std::as_const(text).Pieces().size(), 1u);
    EXPECT_EQ(std::as_const(text).Pieces()[0].data(), memory);
    // Written over in place, it stays there.
    text[3 * Slice] = 'Q';
    ASSERT_EQ(std::as_const(text).Pieces().size(), 1u);
    EXPECT_EQ(memory[3 * Slice], 'Q');
    // Typing moves one block only: the pieces before and after stay where they were.
    text.Insert(2 * Slice + 10, std::span<const char>("x", 1));
    const std::vector<std::string_view> pieces = std::as_const(text).Pieces();
    EXPECT_EQ(pieces.front().data(), memory);
    EXPECT_EQ(pieces.back().data() + pieces.back().size(), memory + original.size());
}

TEST(LineIndexTest, TakesOverStartsAndFollowsEditsFarApart) {
    // Enough lines for many chunks; edits jump between the first and the last ones.
    std::string text;
    for (int line = 0; line < 30000; ++line)
        text += std::string(static_cast<std::size_t>(line % 50), 'a') + "\r\n";
    std::vector<std::size_t> starts{0};
    for (std::size_t at = 0; at < text.size(); ++at)
        if (text[at] == '\n') starts.push_back(at + 1);
    starts.push_back(text.size());
    LineIndex index(GapBuffer<std::size_t>(std::span<const std::size_t>(starts), 0));
    ExpectLinesOf(index, text);
    std::mt19937 random(3);
    for (int edit = 0; edit < 200; ++edit) {
        const std::size_t far = random() % 400;
        const std::size_t at = edit % 2 == 0 ? far : text.size() - far;
        if (edit % 3 == 2) {
            const std::size_t removed = std::min<std::size_t>(random() % 300, text.size() - at);
            index.Removed(at, removed);
            text.erase(at, removed);
        } else {
            // Now and then more lines than a chunk holds at once.
            const std::string bytes =
                edit % 10 == 0 ? std::string(3 * LineIndex::MaxChunkEntries, '\n') : "ab\r\n";
            index.Inserted(at, bytes);
            text.insert(at, bytes);
        }
        if (edit % 20 == 0) ExpectLinesOf(index, text);
    }
    ExpectLinesOf(index, text);
}

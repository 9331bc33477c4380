// Running out of memory in the middle of an edit leaves the document as it was. Every
// allocation an edit makes is failed in turn, memory staying short from there on, as taking the
// edit back must need none; after each failure the text, its line index and the undo history
// must be those before the edit, with no step left open.
//
// Here: replacements of the whole text and the edits within it, a conversion's substitutions
// among them.
#include "DocumentOutOfMemoryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::size_t> LineStarts(const std::string& text) {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    starts.push_back(text.size());
    return starts;
}

GapBuffer<char> Buffer(const std::string& text) {
    return GapBuffer<char>(std::span<const char>(text.data(), text.size()), 0);
}

GapBuffer<std::size_t> Starts(const std::vector<std::size_t>& starts) {
    return GapBuffer<std::size_t>(std::span<const std::size_t>(starts.data(), starts.size()), 0);
}

void MixedLettersConverted(ByteDocument& document) {
    MixedLetters(document);
    document.Translate(DosToWinPairs);
}

} // namespace

TEST(DocumentOutOfMemory, WholeTextReplacementsLeaveTheDocument) {
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.SetText("neu\r\nText"); });
    // The texts are made before, so that the edit's own allocations are failed.
    const std::string many = Many();
    const std::string large = Large() + "mehr";
    FailEachAllocation(SmallEdits, [&](ByteDocument& document) { document.SetText(many); });
    // Large enough for memory in whole pages.
    FailEachAllocation(SmallEdits, [](ByteDocument& document) {
        document.SetText(std::string(std::size_t{1} << 20, 'x') + "\r\n");
    });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) {
        document.SetText(Buffer("neu\r\nText"), Starts({0, 5, 9}));
    });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.SetText(""); });
    // Over a text of many blocks and line chunks, which has to be put back whole.
    FailEachAllocation(LargeTyped, [&](ByteDocument& document) { document.SetText(many); });
    FailEachAllocation(LargeTyped, [&](ByteDocument& document) {
        document.SetText(Buffer(large), Starts(LineStarts(large)));
    });
}

TEST(DocumentOutOfMemory, EditsLeaveTheDocument) {
    const std::string many = Many();
    const std::string large = Large();
    FailEachAllocation(SmallEdits,
                       [](ByteDocument& document) { document.Replace(2, 8, "\r\nmitte\r\n"); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Insert(6, "neu\r\n"); });
    FailEachAllocation(SmallEdits, [&](ByteDocument& document) { document.Insert(6, many); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Remove(4, 8); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Overwrite(0, "ALT?"); });
    // A text of several blocks written over whole, with changes in each: a failure while a
    // later block's changes are recorded leaves those before it unwritten too.
    std::string capitals = many + many + many;
    capitals.insert(100'000, "zwei\r\n");
    for (char& byte : capitals)
        byte = byte == 'z' ? 'Z' : byte == 'w' ? 'W' : byte;
    FailEachAllocation(
        [](ByteDocument& document) {
            document.SetText(Many() + Many() + Many());
            document.Insert(100'000, "zwei\r\n");
        },
        [&](ByteDocument& document) { document.Overwrite(0, capitals); });
    // The seven letters converted, marks kept for some segments: a failure in a later segment
    // takes back those before it; and within an outer step.
    FailEachAllocation(MixedLetters,
                       [](ByteDocument& document) { document.Translate(DosToWinPairs); });
    FailEachAllocation(MixedLettersConverted, [&](ByteDocument& document) {
        document.BeginStep();
        try {
            document.Translate(WinToDosPairs);
        } catch (...) {
            document.EndStep();
            throw;
        }
        document.EndStep();
    });
    // Removals across many blocks and line chunks, which a failure after them puts back.
    FailEachAllocation(LargeTyped,
                       [&](ByteDocument& document) { document.Replace(1'000, 250'000, many); });
    FailEachAllocation(LargeTyped, [](ByteDocument& document) { document.Remove(1'000, 250'000); });
    FailEachAllocation(LargeTyped,
                       [&](ByteDocument& document) { document.Insert(100'000, large); });
    FailEachAllocation(LargeTyped, [](ByteDocument& document) {
        document.Replace(BlockText::SliceBytes, 2 * BlockText::SliceBytes, Small);
    });
    // Inside an outer step, as a conversion's line list edits: the outer step stays open.
    FailEachAllocation(SmallEdits, [&](ByteDocument& document) {
        document.BeginStep();
        try {
            document.Replace(0, 3, many);
        } catch (...) {
            document.EndStep();
            throw;
        }
        document.EndStep();
    });
}

// A conversion substitutes line by line in one step, growing one record of changed bytes. A
// line that fails leaves its bytes and the record as they were: the lines before it stay
// converted, and undo brings back exactly the text before the step.
TEST(DocumentOutOfMemory, SubstitutionGrowingInAStepLeavesTheFailedLine) {
    const std::string before = "abc\r\n" + std::string(40, 'x') + "\r\nEnde";
    const std::string firstDone = "AbC\r\n" + std::string(40, 'x') + "\r\nEnde";
    const std::string second = std::string(20, 'y') + "x" + std::string(19, 'z');
    for (long allowed = 0;; ++allowed) {
        ByteDocument document;
        document.SetText(before);
        document.BeginStep();
        document.Overwrite(0, "AbC");
        bool failed = false;
        FailingAllocations::Left = allowed;
        try {
            document.Overwrite(5, second);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::Left = -1;
        const std::string expected = failed ? firstDone : "AbC\r\n" + second + "\r\nEnde";
        ASSERT_EQ(document.Text(), expected) << "allocation " << allowed;
        // The line may be tried again, and a later line still joins the same step.
        if (failed) document.Overwrite(5, second);
        document.Overwrite(47, "e");
        document.EndStep();
        const std::string after = "AbC\r\n" + second + "\r\nende";
        ASSERT_EQ(document.Text(), after) << "allocation " << allowed;
        document.Undo();
        ASSERT_EQ(document.Text(), before) << "allocation " << allowed;
        document.Redo();
        ASSERT_EQ(document.Text(), after) << "allocation " << allowed;
        document.Undo();
        EXPECT_EQ(document.Text(), before);
        if (!failed) {
            EXPECT_GT(allowed, 0) << "the substitution allocates nothing";
            return;
        }
    }
}

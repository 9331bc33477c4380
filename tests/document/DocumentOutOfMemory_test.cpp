// Running out of memory in the middle of an edit leaves the document as it was. Every
// allocation an edit makes is failed in turn, and after each failure the text, its line index
// and the undo history must be those before the edit, with no step left open.
#include "ByteDocument.h"
#include "FailingAllocations.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace {

const std::string Old = "alt!\r\nZeile zwei\r\nEnde";

// A document with a history to keep: a text, an edit on it, and one undone that can be redone.
void Prepare(ByteDocument& document) {
    document.SetText("alt\r\nZeile zwei\r\nEnde");
    document.Insert(3, "!");
    document.Insert(0, "x\r\n");
    document.Undo();
}

void ExpectAsPrepared(ByteDocument& document, long failed) {
    ASSERT_EQ(document.Text(), Old) << "allocation " << failed;
    ASSERT_FALSE(document.InStep()) << "allocation " << failed;
    ASSERT_EQ(document.LineCount(), 3u) << "allocation " << failed;
    EXPECT_EQ(document.LineStart(1), 6u);
    EXPECT_EQ(document.LineStart(2), 18u);
    // The history is whole: redo, then back through every step.
    ASSERT_TRUE(document.CanRedo()) << "allocation " << failed;
    document.Redo();
    EXPECT_EQ(document.Text(), "x\r\n" + Old);
    EXPECT_EQ(document.LineOf(3), 1u);
    document.Undo();
    document.Undo();
    EXPECT_EQ(document.Text(), "alt\r\nZeile zwei\r\nEnde");
    document.Undo();
    EXPECT_EQ(document.Text(), "");
    EXPECT_FALSE(document.CanUndo());
}

// Fails the first allocation of edit, then the second, and so on until edit needs no more.
void FailEachAllocation(const std::function<void(ByteDocument&)>& edit,
                        const std::string& expected) {
    for (long allowed = 0;; ++allowed) {
        ByteDocument document;
        Prepare(document);
        bool failed = false;
        FailingAllocations::Left = allowed;
        try {
            edit(document);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::Left = -1;
        if (!failed) {
            EXPECT_GT(allowed, 0) << "the edit allocates nothing";
            EXPECT_EQ(document.Text(), expected);
            EXPECT_FALSE(document.InStep());
            return;
        }
        ExpectAsPrepared(document, allowed);
    }
}

GapBuffer<char> Buffer(const std::string& text) {
    return GapBuffer<char>(std::span<const char>(text.data(), text.size()), 0);
}

GapBuffer<std::size_t> Starts(const std::vector<std::size_t>& starts) {
    return GapBuffer<std::size_t>(std::span<const std::size_t>(starts.data(), starts.size()), 0);
}

} // namespace

TEST(DocumentOutOfMemory, WholeTextReplacementsLeaveTheDocument) {
    FailEachAllocation([](ByteDocument& document) { document.SetText("neu\r\nText"); },
                       "neu\r\nText");
    FailEachAllocation(
        [](ByteDocument& document) {
            document.SetText(Buffer("neu\r\nText"), Starts({0, 5, 9}));
        },
        "neu\r\nText");
    FailEachAllocation([](ByteDocument& document) { document.SetText(""); }, "");
}

TEST(DocumentOutOfMemory, EditsLeaveTheDocument) {
    FailEachAllocation([](ByteDocument& document) { document.Replace(2, 8, "\r\nmitte\r\n"); },
                       "al\r\nmitte\r\ne zwei\r\nEnde");
    FailEachAllocation([](ByteDocument& document) { document.Insert(6, "neu\r\n"); },
                       "alt!\r\nneu\r\nZeile zwei\r\nEnde");
    FailEachAllocation([](ByteDocument& document) { document.Remove(4, 8); }, "alt!zwei\r\nEnde");
    FailEachAllocation([](ByteDocument& document) { document.Overwrite(0, "ALT?"); },
                       "ALT?\r\nZeile zwei\r\nEnde");
    // Inside an outer step, as a conversion's line list edits: the outer step stays open.
    FailEachAllocation(
        [](ByteDocument& document) {
            document.BeginStep();
            try {
                document.Replace(0, 3, "neu");
            } catch (...) {
                document.EndStep();
                throw;
            }
            document.EndStep();
        },
        "neu!\r\nZeile zwei\r\nEnde");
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

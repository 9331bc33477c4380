// Running out of memory in the middle of an edit leaves the document as it was. Every
// allocation an edit makes is failed in turn, memory staying short from there on, as taking the
// edit back must need none; after each failure the text, its line index and the undo history
// must be those before the edit, with no step left open.
#include "ByteDocument.h"
#include "FailingAllocations.h"
#include "UmlautPairs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace {

const std::string Small = "alt\r\nZeile zwei\r\nEnde";

// More bytes and more lines than a text keeps room for, so that taking them in grows both the
// bytes and the line index.
std::string Many() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "zeile " + std::to_string(i) + " mit worten\r\n";
    return text;
}

// Several hundred KiB in many blocks and line chunks.
std::string Large() {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "zeile " + std::to_string(i) + " mit worten\r\n";
    return text;
}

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

// A document with a history to keep; each leaves steps to undo and to redo.
using History = void (*)(ByteDocument&);

void SmallEdits(ByteDocument& document) {
    document.SetText(Small);
    document.Insert(3, "!");
    document.Insert(0, "x\r\n");
    document.Undo();
}

// Undoing the last step brings back many lines into a text that has lost their room.
void UndoGrowsAfterPartOfTheTextWent(ByteDocument& document) {
    const std::string many = Many();
    document.SetText(many);
    document.Replace(2, many.size() - 4, "ab");
    document.SetText("leer");
    document.Undo();
}
void UndoGrowsAfterTheWholeTextWent(ByteDocument& document) {
    document.SetText(Many());
    document.SetText(Small);
    document.Insert(0, "x");
    document.Undo();
}

// Redoing the next step does.
void RedoGrowsAfterPartOfTheTextWent(ByteDocument& document) {
    document.SetText(Small);
    document.Replace(2, 3, Many());
    document.Undo();
    document.Undo();
    document.Redo();
}
void RedoGrowsAfterTheWholeTextWent(ByteDocument& document) {
    document.SetText(Small);
    document.SetText(Many());
    document.Undo();
    document.Undo();
    document.Redo();
}

// A large text typed into at a few places, so that its blocks differ in size and room.
void LargeTyped(ByteDocument& document) {
    document.SetText(Large());
    document.Insert(70'000, "neu\r\n");
    document.Insert(200'000, "x");
    document.Remove(300'000, 2);
}

// A step whose removals span many blocks and line chunks, with edits after them that need
// memory: undo and redo take such a removal out before they grow the text elsewhere.
void AcrossBlocksInAStep(ByteDocument& document) {
    LargeTyped(document);
    document.BeginStep();
    document.Remove(1'000, 250'000);
    document.Insert(document.Size() - 5, Many());
    document.Remove(10, 100);
    document.EndStep();
}
void AcrossBlocksInAStepUndone(ByteDocument& document) {
    AcrossBlocksInAStep(document);
    document.Undo();
}

// Removals of whole blocks, at the borders of a text loaded in one piece.
void WholeBlocksInAStep(ByteDocument& document) {
    document.SetText(Large());
    document.BeginStep();
    document.Remove(2 * BlockText::SliceBytes, BlockText::SliceBytes);
    document.Remove(0, BlockText::SliceBytes);
    document.Insert(document.Size(), Many());
    document.EndStep();
}
void WholeBlocksInAStepUndone(ByteDocument& document) {
    WholeBlocksInAStep(document);
    document.Undo();
}

// The whole text twice in one step.
void WholeTextTwiceInAStep(ByteDocument& document) {
    document.SetText(Many());
    document.BeginStep();
    document.Remove(0, document.Size());
    document.Insert(0, Large());
    document.Remove(0, document.Size());
    document.Insert(0, Small);
    document.EndStep();
}
void WholeTextTwiceInAStepUndone(ByteDocument& document) {
    WholeTextTwiceInAStep(document);
    document.Undo();
}

void LargeReplaced(ByteDocument& document) {
    document.SetText(Large());
    document.Replace(500, 300'000, Many());
}
void LargeReplacedUndone(ByteDocument& document) {
    LargeReplaced(document);
    document.Undo();
}

// A step of substitutions, with bytes put in and taken out between them.
void ConvertedInAStep(ByteDocument& document) {
    document.SetText(Many());
    document.BeginStep();
    document.Overwrite(0, "Z");
    document.Replace(5, 1, "\r\nneue Zeile dazu\r\n");
    document.Overwrite(40, "ZEILE");
    document.Remove(100, 30);
    document.EndStep();
    document.SetText(Small);
    document.Undo();
}

// Several segments of a conversion's record, DOS letters in every line and Windows letters in
// a few, typed into, so that the conversion keeps marks for some segments and none for others.
void MixedLetters(ByteDocument& document) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text +=
            "zeile " + std::to_string(i) + (i % 2000 == 7 ? " \xE4" : "") + " mit w\x94rten\r\n";
    document.SetText(text);
    document.Insert(100'000, "zw\x81i\r\n");
}
void MixedLettersConverted(ByteDocument& document) {
    MixedLetters(document);
    document.Translate(DosToWinPairs);
}
// A conversion between edits of one step, the edits needing memory.
void ConvertedBetweenEdits(ByteDocument& document) {
    MixedLetters(document);
    document.BeginStep();
    document.Insert(5, Many());
    document.Translate(DosToWinPairs);
    document.Remove(1'000, 150'000);
    document.EndStep();
}
void ConvertedBetweenEditsUndone(ByteDocument& document) {
    ConvertedBetweenEdits(document);
    document.Undo();
}

// Everything an edit may have changed: the text, its line starts, no step left open, and every
// text the history leads to, walked to the last redo and back to the first undo.
std::vector<std::string> Walk(ByteDocument& document) {
    std::vector<std::string> seen;
    const auto see = [&] {
        std::string state = document.InStep() ? "in step: " : "";
        state += document.Text() + " |";
        for (std::size_t line = 0; line < document.LineCount(); ++line)
            // Appended piece by piece: GCC 12 takes " " + string at -O2 for an overlapping copy.
            state.append(" ").append(std::to_string(document.LineStart(line)));
        seen.push_back(std::move(state));
    };
    see();
    if (document.InStep()) return seen; // undo and redo wait for the step's end
    while (document.CanRedo()) {
        document.Redo();
        see();
    }
    while (document.CanUndo()) {
        document.Undo();
        see();
    }
    return seen;
}

// Fails the first allocation of edit and every one after it, then those from the second on,
// and so on through all the edit makes; each failure must leave the document as history made
// it. An allocation whose failure the edit gets by without leaves it as the edit makes it.
void FailEachAllocation(History history, const std::function<void(ByteDocument&)>& edit) {
    ByteDocument untouched;
    history(untouched);
    const std::vector<std::string> before = Walk(untouched);
    ByteDocument edited;
    history(edited);
    constexpr long Plenty = 1L << 40;
    FailingAllocations::Left = Plenty;
    edit(edited);
    const long made = Plenty - FailingAllocations::Left;
    FailingAllocations::Left = -1;
    const std::vector<std::string> after = Walk(edited);
    EXPECT_GT(made, 0) << "the edit allocates nothing";
    for (long allowed = 0; allowed < made; ++allowed) {
        ByteDocument document;
        history(document);
        bool failed = false;
        FailingAllocations::StaysShort = true;
        FailingAllocations::Left = allowed;
        try {
            edit(document);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::StaysShort = false;
        FailingAllocations::Left = -1;
        ASSERT_EQ(Walk(document), failed ? before : after) << "allocation " << allowed;
    }
}

void Undo(ByteDocument& document) {
    document.Undo();
}
void Redo(ByteDocument& document) {
    document.Redo();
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

// Undo and redo keep their step until it has been replayed whole: a failure midway takes back
// what was replayed, also when it had to grow the text's memory or took the whole text out.
TEST(DocumentOutOfMemory, UndoAndRedoLeaveTheDocumentAndBothHistories) {
    const std::vector<std::pair<History, void (*)(ByteDocument&)>> replays = {
        {UndoGrowsAfterPartOfTheTextWent, Undo},
        {UndoGrowsAfterTheWholeTextWent, Undo},
        {RedoGrowsAfterPartOfTheTextWent, Redo},
        {RedoGrowsAfterTheWholeTextWent, Redo},
        {ConvertedInAStep, Undo},
        {ConvertedInAStep, Redo},
        // Removals across many blocks and line chunks, then edits that need memory.
        {AcrossBlocksInAStep, Undo},
        {AcrossBlocksInAStepUndone, Redo},
        {WholeBlocksInAStep, Undo},
        {WholeBlocksInAStepUndone, Redo},
        {WholeTextTwiceInAStep, Undo},
        {WholeTextTwiceInAStepUndone, Redo},
        {ConvertedBetweenEdits, Undo},
        {ConvertedBetweenEditsUndone, Redo},
        {LargeReplaced, Undo},
        {LargeReplacedUndone, Redo},
    };
    for (const auto& [history, replay] : replays)
        FailEachAllocation(history, replay);
}

// Undo and redo of a conversion of the seven letters rewrite its bytes where they lie and need
// no memory once the histories' lists have room for the step: with none to be had, each still
// goes through, exactly.
TEST(DocumentOutOfMemory, UndoAndRedoOfAConversionNeedNoMemory) {
    ByteDocument document;
    MixedLetters(document);
    const std::string before = document.Text();
    document.Translate(DosToWinPairs);
    const std::string after = document.Text();
    ASSERT_NE(before, after);
    document.Undo(); // the lists of steps grow here
    document.Redo();
    const auto withoutMemory = [](ByteDocument& document, std::size_t (ByteDocument::*replay)()) {
        FailingAllocations::StaysShort = true;
        FailingAllocations::Left = 0;
        bool failed = false;
        try {
            (document.*replay)();
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        FailingAllocations::StaysShort = false;
        FailingAllocations::Left = -1;
        return !failed;
    };
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(withoutMemory(document, &ByteDocument::Undo)) << "round " << round;
        ASSERT_EQ(document.Text(), before) << "round " << round;
        ASSERT_TRUE(withoutMemory(document, &ByteDocument::Redo)) << "round " << round;
        ASSERT_EQ(document.Text(), after) << "round " << round;
    }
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

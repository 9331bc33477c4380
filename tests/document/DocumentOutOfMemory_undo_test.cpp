// Running out of memory in the middle of an edit leaves the document as it was. Every
// allocation an edit makes is failed in turn, memory staying short from there on, as taking the
// edit back must need none; after each failure the text, its line index and the undo history
// must be those before the edit, with no step left open.
//
// Here: undo and redo, which replay a step and must take it back whole where memory runs out.
#include "DocumentOutOfMemoryFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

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

void Undo(ByteDocument& document) {
    document.Undo();
}

void Redo(ByteDocument& document) {
    document.Redo();
}

} // namespace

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

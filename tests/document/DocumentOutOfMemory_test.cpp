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

// Everything an edit may have changed: the text, its line starts, no step left open, and every
// text the history leads to, walked to the last redo and back to the first undo.
std::vector<std::string> Walk(ByteDocument& document) {
    std::vector<std::string> seen;
    const auto see = [&] {
        std::string state = document.InStep() ? "in step: " : "";
        state += document.Text() + " |";
        for (std::size_t line = 0; line < document.LineCount(); ++line)
            state += " " + std::to_string(document.LineStart(line));
        seen.push_back(std::move(state));
    };
    see();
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

// Fails the first allocation of edit, then the second, and so on until edit needs no more; each
// failure must leave the document as history made it.
void FailEachAllocation(History history, const std::function<void(ByteDocument&)>& edit) {
    ByteDocument untouched;
    history(untouched);
    const std::vector<std::string> before = Walk(untouched);
    ByteDocument edited;
    history(edited);
    edit(edited);
    const std::vector<std::string> after = Walk(edited);
    for (long allowed = 0;; ++allowed) {
        ByteDocument document;
        history(document);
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
            EXPECT_EQ(Walk(document), after);
            return;
        }
        ASSERT_EQ(Walk(document), before) << "allocation " << allowed;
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
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.SetText(Many()); });
    // Large enough for memory in whole pages.
    FailEachAllocation(SmallEdits, [](ByteDocument& document) {
        document.SetText(std::string(std::size_t{1} << 20, 'x') + "\r\n");
    });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) {
        document.SetText(Buffer("neu\r\nText"), Starts({0, 5, 9}));
    });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.SetText(""); });
}

TEST(DocumentOutOfMemory, EditsLeaveTheDocument) {
    FailEachAllocation(SmallEdits,
                       [](ByteDocument& document) { document.Replace(2, 8, "\r\nmitte\r\n"); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Insert(6, "neu\r\n"); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Insert(6, Many()); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Remove(4, 8); });
    FailEachAllocation(SmallEdits, [](ByteDocument& document) { document.Overwrite(0, "ALT?"); });
    // A text of several blocks, with changes in each: a failure in a later block takes back
    // those before it.
    FailEachAllocation(
        [](ByteDocument& document) {
            document.SetText(Many() + Many() + Many());
            document.Insert(100'000, "zwei\r\n");
        },
        [](ByteDocument& document) {
            document.Translate([](const char* in, char* out, std::size_t size) {
                for (std::size_t i = 0; i < size; ++i)
                    out[i] = in[i] == 'z' ? 'Z' : in[i] == 'w' ? 'W' : in[i];
            });
        });
    // Inside an outer step, as a conversion's line list edits: the outer step stays open.
    FailEachAllocation(SmallEdits, [](ByteDocument& document) {
        document.BeginStep();
        try {
            document.Replace(0, 3, Many());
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
    };
    for (const auto& [history, replay] : replays)
        FailEachAllocation(history, replay);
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

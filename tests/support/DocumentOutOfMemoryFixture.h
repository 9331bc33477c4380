#pragma once

// What the tests of a document running out of memory share: texts of every size, the histories
// edits start from, and the run that fails each allocation of an edit in turn. Include it in
// exactly one source file of a test program (it brings in FailingAllocations.h).

#include "ByteDocument.h"
#include "FailingAllocations.h"
#include "UmlautPairs.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <utility>
#include <vector>

inline const std::string Small = "alt\r\nZeile zwei\r\nEnde";

// More bytes and more lines than a text keeps room for, so that taking them in grows both the
// bytes and the line index.
inline std::string Many() {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "zeile " + std::to_string(i) + " mit worten\r\n";
    return text;
}

// Several hundred KiB in many blocks and line chunks.
inline std::string Large() {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "zeile " + std::to_string(i) + " mit worten\r\n";
    return text;
}

// A document with a history to keep; each leaves steps to undo and to redo.
using History = void (*)(ByteDocument&);

inline void SmallEdits(ByteDocument& document) {
    document.SetText(Small);
    document.Insert(3, "!");
    document.Insert(0, "x\r\n");
    document.Undo();
}

// A large text typed into at a few places, so that its blocks differ in size and room.
inline void LargeTyped(ByteDocument& document) {
    document.SetText(Large());
    document.Insert(70'000, "neu\r\n");
    document.Insert(200'000, "x");
    document.Remove(300'000, 2);
}

// Several segments of a conversion's record, DOS letters in every line and Windows letters in
// a few, typed into, so that the conversion keeps marks for some segments and none for others.
inline void MixedLetters(ByteDocument& document) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text +=
            "zeile " + std::to_string(i) + (i % 2000 == 7 ? " \xE4" : "") + " mit w\x94rten\r\n";
    document.SetText(text);
    document.Insert(100'000, "zw\x81i\r\n");
}

// Everything an edit may have changed: the text, its line starts, no step left open, and every
// text the history leads to, walked to the last redo and back to the first undo.
inline std::vector<std::string> Walk(ByteDocument& document) {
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
inline void FailEachAllocation(History history, const std::function<void(ByteDocument&)>& edit) {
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

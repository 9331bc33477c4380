#pragma once

#include "BlockText.h"
#include "DocumentObservers.h"
#include "GapBuffer.h"
#include "LineIndex.h"
#include "UndoHistory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text as bytes, with the start of every line and an undo history of byte-range edits.
//
// The bytes live in blocks that each have a gap (BlockText) rather than in a piece table. Both
// make typing anywhere cheap, and both load a text by taking it whole. What decides is the
// conversion: it rewrites bytes scattered over the whole text, millions of them. Blocks take
// them in place; a piece table would split into a piece per changed byte and then pay a search
// for every byte read. Reading a line for the screen is a plain copy here, too.
class ByteDocument {
public:
    // How an edit joins the history. A typed edit joins the previous one when both are typed and
    // the new one continues it on the same line (characters one after another, Backspace or
    // Delete one after another); anything else starts a step of its own.
    enum class Entry { Command, Typed };

    using Change = DocumentChange;
    using Subscription = DocumentObservers::Subscription;

    ByteDocument() = default;
    ByteDocument(const ByteDocument&) = delete;
    ByteDocument& operator=(const ByteDocument&) = delete;

    std::size_t Size() const { return bytes_.size(); }
    char At(std::size_t position) const { return bytes_[position]; }
    std::string Bytes(std::size_t position, std::size_t count) const;
    // The bytes from position (< Size()) on to the end of the piece of memory holding them, at
    // least one; valid until the next edit. Reading a long stretch so costs a look-up per piece
    // (64 KiB or more), where At() costs one per byte.
    std::string_view PieceFrom(std::size_t position) const { return bytes_.PieceFrom(position); }
    std::string Text() const { return Bytes(0, Size()); }
    // The whole text in place, in order, valid until the next edit: one piece for a text loaded
    // and edited only in place (a conversion), more after typing.
    std::vector<std::string_view> Pieces() const { return bytes_.Pieces(); }
    // The whole text as one piece, valid until the next edit: a text in several pieces is copied
    // into one first.
    std::string_view View() { return bytes_.Whole(); }

    // Lines end after their LF; there is always a last line, empty after a final break.
    std::size_t LineCount() const { return lines_.LineCount(); }
    std::size_t LineStart(std::size_t line) const { return lines_.LineStart(line); }
    // Where the line's text ends: before its CR LF or LF, or at the end of the text.
    std::size_t LineEnd(std::size_t line) const;
    std::size_t LineOf(std::size_t position) const { return lines_.LineOf(position); }

    void Insert(std::size_t position, std::string_view bytes, Entry entry = Entry::Command);
    void Remove(std::size_t position, std::size_t count, Entry entry = Entry::Command);
    // Removal and insertion in one step, as a paste over a selection is.
    void Replace(std::size_t position, std::size_t count, std::string_view bytes);
    // Writes bytes over as many from position on. The history keeps only the bytes that differ,
    // with their positions: a conversion costs what it changed, not a copy of the text.
    void Overwrite(std::size_t position, std::string_view bytes);
    // Rewrites every byte through a rewrite between two disjoint sets of bytes paired one to one,
    // a conversion between code pages, in one undo step and one change for the range it
    // changed. The step keeps only which bytes changed (see PairRecord): nothing for a text
    // without a byte of the second set before, and at most an eighth of a byte per byte of the
    // text. Undo and redo need no memory; out of memory midway, the text and its history stay
    // as they were.
    void Translate(const PairRewriting& rewriting);
    // What the undo and redo steps hold, in bytes: removed text and changed bytes' records.
    std::size_t HistoryBytes() const;
    // Replaces the whole text in one step.
    void SetText(std::string_view text);
    // The same for a text given away with the start of each of its lines (each line's first
    // byte, then the text's length): both are taken over without a copy.
    void SetText(GapBuffer<char>&& bytes, GapBuffer<std::size_t>&& lineStarts);

    // Edits between BeginStep and EndStep (which may nest) are one undo step. A step that
    // changed nothing leaves no trace.
    void BeginStep();
    void EndStep();
    // Within a step: what was edited so far becomes a step of its own, and the edits that follow
    // start the next one.
    void SplitStep();
    // The next typed edit starts a step of its own: the caret moved away, say.
    void EndTyping() { history_.EndTyping(); }

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    // Each returns where the caret belongs afterwards: after what came back or at what went.
    std::size_t Undo();
    std::size_t Redo();
    void ClearHistory();

    bool InStep() const { return history_.InStep(); }

    // Every client that shows the text follows it from here on, until the subscription ends.
    [[nodiscard]] Subscription Subscribe(DocumentObserver& observer) {
        return observers_.Subscribe(observer);
    }

private:
    using Action = UndoAction;
    // The all-or-nothing machinery (ByteDocumentRollback.h); the edits are in ByteDocument.cpp,
    // the conversion and its replay in ByteDocumentPairs.cpp.
    class HistoryText;
    class RollbackScope;

    // Bytes taken out with the memory they lay in, so that putting them back needs none.
    struct Kept {
        BlockText bytes;
        LineIndex::Cut lines;
        std::size_t count = 0;
    };

    // Adds an edit just made to the history. When that fails (out of memory) action is left as
    // it was, so that the caller can take the edit back with it.
    void Record(Action& action, Entry entry);
    // Runs edit as one step. Should it fail, what it did so far is taken back and the step
    // closed: running out of memory midway leaves the text and its history as they were.
    template <typename Edit> void AllOrNothing(Edit&& edit);
    void Substitute(const ChangedBytes& record, bool forward);
    void SwapPairs(const PairRecord& record, bool forward);
    // Bytes in and out of the text with its index. Going in either happens whole or fails, out
    // of memory, and needs no memory into room that bytes going out left; going out cannot fail.
    void SpliceIn(std::size_t position, std::string_view bytes);
    void SpliceOut(std::size_t position, std::size_t count);
    void RawInsert(std::size_t position, std::string_view bytes);
    // Out, keeping the memory, or fails with nothing changed; back in without memory, given the
    // room ReserveTakingBack made.
    Kept Cut(std::size_t position, std::size_t count);
    void PutBack(std::size_t position, Kept&& kept);
    // Before each edit of an edit or replay that a failure may have to take back: room in the
    // lists of blocks and of line chunks for every removal to go back without memory.
    void ReserveTakingBack();
    void Notify(std::size_t position, std::size_t removed, std::size_t inserted);

    BlockText bytes_;
    LineIndex lines_;
    UndoHistory history_;
    DocumentObservers observers_;
    // The removals of the running edit or replay, the last one last, until it is through.
    std::vector<Kept> kept_;
    int rollbackDepth_ = 0;
    // The blocks and chunks a take-back may need room for so far.
    std::size_t roomBlocks_ = 0;
    std::size_t roomChunks_ = 0;
};

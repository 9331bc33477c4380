#pragma once

#include "ByteDocument.h"

#include <utility>

// How the document keeps an edit all or nothing: the history replays through HistoryText, and
// what an edit removed so far waits in the document until the RollbackScope around the
// outermost edit or replay is through. For the document's own files only.

// An edit or replay whose failure is taken back: the removals it keeps go when the outermost
// one is through.
class ByteDocument::RollbackScope {
public:
    explicit RollbackScope(ByteDocument& document) : document_(document) {
        if (document_.rollbackDepth_++ > 0) return;
        document_.roomBlocks_ = 0;
        document_.roomChunks_ = 0;
    }
    ~RollbackScope() {
        if (--document_.rollbackDepth_ == 0) document_.kept_.clear();
    }
    RollbackScope(const RollbackScope&) = delete;
    RollbackScope& operator=(const RollbackScope&) = delete;

private:
    ByteDocument& document_;
};

// The document as undo and redo replay it and as a failed edit is taken back through.
class ByteDocument::HistoryText final : public UndoHistory::Text {
public:
    explicit HistoryText(ByteDocument& document) : document_(document) {}

    std::size_t Size() const override { return document_.Size(); }
    std::string Copy(std::size_t position, std::size_t count) const override {
        return document_.Bytes(position, count);
    }
    void PutIn(std::size_t position, std::string_view bytes) override {
        document_.ReserveTakingBack();
        document_.SpliceIn(position, bytes);
    }
    void TakeOut(std::size_t position, std::size_t count) override {
        document_.SpliceOut(position, count);
    }
    void Cut(std::size_t position, std::size_t count) override {
        document_.ReserveTakingBack();
        Kept kept = document_.Cut(position, count);
        document_.kept_.push_back(std::move(kept)); // into the room reserved
    }
    void PutBack(std::size_t position) override {
        Kept kept = std::move(document_.kept_.back());
        document_.kept_.pop_back();
        document_.PutBack(position, std::move(kept));
    }
    void Substitute(const ChangedBytes& record, bool forward) override {
        document_.Substitute(record, forward);
    }
    void SwapPairs(const PairRecord& record, bool forward) override {
        document_.SwapPairs(record, forward);
    }

private:
    ByteDocument& document_;
};

// Should an edit fail midway, what it did so far is taken back and the step closed: running out
// of memory leaves the text and its history as they were.
template <typename Edit> void ByteDocument::AllOrNothing(Edit&& edit) {
    const RollbackScope scope(*this);
    HistoryText text(*this);
    try {
        history_.AllOrNothing(text, edit);
    } catch (...) {
        if (!InStep()) observers_.StepEnded();
        throw;
    }
    if (!InStep()) observers_.StepEnded();
}

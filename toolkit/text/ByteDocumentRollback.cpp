#include "ByteDocumentRollback.h"

#include <algorithm>
#include <utility>

namespace {

// Each edit a failure takes back may leave a few more blocks and chunks than it found (one split
// where bytes went in, the pieces around a removal put back), so the room grows by this much
// with every edit of a step.
constexpr std::size_t RoomPerEdit = 8;

} // namespace

ByteDocument::Kept ByteDocument::Cut(std::size_t position, std::size_t count) {
    observers_.AboutToRemove(position, count);
    Kept kept;
    kept.count = count;
    kept.lines = lines_.TakeOut(position, count);
    try {
        kept.bytes = bytes_.Cut(position, count);
    } catch (...) {
        lines_.PutBack(position, count, std::move(kept.lines));
        throw;
    }
    Notify(position, count, 0);
    return kept;
}

void ByteDocument::PutBack(std::size_t position, Kept&& kept) {
    bytes_.PutBack(position, std::move(kept.bytes));
    lines_.PutBack(position, kept.count, std::move(kept.lines));
    Notify(position, 0, kept.count);
}

void ByteDocument::ReserveTakingBack() {
    roomBlocks_ = std::max(roomBlocks_, bytes_.BlockCount()) + RoomPerEdit;
    roomChunks_ = std::max(roomChunks_, lines_.ChunkCount()) + RoomPerEdit;
    bytes_.Reserve(roomBlocks_);
    lines_.Reserve(roomChunks_);
    kept_.reserve(kept_.size() + 1);
}

std::size_t ByteDocument::Undo() {
    const RollbackScope scope(*this);
    HistoryText text(*this);
    return history_.Undo(text);
}

std::size_t ByteDocument::Redo() {
    const RollbackScope scope(*this);
    HistoryText text(*this);
    return history_.Redo(text);
}

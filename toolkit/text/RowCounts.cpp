#include "RowCounts.h"

#include "TextMemory.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Lines a chunk holds when it is made; it is split once it holds twice as many.
constexpr std::size_t ChunkLines = 1024;

} // namespace

RowCounts::RowCounts(LineBytes lineBytes) : lineBytes_(std::move(lineBytes)) {}

void RowCounts::ReleaseMemory::operator()(std::uint32_t* memory) const {
    detail::TextMemorySeams().releaseZeroed(memory, bytes);
}

void RowCounts::Reset(std::size_t lines) {
    // Built aside and then swapped in: out of memory, the counts stay as they were. The counts
    // come zeroed, in fresh pages for a large text: setting up millions of lines costs no sweep
    // over them, and the pages are filled as the count reaches them.
    ZeroedRows zeroed;
    if (lines > 0) {
        const std::size_t bytes = lines * sizeof(std::uint32_t);
        zeroed =
            ZeroedRows(static_cast<std::uint32_t*>(detail::TextMemorySeams().allocateZeroed(bytes)),
                       ReleaseMemory{bytes});
        if (!zeroed) throw std::bad_alloc();
    }
    std::vector<Block> chunks;
    chunks.reserve((lines + ChunkLines - 1) / ChunkLines);
    for (std::size_t first = 0; first < lines; first += ChunkLines) {
        Block block;
        block.rows = zeroed.get() + first;
        block.size = std::min(ChunkLines, lines - first);
        chunks.push_back(std::move(block));
    }
    // The old chunks go before the memory they lie in.
    zeroed_.swap(zeroed);
    chunks_.swap(chunks);
    lines_ = lines;
    hintChunk_ = hintFirst_ = walkChunk_ = walkFirst_ = 0;
}

void RowCounts::Forget(std::size_t lines) {
    std::vector<Block>().swap(chunks_);
    zeroed_.reset();
    lines_ = lines;
    hintChunk_ = hintFirst_ = walkChunk_ = walkFirst_ = 0;
}

std::size_t RowCounts::Locate(std::size_t line, std::size_t& first) const {
    std::size_t index = hintChunk_;
    std::size_t start = hintFirst_;
    if (index >= chunks_.size() || line < start / 2) {
        index = 0;
        start = 0;
    }
    while (line < start) {
        --index;
        start -= chunks_[index].size;
    }
    while (index + 1 < chunks_.size() && line >= start + chunks_[index].size) {
        start += chunks_[index].size;
        ++index;
    }
    hintChunk_ = index;
    hintFirst_ = start;
    first = start;
    return index;
}

std::uint32_t RowCounts::Rows(std::size_t line) const {
    if (chunks_.empty()) return 0;
    std::size_t first = 0;
    const std::size_t index = Locate(line, first);
    return chunks_[index].rows[line - first];
}

void RowCounts::Set(std::size_t line, std::uint32_t rows) {
    if (chunks_.empty()) return;
    std::size_t first = 0;
    Block& block = chunks_[Locate(line, first)];
    std::uint32_t& known = block.rows[line - first];
    if (known == rows) return;
    if (!block.stale) {
        // Kept up to date here: counting a line must not cost a sweep over its chunk.
        if (known == 0) {
            // 0 means not counted, so only a change from or to 0 touches lines and bytes; 3 to 5
            // changes rows alone.
            ++block.known.lines;
            block.known.bytes += lineBytes_(line, line + 1);
        } else if (rows == 0) {
            --block.known.lines;
            // Takes off what was added only while the line's bytes are the same, so a counted line
            // has to be cleared when its text changes.
            block.known.bytes -= lineBytes_(line, line + 1);
        }
        // Added before known comes off, so the unsigned sum cannot dip below zero.
        block.known.rows += rows;
        block.known.rows -= known;
    }
    known = rows;
}

void RowCounts::Clear(std::size_t first, std::size_t last) {
    if (chunks_.empty()) return;
    last = std::min(last, lines_ - 1);
    if (first > last) return;
    std::size_t start = 0;
    for (std::size_t index = Locate(first, start); index < chunks_.size() && start <= last;
         start += chunks_[index++].size) {
        Block& block = chunks_[index];
        const std::size_t from = std::max(first, start) - start;
        const std::size_t to = std::min(last + 1 - start, block.size);
        std::fill(block.rows + from, block.rows + to, 0);
        // A chunk cleared whole counts nothing: no sweep over it is needed to know that, and a
        // conversion clears every chunk of the text.
        if (from == 0 && to == block.size) {
            block.known = Sums{};
            block.stale = false;
        } else {
            block.stale = true;
        }
    }
}

void RowCounts::Replace(std::size_t first, std::size_t removed, std::size_t added) {
    removed = std::min(removed, lines_ - std::min(first, lines_));
    if (Forgotten()) {
        lines_ = lines_ - removed + added;
        return;
    }
    // The new lines go in before the old ones go out, since only that can run out of memory:
    // then nothing has changed.
    if (added > 0) {
        const bool none = chunks_.empty();
        if (none) chunks_.emplace_back();
        std::size_t start = 0;
        const std::size_t index = Locate(first, start);
        Block& block = chunks_[index];
        try {
            Own(block);
            block.own.insert(block.own.begin() + static_cast<std::ptrdiff_t>(first - start), added,
                             0);
            block.rows = block.own.data();
            block.size = block.own.size();
        } catch (...) {
            if (none) chunks_.clear();
            throw;
        }
        block.stale = true;
        lines_ += added;
        SplitIfLarge(index);
    }
    std::size_t start = 0;
    std::size_t index = removed > 0 ? Locate(first + added, start) : 0;
    for (std::size_t left = removed; left > 0;) {
        Block& block = chunks_[index];
        const std::size_t from = first + added - start;
        const std::size_t take = std::min(left, block.size - from);
        // In place, wherever the counts lie: taking lines out must not need memory.
        std::copy(block.rows + from + take, block.rows + block.size, block.rows + from);
        block.size -= take;
        if (!block.own.empty()) block.own.resize(block.size);
        block.stale = true;
        left -= take;
        start += block.size;
        ++index;
    }
    // Emptied chunks go in one sweep: a million lines removed must not move the chunks a
    // thousand times.
    chunks_.erase(std::remove_if(chunks_.begin(), chunks_.end(),
                                 [](const Block& block) { return block.size == 0; }),
                  chunks_.end());
    lines_ -= removed;
    // The chunks before the edit stand; the remembered places behind it have moved.
    hintChunk_ = walkChunk_ = 0;
    hintFirst_ = walkFirst_ = 0;
}

// The chunk's counts move into memory of its own, unless they lie there already.
void RowCounts::Own(Block& block) {
    if (!block.own.empty() || block.size == 0) return;
    std::vector<std::uint32_t> own(block.rows, block.rows + block.size);
    block.own.swap(own);
    block.rows = block.own.data();
}

void RowCounts::SplitIfLarge(std::size_t index) {
    if (chunks_[index].size <= 2 * ChunkLines) return;
    // Splitting only speeds up what follows: out of memory, the chunk stays whole.
    try {
        const Block& all = chunks_[index];
        std::vector<Block> pieces;
        for (std::size_t from = 0; from < all.size; from += ChunkLines) {
            Block piece;
            piece.own.assign(all.rows + from, all.rows + std::min(from + ChunkLines, all.size));
            piece.rows = piece.own.data();
            piece.size = piece.own.size();
            piece.stale = true;
            pieces.push_back(std::move(piece));
        }
        chunks_.reserve(chunks_.size() + pieces.size() - 1);
        chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(index));
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(index),
                       std::make_move_iterator(pieces.begin()),
                       std::make_move_iterator(pieces.end()));
    } catch (const std::bad_alloc&) {
    }
}

void RowCounts::Refresh(const Block& block, std::size_t first) const {
    if (!block.stale) return;
    Sums sums;
    // Without a branch, so that refreshing many chunks after a conversion runs at memory speed.
    for (std::size_t i = 0; i < block.size; ++i) {
        sums.lines += block.rows[i] != 0 ? 1 : 0;
        sums.rows += block.rows[i];
    }
    if (sums.lines == block.size) {
        sums.bytes = lineBytes_(first, first + block.size);
    } else {
        for (std::size_t i = 0; i < block.size; ++i)
            if (block.rows[i] != 0) sums.bytes += lineBytes_(first + i, first + i + 1);
    }
    block.known = sums;
    block.stale = false;
}

RowCounts::Chunk RowCounts::ChunkAt(std::size_t index) const {
    if (walkChunk_ > index || walkChunk_ >= chunks_.size()) walkChunk_ = walkFirst_ = 0;
    for (; walkChunk_ < index; ++walkChunk_)
        walkFirst_ += chunks_[walkChunk_].size;
    const Block& block = chunks_[index];
    Refresh(block, walkFirst_);
    return Chunk{walkFirst_, block.size, block.known};
}

RowCounts::Sums RowCounts::Known() const {
    Sums total;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        const Sums known = ChunkAt(i).known;
        total.rows += known.rows;
        total.bytes += known.bytes;
        total.lines += known.lines;
    }
    return total;
}

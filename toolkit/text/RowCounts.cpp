#include "RowCounts.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Lines a chunk holds when it is made; it is split once it holds twice as many.
constexpr std::size_t ChunkLines = 1024;

} // namespace

RowCounts::RowCounts(LineBytes lineBytes) : lineBytes_(std::move(lineBytes)) {}

void RowCounts::Reset(std::size_t lines) {
    // Built aside and then swapped in: out of memory, the counts stay as they were.
    std::vector<Block> chunks;
    chunks.reserve((lines + ChunkLines - 1) / ChunkLines);
    for (std::size_t first = 0; first < lines; first += ChunkLines) {
        Block block;
        block.rows.assign(std::min(ChunkLines, lines - first), 0);
        chunks.push_back(std::move(block));
    }
    chunks_.swap(chunks);
    lines_ = lines;
    hintChunk_ = hintFirst_ = walkChunk_ = walkFirst_ = 0;
}

void RowCounts::Forget(std::size_t lines) {
    std::vector<Block>().swap(chunks_);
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
        start -= chunks_[index].rows.size();
    }
    while (index + 1 < chunks_.size() && line >= start + chunks_[index].rows.size()) {
        start += chunks_[index].rows.size();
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
            ++block.known.lines;
            block.known.bytes += lineBytes_(line, line + 1);
        } else if (rows == 0) {
            --block.known.lines;
            block.known.bytes -= lineBytes_(line, line + 1);
        }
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
         start += chunks_[index++].rows.size()) {
        Block& block = chunks_[index];
        const std::size_t from = std::max(first, start) - start;
        const std::size_t to = std::min(last + 1 - start, block.rows.size());
        std::fill(block.rows.begin() + static_cast<std::ptrdiff_t>(from),
                  block.rows.begin() + static_cast<std::ptrdiff_t>(to), 0);
        // A chunk cleared whole counts nothing: no sweep over it is needed to know that, and a
        // conversion clears every chunk of the text.
        if (from == 0 && to == block.rows.size()) {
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
            block.rows.insert(block.rows.begin() + static_cast<std::ptrdiff_t>(first - start),
                              added, 0);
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
        const std::size_t take = std::min(left, block.rows.size() - from);
        block.rows.erase(block.rows.begin() + static_cast<std::ptrdiff_t>(from),
                         block.rows.begin() + static_cast<std::ptrdiff_t>(from + take));
        block.stale = true;
        left -= take;
        start += block.rows.size();
        ++index;
    }
    // Emptied chunks go in one sweep: a million lines removed must not move the chunks a
    // thousand times.
    chunks_.erase(std::remove_if(chunks_.begin(), chunks_.end(),
                                 [](const Block& block) { return block.rows.empty(); }),
                  chunks_.end());
    lines_ -= removed;
    // The chunks before the edit stand; the remembered places behind it have moved.
    hintChunk_ = walkChunk_ = 0;
    hintFirst_ = walkFirst_ = 0;
}

void RowCounts::SplitIfLarge(std::size_t index) {
    if (chunks_[index].rows.size() <= 2 * ChunkLines) return;
    // Splitting only speeds up what follows: out of memory, the chunk stays whole.
    try {
        const std::vector<std::uint32_t>& all = chunks_[index].rows;
        std::vector<Block> pieces;
        for (std::size_t from = 0; from < all.size(); from += ChunkLines) {
            Block piece;
            piece.rows.assign(
                all.begin() + static_cast<std::ptrdiff_t>(from),
                all.begin() + static_cast<std::ptrdiff_t>(std::min(from + ChunkLines, all.size())));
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
    for (const std::uint32_t rows : block.rows) {
        sums.lines += rows != 0 ? 1 : 0;
        sums.rows += rows;
    }
    if (sums.lines == block.rows.size()) {
        sums.bytes = lineBytes_(first, first + block.rows.size());
    } else {
        for (std::size_t i = 0; i < block.rows.size(); ++i)
            if (block.rows[i] != 0) sums.bytes += lineBytes_(first + i, first + i + 1);
    }
    block.known = sums;
    block.stale = false;
}

RowCounts::Chunk RowCounts::ChunkAt(std::size_t index) const {
    if (walkChunk_ > index || walkChunk_ >= chunks_.size()) walkChunk_ = walkFirst_ = 0;
    for (; walkChunk_ < index; ++walkChunk_)
        walkFirst_ += chunks_[walkChunk_].rows.size();
    const Block& block = chunks_[index];
    Refresh(block, walkFirst_);
    return Chunk{walkFirst_, block.rows.size(), block.known};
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

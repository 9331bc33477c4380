/*
 * Keeps a text as a sequence of blocks, each a gap buffer over a stretch of shared memory, so that
 * a small edit moves the bytes of a block or two instead of the whole text. blocks_ and starts_
 * run in parallel: starts_[i] is the text position of block i, ascending, and no block is left
 * empty, which the search in BlockOf relies on. Small insertions go into a block's gap, large ones
 * become blocks of their own, and removals widen gaps or drop whole blocks. Methods that change
 * the blocks call Forget first, as Find keeps a pointer into them.
 */
#include "BlockText.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace {

// The array deleter has to be named: shared_ptr<char> would otherwise use plain delete on memory
// from new[]. The bytes are uninitialised, so callers fill what they count as text.
std::shared_ptr<char> NewMemory(std::size_t bytes) {
    return std::shared_ptr<char>(new char[bytes], std::default_delete<char[]>());
}

} // namespace

BlockText::BlockText(BlockText&& other) noexcept {
    *this = std::move(other);
}

// The exchanges leave the source an empty text with size 0; a plain move would leave its old size_
// behind. Moving a text onto itself keeps its content, since each old value is taken out before it
// is assigned.
BlockText& BlockText::operator=(BlockText&& other) noexcept {
    Forget();
    other.Forget();
    blocks_ = std::exchange(other.blocks_, {});
    starts_ = std::exchange(other.starts_, {});
    size_ = std::exchange(other.size_, 0);
    hint_ = std::exchange(other.hint_, 0);
    return *this;
}

// The blocks point into the memory the buffer releases, so no bytes are copied here.
BlockText::BlockText(GapBuffer<char>&& text) {
    std::size_t count = 0;
    GapBuffer<char>::Memory memory = text.Release(count);
    if (count == 0) return;
    std::vector<Block> blocks;
    Slice(std::shared_ptr<char>(std::move(memory)), count, blocks);
    InsertBlocks(0, std::move(blocks));
}

BlockText::BlockText(std::string_view text) {
    Insert(0, std::span<const char>(text.data(), text.size()));
}

// Moves the gap to a text offset within the block, at most Size(), keeping its width. With the gap
// at 6..10 and offset 4, the bytes at 4..5 move to 8..9 and the gap becomes 4..8. memmove is
// needed because the two ranges overlap when the gap is narrower than the distance.
void BlockText::Block::MoveGapTo(std::size_t offset) {
    if (offset < gapStart) {
        const std::size_t count = gapStart - offset;
        std::memmove(data + gapEnd - count, data + offset, count);
        gapStart -= static_cast<std::uint32_t>(count);
        gapEnd -= static_cast<std::uint32_t>(count);
    } else if (offset > gapStart) {
        const std::size_t count = offset - gapStart;
        std::memmove(data + gapStart, data + gapEnd, count);
        gapStart += static_cast<std::uint32_t>(count);
        gapEnd += static_cast<std::uint32_t>(count);
    }
}

// Each block holds a share of the one allocation, which lives until its last slice is gone. Two
// and a half slices of bytes give three blocks, the last half full size.
void BlockText::Slice(std::shared_ptr<char> memory, std::size_t count, std::vector<Block>& blocks) {
    blocks.reserve(blocks.size() + (count + SliceBytes - 1) / SliceBytes);
    for (std::size_t offset = 0; offset < count; offset += SliceBytes) {
        const auto length = static_cast<std::uint32_t>(std::min(SliceBytes, count - offset));
        // Capacity, gap start and gap end are all the length: the block is full, with an empty gap
        // at its end.
        blocks.push_back(Block{memory.get() + offset, length, length, length, memory});
    }
}

// Needs at least one block and a position inside the text. The hint is checked before use, so
// edits may leave it stale.
std::size_t BlockText::BlockOf(std::size_t at) const {
    if (hint_ < blocks_.size() && at >= starts_[hint_] &&
        at - starts_[hint_] < blocks_[hint_].Size())
        return hint_;
    // The last start not above the position marks the block: with starts 0, 10, 25 and position
    // 12, upper_bound gives index 2, less one is block 1.
    hint_ = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                     starts_.begin()) -
            1;
    return hint_;
}

// Remembers the unbroken run around the position as well as returning the byte. For a block
// starting at 100 with its gap at 4..10, position 106 sets pieceStart_ to 104 and returns data +
// 12.
char* BlockText::Find(std::size_t at) const {
    const std::size_t block = BlockOf(at);
    const Block& b = blocks_[block];
    if (at - starts_[block] < b.gapStart) {
        piece_ = b.data;
        pieceStart_ = starts_[block];
        pieceSize_ = b.gapStart;
    } else {
        piece_ = b.data + b.gapEnd;
        pieceStart_ = starts_[block] + b.gapStart;
        pieceSize_ = b.capacity - b.gapEnd;
    }
    return piece_ + (at - pieceStart_);
}

// Appending goes to the last block, as no block holds the position at the end. Between two blocks,
// the one that starts there is chosen.
std::size_t BlockText::InsertionBlock(std::size_t at) const {
    return at >= size_ ? blocks_.size() - 1 : BlockOf(at);
}

void BlockText::CopyOut(std::size_t at, std::size_t count, char* out) const {
    if (count == 0) return;
    // The range must lie within the text, as nothing else stops the loop at the last block.
    for (std::size_t block = BlockOf(at); count > 0; ++block) {
        const Block& b = blocks_[block];
        std::size_t offset = at - starts_[block];
        if (offset < b.gapStart) {
            const std::size_t front = std::min<std::size_t>(count, b.gapStart - offset);
            std::memcpy(out, b.data + offset, front);
            out += front;
            count -= front;
            offset += front;
        }
        const std::size_t back = std::min(count, b.Size() - offset);
        // Bytes are left here only once the offset has reached the gap, so At is asked for a place
        // behind it.
        if (back > 0) std::memcpy(out, b.At(offset), back);
        out += back;
        count -= back;
        at = starts_[block] + b.Size();
    }
}

std::string_view BlockText::PieceFrom(std::size_t at) const {
    // Casting const away changes no text: the call only looks up the block.
    const std::span<char> piece = const_cast<BlockText&>(*this).WritablePieceFrom(at);
    return {piece.data(), piece.size()};
}

// The run ends at the gap or at the block's end, whichever comes first, so a caller needs several
// calls to walk a longer range.
std::span<char> BlockText::WritablePieceFrom(std::size_t at) {
    const std::size_t block = BlockOf(at);
    const Block& b = blocks_[block];
    const std::size_t offset = at - starts_[block];
    if (offset < b.gapStart) return {b.data + offset, b.gapStart - offset};
    return {b.At(offset), b.Size() - offset};
}

// Null means the range crosses the gap or leaves the block, and the caller has to copy instead.
// With the gap at offset 4, three bytes from offset 2 give null.
char* BlockText::Contiguous(std::size_t at, std::size_t count) {
    if (at >= size_) return nullptr;
    const std::size_t block = BlockOf(at);
    const Block& b = blocks_[block];
    const std::size_t offset = at - starts_[block];
    if (offset + count <= b.gapStart) return b.data + offset;
    if (offset >= b.gapStart && offset + count <= b.Size()) return b.At(offset);
    return nullptr;
}

std::vector<std::span<char>> BlockText::WritablePieces() {
    std::vector<std::span<char>> pieces;
    const auto add = [&pieces](char* data, std::size_t count) {
        if (count == 0) return;
        // Neighbouring slices of one allocation touch in memory, so a freshly loaded text comes
        // out as a single piece.
        if (!pieces.empty() && pieces.back().data() + pieces.back().size() == data)
            pieces.back() = std::span<char>(pieces.back().data(), pieces.back().size() + count);
        else
            pieces.emplace_back(data, count);
    };
    for (const Block& b : blocks_) {
        add(b.data, b.gapStart);
        add(b.data + b.gapEnd, b.capacity - b.gapEnd);
    }
    return pieces;
}

std::vector<std::string_view> BlockText::Pieces() const {
    std::vector<std::string_view> views;
    for (const std::span<char> piece : const_cast<BlockText&>(*this).WritablePieces())
        views.emplace_back(piece.data(), piece.size());
    return views;
}

std::string_view BlockText::Whole() {
    Forget();
    std::vector<std::span<char>> pieces = WritablePieces();
    // The joined text is built completely before it replaces this one, so running out of memory
    // leaves the blocks as they were. The slices touch again afterwards, and pieces[0] then covers
    // everything.
    if (pieces.size() > 1) {
        std::shared_ptr<char> memory = NewMemory(size_);
        CopyOut(0, size_, memory.get());
        GapBuffer<char> none;
        BlockText joined(std::move(none));
        std::vector<Block> blocks;
        Slice(std::move(memory), size_, blocks);
        joined.InsertBlocks(0, std::move(blocks));
        *this = std::move(joined);
        pieces = WritablePieces();
    }
    return pieces.empty() ? std::string_view() : std::string_view(pieces[0].data(), size_);
}

// Puts whole blocks in at a position, splitting the block there in two when it falls inside one.
void BlockText::InsertBlocks(std::size_t at, std::vector<Block>&& blocks) {
    // An empty list is allowed: Insert passes one just to split the block at a position.
    Forget();
    std::size_t inserted = 0;
    for (const Block& b : blocks)
        inserted += b.Size();
    // Room first, so that nothing below can fail.
    blocks_.reserve(blocks_.size() + blocks.size() + 1);
    // The extra one is for the back half of a split block.
    starts_.reserve(blocks_.size() + blocks.size() + 1);
    std::size_t index = blocks_.size();
    if (at < size_) {
        index = BlockOf(at);
        const std::size_t offset = at - starts_[index];
        if (offset > 0) {
            Block& whole = blocks_[index];
            // With capacity 20, the gap at 15..18 and a split at 10, the gap moves to 10..13: the
            // front keeps 10 bytes in a capacity of 13, the back gets the last 7.
            whole.MoveGapTo(offset);
            // The front keeps the gap as its room; the back starts at the bytes after it.
            Block back{whole.data + whole.gapEnd, whole.capacity - whole.gapEnd, 0, 0,
                       whole.memory};
            whole.capacity = whole.gapEnd;
            ++index;
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index), std::move(back));
            starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), at);
        }
    }
    const std::size_t start = index < starts_.size() ? starts_[index] : size_;
    blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index),
                   std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
    // Placeholders only; the loop below sets the real positions.
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), blocks.size(), 0);
    std::size_t position = start;
    for (std::size_t i = index; i < index + blocks.size(); ++i) {
        starts_[i] = position;
        position += blocks_[i].Size();
    }
    for (std::size_t i = index + blocks.size(); i < starts_.size(); ++i)
        starts_[i] += inserted;
    size_ += inserted;
}

// Memory of the bytes' own, cut into slices, between the blocks.
void BlockText::InsertApart(std::size_t at, std::span<const char> bytes) {
    std::shared_ptr<char> memory = NewMemory(bytes.size());
    std::memcpy(memory.get(), bytes.data(), bytes.size());
    std::vector<Block> blocks;
    Slice(std::move(memory), bytes.size(), blocks);
    InsertBlocks(at, std::move(blocks));
}

void BlockText::Insert(std::size_t at, std::span<const char> bytes) {
    Forget();
    if (bytes.empty()) return;
    at = std::min(at, size_);
    const std::size_t count = bytes.size();
    if (blocks_.empty() || count > SliceBytes) return InsertApart(at, bytes);
    std::size_t index = InsertionBlock(at);
    if (blocks_[index].Size() + count > MaxBlockBytes) {
        // Too large for the block: split it there, and the smaller side takes the bytes; beside
        // two full blocks they get a block of their own.
        InsertBlocks(at, {});
        // After the split, the position lies on a block boundary, so the candidates are the block
        // ending there and the one starting there.
        const std::size_t after = at < size_ ? BlockOf(at) : blocks_.size();
        const auto fits = [&](std::size_t i) {
            return i < blocks_.size() && blocks_[i].Size() + count <= MaxBlockBytes;
        };
        const bool before = after > 0 && fits(after - 1);
        if (before && (!fits(after) || blocks_[after - 1].Size() <= blocks_[after].Size()))
            index = after - 1;
        else if (fits(after))
            index = after;
        else
            return InsertApart(at, bytes);
    }
    Block& b = blocks_[index];
    // Equals the block's size when the bytes go at its end.
    const std::size_t offset = at - starts_[index];
    if (b.gapEnd - b.gapStart < count) {
        // New memory with room, the gap already at the place: the one copy this edit makes.
        const std::size_t size = b.Size();
        // Never below size + count, since the checks above have made sure that the sum stays
        // within MaxBlockBytes.
        const std::size_t capacity = std::min(MaxBlockBytes, size + count + GrowthBytes);
        std::shared_ptr<char> memory = NewMemory(capacity);
        b.MoveGapTo(offset);
        const std::size_t back = size - offset;
        std::memcpy(memory.get(), b.data, offset);
        std::memcpy(memory.get() + capacity - back, b.data + b.gapEnd, back);
        // Braced initialisers run left to right, so memory.get() is read before the pointer is
        // moved away.
        b = Block{memory.get(), static_cast<std::uint32_t>(capacity),
                  static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(capacity - back),
                  std::move(memory)};
    }
    b.MoveGapTo(offset);
    std::memcpy(b.data + b.gapStart, bytes.data(), count);
    b.gapStart += static_cast<std::uint32_t>(count);
    for (std::size_t i = index + 1; i < starts_.size(); ++i)
        starts_[i] += count;
    size_ += count;
}

void BlockText::Erase(std::size_t at, std::size_t count) {
    Forget();
    if (at >= size_) return;
    // Limited by subtraction, as at + count could overflow.
    count = std::min(count, size_ - at);
    if (count == 0) return;
    if (count == size_) {
        // The room for blocks stays: bytes put back need it.
        Forget();
        blocks_.clear();
        starts_.clear();
        size_ = 0;
        hint_ = 0;
        return;
    }
    std::size_t index = BlockOf(at);
    std::size_t left = count;
    const std::size_t offset = at - starts_[index];
    const std::size_t first = index;
    if (offset > 0) {
        // The tail of the first block, or bytes inside it.
        Block& b = blocks_[index];
        const std::size_t taken = std::min(left, b.Size() - offset);
        // Bytes are removed by widening the gap over them, without copying them anywhere.
        b.MoveGapTo(offset);
        b.gapEnd += static_cast<std::uint32_t>(taken);
        left -= taken;
        ++index;
    }
    const std::size_t wholeFrom = index;
    while (left > 0 && left >= blocks_[index].Size())
        left -= blocks_[index++].Size();
    if (left > 0) {
        // The head of the last block.
        Block& b = blocks_[index];
        b.MoveGapTo(0);
        b.gapEnd += static_cast<std::uint32_t>(left);
    }
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(wholeFrom),
                  blocks_.begin() + static_cast<std::ptrdiff_t>(index));
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(wholeFrom),
                  starts_.begin() + static_cast<std::ptrdiff_t>(index));
    // The block after the removed bytes starts where the one before now ends.
    if (wholeFrom < starts_.size())
        starts_[wholeFrom] =
            wholeFrom == 0 ? 0 : starts_[wholeFrom - 1] + blocks_[wholeFrom - 1].Size();
    // Only later blocks move by the full count. With three blocks of 10, removing 18 bytes from 4
    // leaves blocks of 4 and 8; the second starts at 4, whereas 20 - 18 would give 2.
    for (std::size_t i = wholeFrom + 1; i < starts_.size(); ++i)
        starts_[i] -= count;
    size_ -= count;
    hint_ = first;
    // The higher index goes first: a join erases the right one of two blocks, which would shift
    // wholeFrom.
    JoinSmall(wholeFrom);
    JoinSmall(first);
}

// Every allocation comes before Erase, so a failure leaves this text unchanged.
BlockText BlockText::Cut(std::size_t at, std::size_t count) {
    BlockText cut;
    if (at >= size_) return cut;
    count = std::min(count, size_ - at);
    if (count == 0) return cut;
    const std::size_t firstBlock = BlockOf(at);
    // The last byte is looked up, not the position after it, which may belong to the next block or
    // to none.
    const std::size_t lastBlock = BlockOf(at + count - 1);
    cut.blocks_.reserve(lastBlock - firstBlock + 1);
    cut.starts_.reserve(lastBlock - firstBlock + 1);
    for (std::size_t block = firstBlock; block <= lastBlock; ++block) {
        const Block& b = blocks_[block];
        const std::size_t begin = std::max(at, starts_[block]) - starts_[block];
        const std::size_t end = std::min(at + count, starts_[block] + b.Size()) - starts_[block];
        cut.starts_.push_back(cut.size_);
        cut.size_ += end - begin;
        if (begin == 0 && end == b.Size()) {
            // A block cut whole is shared, not copied; Erase then drops this text's share without
            // touching the bytes. A partly cut block is copied, because its remaining bytes stay
            // in use here.
            cut.blocks_.push_back(b);
            continue;
        }
        const std::size_t length = end - begin;
        std::shared_ptr<char> memory = NewMemory(length);
        CopyOut(starts_[block] + begin, length, memory.get());
        const auto size = static_cast<std::uint32_t>(length);
        cut.blocks_.push_back(Block{memory.get(), size, size, size, std::move(memory)});
    }
    Erase(at, count);
    return cut;
}

void BlockText::PutBack(std::size_t at, BlockText&& cut) {
    if (cut.empty()) return;
    // InsertBlocks reserves its room before moving any block, so the cut is still intact if that
    // throws.
    InsertBlocks(std::min(at, size_), std::move(cut.blocks_));
    // Moving the blocks out leaves the old starts and size behind, so the cut is reset.
    cut = BlockText();
}

void BlockText::Reserve(std::size_t blocks) {
    // Doubled when it grows, so that room asked for a block more each time costs linear time.
    if (blocks > blocks_.capacity()) blocks_.reserve(std::max(blocks, 2 * blocks_.capacity()));
    // InsertBlocks grows both lists, so room in one alone would not spare it an allocation.
    starts_.reserve(blocks_.capacity());
}

// A block that shrank to a quarter of a slice joins a neighbour they both fit in, so that many
// removals cannot leave the text in countless tiny blocks. Only worth it, not needed: without
// the memory for it the blocks stay as they are.
void BlockText::JoinSmall(std::size_t block) {
    Forget();
    if (block >= blocks_.size() || blocks_[block].Size() >= SliceBytes / 4) return;
    const auto joinable = [this](std::size_t left) {
        return left + 1 < blocks_.size() &&
               blocks_[left].Size() + blocks_[left + 1].Size() <= SliceBytes;
    };
    // The right neighbour is tried first, then the left; left is the first block of the pair.
    std::size_t left = block;
    if (!joinable(left)) {
        if (block == 0 || !joinable(block - 1)) return;
        left = block - 1;
    }
    // The room of both stays, so that the bytes just removed fit back without more memory, as
    // an undo step taken back after running out of memory needs.
    const std::size_t size = blocks_[left].Size() + blocks_[left + 1].Size();
    const std::size_t capacity = blocks_[left].capacity + blocks_[left + 1].capacity;
    std::shared_ptr<char> memory;
    try {
        memory = NewMemory(capacity);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Must run before blocks_[left] is replaced, as it reads both old blocks. The gap ends up
    // behind the text: sizes 3 and 40 with capacities 20 and 50 give 43 bytes and a gap at 43..70.
    CopyOut(starts_[left], size, memory.get());
    blocks_[left] =
        Block{memory.get(), static_cast<std::uint32_t>(capacity), static_cast<std::uint32_t>(size),
              static_cast<std::uint32_t>(capacity), std::move(memory)};
    blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    // Later starts stay valid, since the pair's total size has not changed.
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(left) + 1);
    hint_ = left;
}

#pragma once

#include "GapBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

// A text's bytes as a row of blocks of up to 128 KiB, each with a gap of its own, found through
// the start of each block. An edit moves at most one block's bytes and adds its size to the
// starts of the blocks after it (16,384 of them in 1 GiB): far from the last edit it costs what
// it costs next to it. A whole text, read or given, is kept in the memory it arrived in, cut
// into slices of 64 KiB that share it; a slice gets memory of its own only when it has to grow,
// so bytes written over in place (a conversion) stay where they are.
class BlockText {
public:
    BlockText() = default;
    BlockText(BlockText&& other) noexcept;
    BlockText& operator=(BlockText&& other) noexcept;
    // Takes over the memory of a text just read, without a copy.
    explicit BlockText(GapBuffer<char>&& text);
    explicit BlockText(std::string_view text);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    char operator[](std::size_t at) const { return *Address(at); }
    char& operator[](std::size_t at) { return *Address(at); }
    void CopyOut(std::size_t at, std::size_t count, char* out) const;
    // The bytes from at (at < size) to the end of the piece of memory holding it, at least one:
    // a text read piece by piece costs a look-up per piece, not per byte.
    std::string_view PieceFrom(std::size_t at) const;
    std::span<char> WritablePieceFrom(std::size_t at);
    // The bytes at..at+count as one piece of memory, or nullptr when they lie in two.
    char* Contiguous(std::size_t at, std::size_t count);
    // The whole text as pieces of memory in order, adjacent ones joined: one piece for a text
    // taken whole and edited only in place. Valid until the next insertion or removal.
    std::vector<std::span<char>> WritablePieces();
    std::vector<std::string_view> Pieces() const;
    // The whole text as one piece of memory. A text in several pieces is first copied into one,
    // once: for a text edited in many places, a copy of the whole.
    std::string_view Whole();

    // Either edit succeeds or, out of memory, throws and leaves the text as it was.
    void Insert(std::size_t at, std::span<const char> bytes);
    void Erase(std::size_t at, std::size_t count);
    // Erases the bytes and gives them back as a text of their own in the memory they lay in
    // (only bytes sharing a block with others are copied), or, out of memory, throws and leaves
    // the text as it was. PutBack puts such a text back where it was taken from and needs no
    // memory when Reserve made room for two more blocks than the text holds.
    BlockText Cut(std::size_t at, std::size_t count);
    void PutBack(std::size_t at, BlockText&& cut);
    std::size_t BlockCount() const { return blocks_.size(); }
    void Reserve(std::size_t blocks);

    // The sizes blocks are cut to and grow to, and the room a growing block gets at once.
    static constexpr std::size_t SliceBytes = std::size_t{64} << 10;
    static constexpr std::size_t MaxBlockBytes = 2 * SliceBytes;
    static constexpr std::size_t GrowthBytes = std::size_t{4} << 10;

private:
    // capacity bytes of memory with the gap at gapStart..gapEnd; memory keeps them alive,
    // shared with the other slices of one text.
    struct Block {
        char* data = nullptr;
        std::uint32_t capacity = 0;
        std::uint32_t gapStart = 0;
        std::uint32_t gapEnd = 0;
        std::shared_ptr<char> memory;

        std::size_t Size() const { return capacity - (gapEnd - gapStart); }
        char* At(std::size_t offset) const {
            return data + (offset < gapStart ? offset : offset + (gapEnd - gapStart));
        }
        void MoveGapTo(std::size_t offset);
    };

    // Slices of count bytes of memory, appended to blocks.
    static void Slice(std::shared_ptr<char> memory, std::size_t count, std::vector<Block>& blocks);
    // The block holding the byte at (at < size), remembered for the next look-up close by.
    std::size_t BlockOf(std::size_t at) const;
    // Bytes read one after another (the idle row count reads every line so) mostly lie in the
    // piece of memory the last one lay in, which is checked first.
    char* Address(std::size_t at) const {
        const std::size_t offset = at - pieceStart_;
        return offset < pieceSize_ ? piece_ + offset : Find(at);
    }
    char* Find(std::size_t at) const;
    // Before anything moves in memory.
    void Forget() const { pieceSize_ = 0; }
    // Where an insertion at goes: the block and the offset in it (the end of the last block for
    // the text's end).
    std::size_t InsertionBlock(std::size_t at) const;
    void InsertBlocks(std::size_t at, std::vector<Block>&& blocks);
    void InsertApart(std::size_t at, std::span<const char> bytes);
    void JoinSmall(std::size_t block);

    std::vector<Block> blocks_;
    // The position of each block's first byte.
    std::vector<std::size_t> starts_;
    std::size_t size_ = 0;
    mutable std::size_t hint_ = 0;
    // The piece of memory the last byte read lay in: pieceSize_ bytes from position pieceStart_.
    mutable char* piece_ = nullptr;
    mutable std::size_t pieceStart_ = 0;
    mutable std::size_t pieceSize_ = 0;
};

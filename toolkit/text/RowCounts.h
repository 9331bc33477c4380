#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// The screen rows of each line while wrap is on (0: not wrapped yet), with the sums the scroll
// bar needs: rows and bytes of the lines counted so far. The counts live in chunks of about a
// thousand lines, each with its own sums, so that a line added or removed anywhere costs one
// chunk's work instead of a sweep over millions of lines, and a sum up to a line adds a few
// thousand chunk sums.
class RowCounts {
public:
    // The bytes of lines first..end-1, line breaks included.
    using LineBytes = std::function<std::uint64_t(std::size_t first, std::size_t end)>;

    struct Sums {
        std::uint64_t rows = 0;
        std::uint64_t bytes = 0;
        std::size_t lines = 0;
    };

    explicit RowCounts(LineBytes lineBytes);

    // So many lines, none counted. Out of memory, the counts stay as they were.
    void Reset(std::size_t lines);
    // So many lines, none counted, and none to be until the next Reset: the state that needs no
    // memory, for when there is none left for Reset.
    void Forget(std::size_t lines);
    bool Forgotten() const { return chunks_.empty() && lines_ > 0; }
    std::size_t Lines() const { return lines_; }
    std::uint32_t Rows(std::size_t line) const;
    void Set(std::size_t line, std::uint32_t rows);
    // Lines first..last (inclusive) are no longer counted.
    void Clear(std::size_t first, std::size_t last);
    // Lines first..first+removed-1 give way to `added` lines, not counted yet. Out of memory,
    // nothing changes.
    void Replace(std::size_t first, std::size_t removed, std::size_t added);

    // The counted lines' sums over the whole text.
    Sums Known() const;

    // One chunk as the sums see it: its first line, its lines and the sums of those counted.
    struct Chunk {
        std::size_t first;
        std::size_t lines;
        Sums known;
    };
    std::size_t ChunkCount() const { return chunks_.size(); }
    // Chunks are visited in order: a walk from the front asks for i, i+1, ...
    Chunk ChunkAt(std::size_t index) const;

private:
    // A chunk's counts lie in the zeroed memory of the last Reset until it grows or shrinks;
    // from then on in memory of its own.
    struct Block {
        std::uint32_t* rows = nullptr;
        std::size_t size = 0;
        std::vector<std::uint32_t> own;
        mutable Sums known;
        mutable bool stale = false;

        Block() = default;
        Block(Block&&) = default; // a vector's memory stays where it is when it moves
        Block& operator=(Block&&) = default;
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;
    };
    struct ReleaseMemory {
        std::size_t bytes;
        void operator()(std::uint32_t* memory) const;
    };
    using ZeroedRows = std::unique_ptr<std::uint32_t, ReleaseMemory>;
    static void Own(Block& block);
    // The chunk holding line, and its first line; remembered, since lookups come in runs.
    std::size_t Locate(std::size_t line, std::size_t& first) const;
    void Refresh(const Block& block, std::size_t first) const;
    void SplitIfLarge(std::size_t index);

    LineBytes lineBytes_;
    ZeroedRows zeroed_;
    std::vector<Block> chunks_;
    std::size_t lines_ = 0;
    mutable std::size_t hintChunk_ = 0;
    mutable std::size_t hintFirst_ = 0;
    mutable std::size_t walkChunk_ = 0;
    mutable std::size_t walkFirst_ = 0;
};

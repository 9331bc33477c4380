#pragma once

#include "GapBuffer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Where each line of a byte text starts. A line ends with its LF (a CR before it belongs to the
// break); the text after the last LF is a line too, empty when the text ends with a break, so
// there is always at least one line.
//
// The starts (and the text's length after the last) are kept in chunks of a few thousand, each
// with a shift of its own that is added to all its starts. An edit moves every later start: it
// rewrites the starts of its own chunk and adds to the shifts of the chunks after it (6,000 at
// 24 million lines), so an edit far from the last one costs what one next to it costs. Starts
// found by a whole pass over a text are taken over in the memory they were written to.
class LineIndex {
private:
    // count starts at data (room for capacity), each lacking shift (added modulo 2^64, so a
    // negative shift needs no sign); memory keeps them alive, shared with the other chunks of
    // one take-over.
    struct Chunk {
        std::size_t* data = nullptr;
        std::uint32_t count = 0;
        std::uint32_t capacity = 0;
        std::size_t shift = 0;
        std::shared_ptr<std::size_t> memory;

        std::size_t Start(std::size_t i) const { return data[i] + shift; }
        // Adds the shift to every start, so that starts can be written as they are.
        void Settle();
    };

public:
    // Starts taken out with the memory they lay in, for PutBack.
    class Cut {
        friend class LineIndex;
        std::vector<Chunk> chunks_;
        std::size_t entries_ = 0;
    };

    LineIndex();
    LineIndex(LineIndex&& other) noexcept;
    LineIndex& operator=(LineIndex&& other) noexcept;
    // Takes over the starts of a text's lines found elsewhere: each line's first byte, then the
    // text's length.
    explicit LineIndex(GapBuffer<std::size_t>&& starts);

    // Indexes a whole text anew.
    void Reset(std::string_view text);

    std::size_t LineCount() const { return entries_ - 1; }
    std::size_t LineStart(std::size_t line) const {
        const std::size_t chunk = ChunkOf(line);
        return chunks_[chunk].data[line - firsts_[chunk]] + chunks_[chunk].shift;
    }
    // The line holding the byte at position; the text's length lies on the last line.
    std::size_t LineOf(std::size_t position) const;

    // Keeps the index in step with an edit of the text: bytes inserted at position, or count
    // bytes removed from position on. Either succeeds or, out of memory, throws and leaves the
    // index as it was.
    void Inserted(std::size_t position, std::string_view bytes);
    void Removed(std::size_t position, std::size_t count);
    // Removed, giving back the starts that went in the memory they lay in (only starts sharing
    // a chunk with others are copied), or, out of memory, throws and leaves the index as it
    // was. PutBack puts them back for the same bytes put back at position and needs no memory
    // when Reserve made room for two more chunks than the index holds.
    Cut TakeOut(std::size_t position, std::size_t count);
    void PutBack(std::size_t position, std::size_t count, Cut&& cut);
    std::size_t ChunkCount() const { return chunks_.size(); }
    void Reserve(std::size_t chunks);
    // Takes over the starts of another index, keeping the room for chunks this one has; out of
    // memory, throws and leaves both as they were.
    void TakeOver(LineIndex&& other);

    // The size chunks are cut to and may grow to before they are split.
    static constexpr std::size_t ChunkEntries = 4096;
    static constexpr std::size_t MaxChunkEntries = 2 * ChunkEntries;

private:
    static void Slice(std::shared_ptr<std::size_t> memory, std::size_t count,
                      std::vector<Chunk>& chunks);
    // The chunk holding entry (a start, or the length after the last), remembered for the next.
    std::size_t ChunkOf(std::size_t entry) const;
    // Every entry from entry on moves by delta.
    void ShiftFrom(std::size_t entry, std::size_t delta);
    void Renumber(std::size_t firstChunk);

    std::vector<Chunk> chunks_;
    // The number of each chunk's first entry.
    std::vector<std::size_t> firsts_;
    std::size_t entries_ = 0;
    mutable std::size_t hint_ = 0;
};

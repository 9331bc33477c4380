/*
 * Finds line starts by number and by position and keeps them right through edits. firsts_ runs
 * parallel to chunks_ with the number of each chunk's first entry, so a change to the chunks has
 * to end in Renumber. An edit turns its position into an entry with LineOf, drops or adds starts
 * there, then shifts what follows. The last entry is the text's length; no edit removes it, so a
 * chunk is left to search.
 */
#include "LineIndex.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

// Room a chunk that grows gets at once, so that a run of Enter keys copies it only now and then.
constexpr std::size_t GrowthEntries = 512;

std::shared_ptr<std::size_t> NewMemory(std::size_t entries) {
    return std::shared_ptr<std::size_t>(new std::size_t[entries],
                                        std::default_delete<std::size_t[]>());
}

} // namespace

LineIndex::LineIndex() {
    Reset(std::string_view());
}

LineIndex::LineIndex(LineIndex&& other) noexcept {
    *this = std::move(other);
}

// Leaves other with no entries at all, not even those of an empty text, so it must be assigned or
// Reset before it is asked for a line.
LineIndex& LineIndex::operator=(LineIndex&& other) noexcept {
    chunks_ = std::exchange(other.chunks_, {});
    firsts_ = std::exchange(other.firsts_, {});
    entries_ = std::exchange(other.entries_, 0);
    hint_ = std::exchange(other.hint_, 0);
    return *this;
}

LineIndex::LineIndex(GapBuffer<std::size_t>&& starts) {
    std::size_t count = 0;
    GapBuffer<std::size_t>::Memory memory = starts.Release(count);
    if (count == 0) {
        Reset(std::string_view());
        return;
    }
    Slice(std::shared_ptr<std::size_t>(std::move(memory)), count, chunks_);
    firsts_.resize(chunks_.size());
    entries_ = count;
    Renumber(0);
}

// "ab\ncd" gives the entries 0, 3, 5 and "ab\n" gives 0, 3, 3: the last line is empty and its
// start equals the length.
void LineIndex::Reset(std::string_view text) {
    // A guess of one line per 32 bytes; the 2 are the entries pushed for any text, the 0 and the
    // length.
    GapBuffer<std::size_t> starts = GapBuffer<std::size_t>::WithRoom(text.size() / 32 + 2);
    starts.PushBack(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end;) {
        const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (lf == nullptr) break;
        at = static_cast<const char*>(lf) + 1;
        starts.PushBack(static_cast<std::size_t>(at - begin));
    }
    starts.PushBack(text.size());
    *this = LineIndex(std::move(starts));
}

// Cuts without copying: 10,000 entries become chunks of 4096, 4096 and 1808 in the one block.
// Capacity equals count, since what lies behind a chunk is the next one's; the first line added to
// such a chunk moves it to memory of its own.
void LineIndex::Slice(std::shared_ptr<std::size_t> memory, std::size_t count,
                      std::vector<Chunk>& chunks) {
    chunks.reserve(chunks.size() + (count + ChunkEntries - 1) / ChunkEntries);
    for (std::size_t first = 0; first < count; first += ChunkEntries) {
        const auto length = static_cast<std::uint32_t>(std::min(ChunkEntries, count - first));
        chunks.push_back(Chunk{memory.get() + first, length, length, 0, memory});
    }
}

// Needs firsts_ as long as chunks_ already and right before firstChunk; each number follows from
// the chunk in front.
void LineIndex::Renumber(std::size_t firstChunk) {
    if (firstChunk == 0 && !firsts_.empty()) firsts_[0] = 0;
    for (std::size_t k = std::max<std::size_t>(firstChunk, 1); k < chunks_.size(); ++k)
        firsts_[k] = firsts_[k - 1] + chunks_[k - 1].count;
}

std::size_t LineIndex::ChunkOf(std::size_t entry) const {
    // The hint may be left over from before an edit, so it counts only if the current tables
    // confirm it.
    if (hint_ < chunks_.size() && entry >= firsts_[hint_] &&
        entry - firsts_[hint_] < chunks_[hint_].count)
        return hint_;
    hint_ = static_cast<std::size_t>(std::upper_bound(firsts_.begin(), firsts_.end(), entry) -
                                     firsts_.begin()) -
            1;
    return hint_;
}

std::size_t LineIndex::LineOf(std::size_t position) const {
    // The last chunk that starts at or before position, then the last start in it that does.
    const auto chunk = static_cast<std::size_t>(
        std::partition_point(chunks_.begin() + 1, chunks_.end(),
                             [position](const Chunk& c) { return c.Start(0) <= position; }) -
        chunks_.begin() - 1);
    const Chunk& c = chunks_[chunk];
    std::size_t low = 0;
    // Relies on no chunk being empty; Removed drops those it empties.
    std::size_t high = c.count - 1;
    while (low < high) {
        // Rounded up, or low 3 and high 4 would give 3 again and the loop would not end.
        const std::size_t middle = low + (high - low + 1) / 2;
        if (c.Start(middle) <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return std::min(firsts_[chunk] + low, LineCount() - 1);
}

void LineIndex::ShiftFrom(std::size_t entry, std::size_t delta) {
    const std::size_t chunk = ChunkOf(entry);
    Chunk& c = chunks_[chunk];
    for (std::size_t i = entry - firsts_[chunk]; i < c.count; ++i)
        c.data[i] += delta;
    for (std::size_t k = chunk + 1; k < chunks_.size(); ++k)
        chunks_[k].shift += delta;
}

void LineIndex::Inserted(std::size_t position, std::string_view bytes) {
    if (bytes.empty()) return;
    const std::size_t delta = bytes.size();
    const auto added = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    // A start equal to position stays, since bytes put in there join that line. With entries 0, 3,
    // 5, inserting "x\ny" at 4 adds the start 6 and moves only the length, to 8.
    const std::size_t entry = LineOf(position) + 1;
    if (added == 0) {
        ShiftFrom(entry, delta);
        return;
    }
    const std::size_t chunk = ChunkOf(entry);
    const std::size_t at = entry - firsts_[chunk];
    // The first chunk after those the new starts went into.
    std::size_t after = chunk + 1;
    if (Chunk& c = chunks_[chunk]; c.count + added <= c.capacity) {
        // Room in place, as a removal taken back finds it: needs no memory. The later starts of
        // the chunk move up and over the edit.
        std::memmove(c.data + at + added, c.data + at, (c.count - at) * sizeof(std::size_t));
        std::size_t i = at;
        for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
             lf = bytes.find('\n', lf + 1))
            c.data[i++] = position + lf + 1 - c.shift;
        c.count += static_cast<std::uint32_t>(added);
        // i now stands at the first entry moved up; these take delta one by one, as the chunk's
        // shift also serves the starts before the edit.
        for (; i < c.count; ++i)
            c.data[i] += delta;
    } else {
        // New chunks for this one's starts and the new ones, each with room, made before
        // anything changes.
        std::vector<std::size_t> starts;
        starts.reserve(added);
        for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
             lf = bytes.find('\n', lf + 1))
            starts.push_back(position + lf + 1);
        const std::size_t total = c.count + added;
        // Up to 8192 entries stay one chunk; 10,000 make two, 4096 and 5904, the last taking the
        // remainder.
        const std::size_t pieces = total <= MaxChunkEntries ? 1 : total / ChunkEntries;
        std::vector<Chunk> fresh;
        fresh.reserve(pieces);
        // With this room the inserts below allocate nothing, so no exception can come once the
        // chunks begin to change.
        chunks_.reserve(chunks_.size() + pieces);
        firsts_.reserve(chunks_.size() + pieces);
        // Taken only now, as the reserve above may have moved the chunks.
        const Chunk& old = chunks_[chunk];
        const auto value = [&](std::size_t i) {
            if (i < at) return old.Start(i);
            if (i < at + added) return starts[i - at];
            return old.Start(i - added) + delta;
        };
        for (std::size_t piece = 0, from = 0; piece < pieces; ++piece) {
            const std::size_t to = piece + 1 == pieces ? total : from + ChunkEntries;
            const std::size_t count = to - from;
            const std::size_t capacity = count + GrowthEntries;
            std::shared_ptr<std::size_t> memory = NewMemory(capacity);
            for (std::size_t i = from; i < to; ++i)
                memory.get()[i - from] = value(i);
            // Braces evaluate from left to right, so memory.get() is read before memory is moved
            // away.
            fresh.push_back(Chunk{memory.get(), static_cast<std::uint32_t>(count),
                                  static_cast<std::uint32_t>(capacity), 0, std::move(memory)});
            from = to;
        }
        chunks_[chunk] = std::move(fresh.front());
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1,
                       std::make_move_iterator(fresh.begin() + 1),
                       std::make_move_iterator(fresh.end()));
        firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(chunk) + 1, pieces - 1, 0);
        after = chunk + pieces;
    }
    for (std::size_t k = after; k < chunks_.size(); ++k)
        chunks_[k].shift += delta;
    entries_ += added;
    Renumber(chunk + 1);
}

void LineIndex::Removed(std::size_t position, std::size_t count) {
    if (count == 0) return;
    const std::size_t first = LineOf(position);
    // Entries 0, 3, 6, 8 with 4 bytes removed from 1: the lines are 0 and 1, so the start 3 goes,
    // and the rest becomes 0, 2, 4.
    const std::size_t last = LineOf(position + count);
    if (last > first) {
        // The starts first+1..last lie inside the removed bytes.
        std::size_t from = first + 1;
        const std::size_t to = last + 1;
        const std::size_t firstChunk = ChunkOf(from);
        std::size_t chunk = firstChunk;
        while (from < to) {
            Chunk& c = chunks_[chunk];
            // firsts_ keeps the old numbers until Renumber, and from counts in them too, so the
            // difference holds in each chunk.
            const std::size_t begin = from - firsts_[chunk];
            const std::size_t end = std::min<std::size_t>(c.count, to - firsts_[chunk]);
            std::memmove(c.data + begin, c.data + end, (c.count - end) * sizeof(std::size_t));
            c.count -= static_cast<std::uint32_t>(end - begin);
            from += end - begin;
            ++chunk;
        }
        const auto kept = std::remove_if(chunks_.begin() + static_cast<std::ptrdiff_t>(firstChunk),
                                         chunks_.begin() + static_cast<std::ptrdiff_t>(chunk),
                                         [](const Chunk& c) { return c.count == 0; });
        const auto gone = static_cast<std::ptrdiff_t>(chunk) - (kept - chunks_.begin());
        chunks_.erase(kept, chunks_.begin() + static_cast<std::ptrdiff_t>(chunk));
        firsts_.erase(firsts_.end() - gone, firsts_.end());
        entries_ -= last - first;
        Renumber(firstChunk);
    }
    // Adding 0 - count modulo 2^64 subtracts count.
    ShiftFrom(first + 1, std::size_t{0} - count);
}

LineIndex::Cut LineIndex::TakeOut(std::size_t position, std::size_t count) {
    Cut cut;
    if (count == 0) return cut;
    const std::size_t first = LineOf(position);
    const std::size_t last = LineOf(position + count);
    if (last > first) {
        // The starts first+1..last, each chunk's share of them.
        const std::size_t from = first + 1;
        const std::size_t to = last + 1;
        const std::size_t firstChunk = ChunkOf(from);
        const std::size_t lastChunk = ChunkOf(to - 1);
        cut.chunks_.reserve(lastChunk - firstChunk + 1);
        for (std::size_t k = firstChunk; k <= lastChunk; ++k) {
            const Chunk& c = chunks_[k];
            const std::size_t begin = std::max(from, firsts_[k]) - firsts_[k];
            const std::size_t end = std::min<std::size_t>(c.count, to - firsts_[k]);
            if (begin == 0 && end == c.count) {
                // Shared, not copied: Removed has nothing to move up in a chunk that goes whole,
                // so its starts stay readable.
                cut.chunks_.push_back(c);
                continue;
            }
            const auto length = static_cast<std::uint32_t>(end - begin);
            // Copied, because Removed closes the gap in place and writes over these starts. The
            // shift goes along, as the stored values are taken unchanged.
            std::shared_ptr<std::size_t> memory = NewMemory(length);
            std::memcpy(memory.get(), c.data + begin, length * sizeof(std::size_t));
            cut.chunks_.push_back(Chunk{memory.get(), length, length, c.shift, std::move(memory)});
        }
        cut.entries_ = to - from;
    }
    // All memory was had above and Removed needs none, so a throw leaves the index untouched.
    Removed(position, count);
    return cut;
}

// The cut's starts return with the values they had, so the text before position must be as it was
// at TakeOut.
void LineIndex::PutBack(std::size_t position, std::size_t count, Cut&& cut) {
    const std::size_t entry = LineOf(position) + 1;
    ShiftFrom(entry, count);
    if (cut.chunks_.empty()) return;
    // The starts go back as they were, in chunks of their own: the chunk they fall in is split
    // there, its back keeping its memory with a shift of its own.
    std::size_t chunk = ChunkOf(entry);
    const std::size_t at = entry - firsts_[chunk];
    if (at > 0) {
        Chunk& front = chunks_[chunk];
        Chunk back{front.data + at, front.count - static_cast<std::uint32_t>(at),
                   front.capacity - static_cast<std::uint32_t>(at), front.shift, front.memory};
        front.count = static_cast<std::uint32_t>(at);
        // No room is left to front, since back's starts lie right behind it: a chunk of 4096 with
        // room for 4608, split at 1000, gives 1000 of 1000 and 3096 of 3608.
        front.capacity = static_cast<std::uint32_t>(at);
        ++chunk;
        chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk), std::move(back));
        firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(chunk), 0);
    }
    chunks_.insert(chunks_.begin() + static_cast<std::ptrdiff_t>(chunk),
                   std::make_move_iterator(cut.chunks_.begin()),
                   std::make_move_iterator(cut.chunks_.end()));
    firsts_.insert(firsts_.begin() + static_cast<std::ptrdiff_t>(chunk), cut.chunks_.size(), 0);
    entries_ += cut.entries_;
    cut = Cut();
    Renumber(chunk);
}

void LineIndex::Reserve(std::size_t chunks) {
    // Doubled when it grows, so that room asked for a chunk more each time costs linear time.
    if (chunks > chunks_.capacity()) chunks_.reserve(std::max(chunks, 2 * chunks_.capacity()));
    firsts_.reserve(chunks_.capacity());
}

void LineIndex::TakeOver(LineIndex&& other) {
    // The one step that can throw; what follows fits the room.
    Reserve(other.chunks_.size());
    chunks_.clear();
    chunks_.insert(chunks_.end(), std::make_move_iterator(other.chunks_.begin()),
                   std::make_move_iterator(other.chunks_.end()));
    firsts_.assign(other.firsts_.begin(), other.firsts_.end());
    entries_ = other.entries_;
    hint_ = 0;
}

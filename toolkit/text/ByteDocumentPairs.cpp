#include "ByteDocument.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

// A conversion between code pages and its replay: the bytes rewritten where they lie, stretch
// by stretch, with a record of which of them changed.

namespace {

// Each stretch of the text before end that lies in one piece of memory and one segment of a pair
// record, in order: visit(bytes, count, position). Needs no memory.
template <typename Visit> void ForEachStretch(BlockText& text, std::size_t end, Visit&& visit) {
    constexpr std::size_t Segment = PairRecord::SegmentBytes;
    for (std::size_t at = 0; at < end;) {
        const std::span<char> piece = text.WritablePieceFrom(at);
        const std::size_t count =
            std::min({piece.size(), (at / Segment + 1) * Segment - at, end - at});
        visit(piece.data(), static_cast<std::uint32_t>(count), at);
        at += count;
    }
}

// The bytes before end back as they were before the record's rewrite; the marks of segment
// pending, not in the record (yet), are staged. Needs no memory.
void RewriteBack(BlockText& text, const PairRecord& record, std::size_t end, std::size_t pending,
                 const std::uint64_t* staged) {
    std::size_t segment = SIZE_MAX;
    std::size_t bit = 0;
    const std::uint64_t* marks = nullptr;
    ForEachStretch(text, end, [&](char* bytes, std::uint32_t count, std::size_t at) {
        if (at / PairRecord::SegmentBytes != segment) {
            segment = at / PairRecord::SegmentBytes;
            bit = 0;
            marks = segment == pending ? staged : record.MarksOf(segment);
        }
        bit += record.Rewriting().backward(bytes, count, marks, bit);
    });
}

// A stretch of the text a pair rewrite changed bytes in, and the first of its segment's marks
// that are its own.
struct ChangedStretch {
    const char* bytes = nullptr;
    std::uint32_t count = 0;
    std::size_t at = 0;
    std::size_t bit = 0;
};

// The first (or last) byte of the stretch that was rewritten: a byte of the second set whose
// mark is set, any of them in a segment without marks.
std::size_t Rewritten(const ChangedStretch& stretch, const PairRecord& record, bool last) {
    const std::array<bool, 256> target = ByteSet(record.Rewriting().to);
    const std::uint64_t* const marks = record.MarksOf(stretch.at / PairRecord::SegmentBytes);
    std::size_t bit = stretch.bit;
    std::size_t found = stretch.at;
    for (std::uint32_t i = 0; i < stretch.count; ++i) {
        if (!target[static_cast<unsigned char>(stretch.bytes[i])]) continue;
        const bool set = marks == nullptr || ((marks[bit / 64] >> (bit % 64)) & 1) != 0;
        ++bit;
        if (!set) continue;
        found = stretch.at + i;
        if (!last) break;
    }
    return found;
}

} // namespace

void ByteDocument::Translate(const PairRewriting& rewriting) {
    if (Size() == 0) return;
    constexpr std::size_t Segment = PairRecord::SegmentBytes;
    Action action;
    action.kind = Action::PairSwap;
    action.pairs = PairRecord(rewriting);
    PairRecord& record = action.pairs;
    // One segment's marks, in cache while they are made; most segments need none kept.
    const std::unique_ptr<std::uint64_t[]> staged(new std::uint64_t[Segment / 64 + 2]);
    ChangedStretch first;
    ChangedStretch last;
    std::size_t changed = 0;
    std::size_t segmentChanged = 0;
    std::size_t bit = 0;
    std::size_t done = 0;
    try {
        ForEachStretch(bytes_, Size(), [&](char* bytes, std::uint32_t count, std::size_t at) {
            std::size_t marked = 0;
            const std::size_t rewritten = rewriting.mark(bytes, count, staged.get(), bit, &marked);
            if (rewritten != 0) {
                last = ChangedStretch{bytes, count, at, bit};
                if (changed == 0) first = last;
            }
            changed += rewritten;
            segmentChanged += rewritten;
            bit += marked;
            done = at + count;
            if (done % Segment != 0 && done != Size()) return;
            // Marks are kept only where a byte of the second set was there already.
            if (bit > segmentChanged) record.AddMixed(at / Segment, staged.get(), bit);
            bit = 0;
            segmentChanged = 0;
        });
    } catch (...) {
        RewriteBack(bytes_, record, done, (done - 1) / Segment, staged.get());
        throw;
    }
    if (changed == 0) return;
    const std::size_t from = Rewritten(first, record, false);
    const std::size_t length = Rewritten(last, record, true) + 1 - from;
    record.SetSpan(from, from + length - 1);
    try {
        Record(action, Entry::Command);
    } catch (...) {
        RewriteBack(bytes_, action.pairs, Size(), SIZE_MAX, nullptr); // left to us when failing
        throw;
    }
    Notify(from, length, length);
}

void ByteDocument::SwapPairs(const PairRecord& record, bool forward) {
    if (forward) {
        const auto again = record.Rewriting().forward;
        ForEachStretch(bytes_, Size(), [&](char* bytes, std::uint32_t count, std::size_t) {
            again(bytes, count, nullptr, 0);
        });
    } else {
        RewriteBack(bytes_, record, Size(), SIZE_MAX, nullptr);
    }
    const std::size_t length = record.Last() + 1 - record.First();
    Notify(record.First(), length, length);
}

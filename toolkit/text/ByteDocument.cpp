#include "ByteDocument.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace {

// Each edit a failure takes back may leave a few more blocks and chunks than it found (one split
// where bytes went in, the pieces around a removal put back), so the room grows by this much
// with every edit of a step.
constexpr std::size_t RoomPerEdit = 8;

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

bool HasBreak(std::string_view bytes) {
    return bytes.find('\n') != std::string_view::npos || bytes.find('\r') != std::string_view::npos;
}

} // namespace

std::string ByteDocument::Bytes(std::size_t position, std::size_t count) const {
    position = std::min(position, Size());
    count = std::min(count, Size() - position);
    std::string out(count, '\0');
    bytes_.CopyOut(position, count, out.data());
    return out;
}

std::size_t ByteDocument::LineEnd(std::size_t line) const {
    const std::size_t start = LineStart(line);
    std::size_t end = line + 1 < LineCount() ? LineStart(line + 1) : Size();
    if (end > start && At(end - 1) == '\n') {
        --end;
        if (end > start && At(end - 1) == '\r') --end;
    }
    return end;
}

void ByteDocument::Notify(std::size_t position, std::size_t removed, std::size_t inserted) {
    observers_.Changed(Change{position, removed, inserted});
}

void ByteDocument::SpliceIn(std::size_t position, std::string_view bytes) {
    bytes_.Insert(position, std::span<const char>(bytes.data(), bytes.size()));
    try {
        lines_.Inserted(position, bytes);
    } catch (...) {
        bytes_.Erase(position, bytes.size());
        throw;
    }
    Notify(position, 0, bytes.size());
}

void ByteDocument::SpliceOut(std::size_t position, std::size_t count) {
    observers_.AboutToRemove(position, count);
    bytes_.Erase(position, count);
    lines_.Removed(position, count);
    Notify(position, count, 0);
}

// Both raw edits change the bytes and their index together or, out of memory, neither.
void ByteDocument::RawInsert(std::size_t position, std::string_view bytes) {
    if (bytes.empty()) return;
    if (Size() != 0) {
        SpliceIn(position, bytes);
        return;
    }
    // A whole text arrives: indexed in one pass, and taken into the room the document has.
    LineIndex lines;
    lines.Reset(bytes);
    lines_.Reserve(lines.ChunkCount());
    bytes_.Insert(0, std::span<const char>(bytes.data(), bytes.size()));
    lines_.TakeOver(std::move(lines));
    Notify(position, 0, bytes.size());
}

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

void ByteDocument::BeginStep() {
    history_.BeginStep();
}

void ByteDocument::EndStep() {
    if (history_.EndStep()) observers_.StepEnded();
}

void ByteDocument::SplitStep() {
    history_.SplitStep();
}

void ByteDocument::Record(Action& action, Entry entry) {
    const bool typed = entry == Entry::Typed && action.kind == Action::Splice && !InStep() &&
                       !HasBreak(action.present ? Bytes(action.position, action.length)
                                                : std::string_view(action.absent));
    history_.Record(action, typed);
}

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

void ByteDocument::Insert(std::size_t position, std::string_view bytes, Entry entry) {
    if (bytes.empty()) return;
    position = std::min(position, Size());
    const RollbackScope scope(*this);
    ReserveTakingBack();
    RawInsert(position, bytes);
    Action action;
    action.position = position;
    action.length = bytes.size();
    try {
        Record(action, entry);
    } catch (...) {
        SpliceOut(position, bytes.size());
        throw;
    }
}

void ByteDocument::Remove(std::size_t position, std::size_t count, Entry entry) {
    position = std::min(position, Size());
    count = std::min(count, Size() - position);
    if (count == 0) return;
    const RollbackScope scope(*this);
    ReserveTakingBack();
    Action action;
    action.position = position;
    action.length = count;
    action.present = false;
    action.absent = Bytes(position, count);
    Kept kept = Cut(position, count);
    try {
        Record(action, entry);
    } catch (...) {
        PutBack(position, std::move(kept));
        throw;
    }
    // Kept until the edit around it is through, which may take it back.
    kept_.push_back(std::move(kept));
}

void ByteDocument::Replace(std::size_t position, std::size_t count, std::string_view bytes) {
    AllOrNothing([&] {
        Remove(position, count);
        Insert(position, bytes);
    });
}

void ByteDocument::SetText(std::string_view text) {
    Replace(0, Size(), text);
}

void ByteDocument::SetText(GapBuffer<char>&& bytes, GapBuffer<std::size_t>&& lineStarts) {
    // Taken over before anything changes, so that running out of memory leaves the document as
    // it was.
    BlockText text(std::move(bytes));
    LineIndex lines(std::move(lineStarts));
    AllOrNothing([&] {
        Remove(0, Size());
        if (text.empty()) return;
        // Recorded first, since taking the text over cannot fail.
        Action action;
        action.length = text.size();
        Record(action, Entry::Command);
        bytes_ = std::move(text);
        lines_ = std::move(lines);
        Notify(0, 0, bytes_.size());
    });
}

void ByteDocument::Overwrite(std::size_t position, std::string_view bytes) {
    if (position >= Size()) return;
    bytes = bytes.substr(0, Size() - position);
    char* const contiguous = bytes_.Contiguous(position, bytes.size());
    // Most lines of a conversion have nothing to change.
    if (contiguous != nullptr && std::memcmp(contiguous, bytes.data(), bytes.size()) == 0) return;
    // Within a step the substitution grows in place; a conversion calls this once per line.
    Action own;
    own.kind = Action::Substitution;
    Action* const growing = history_.OpenSubstitution();
    Action* const action = growing != nullptr ? growing : &own;
    const auto target = [&](std::size_t i) -> char& {
        return contiguous != nullptr ? contiguous[i] : bytes_[position + i];
    };
    // Recorded first and written after, so that running out of memory midway leaves both the
    // bytes and a record grown in place as they were.
    const ChangedBytes::Mark mark = action->substitution.Size();
    std::size_t first = Size();
    std::size_t end = 0;
    try {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (target(i) == bytes[i]) continue;
            action->substitution.Add(position + i, target(i), bytes[i]);
            first = std::min(first, position + i);
            end = position + i + 1;
        }
    } catch (...) {
        action->substitution.Truncate(mark);
        throw;
    }
    if (end == 0) return;
    for (std::size_t i = first - position; i < end - position; ++i)
        target(i) = bytes[i];
    if (action == &own) {
        try {
            Record(own, Entry::Command);
        } catch (...) {
            own.substitution.Apply(bytes_, false, first, end); // the bytes as they were
            throw;
        }
    } else {
        history_.ClearRedo();
    }
    Notify(first, end - first, end - first);
}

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

std::size_t ByteDocument::HistoryBytes() const {
    return history_.Bytes();
}

void ByteDocument::Substitute(const ChangedBytes& record, bool forward) {
    std::size_t low = Size();
    std::size_t high = 0;
    record.Apply(bytes_, forward, low, high);
    if (low < high) Notify(low, high - low, high - low);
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

void ByteDocument::ClearHistory() {
    history_.Clear();
}

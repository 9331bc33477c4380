/*
 * Edits a text held as blocks of bytes beside an index of its lines, and keeps the two, the undo
 * history and the observers in step. The public edits clamp their range, change bytes and index
 * through the raw splices or a cut, record an action, and take the change back if recording fails.
 * Overwriting goes the other way: it records differing bytes first and then writes them, leaving
 * the line index alone. Observers hear of a change once both bytes and index are up to date.
 */
#include "ByteDocument.h"
#include "ByteDocumentRollback.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

namespace {

bool HasBreak(std::string_view bytes) {
    return bytes.find('\n') != std::string_view::npos || bytes.find('\r') != std::string_view::npos;
}

} // namespace

// A range past the end is clamped rather than refused: from position 8 of a 10-byte text, a count
// of 5 gives 2 bytes, and a position beyond the end gives an empty string.
std::string ByteDocument::Bytes(std::size_t position, std::size_t count) const {
    position = std::min(position, Size());
    count = std::min(count, Size() - position);
    std::string out(count, '\0');
    bytes_.CopyOut(position, count, out.data());
    return out;
}

// The CR is dropped only after an LF was, so a lone CR stays part of the line. For "ab\r\n"
// starting at 0, the end goes from 4 to 3 to 2. The comparisons with start keep an empty line from
// reaching into the one before.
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
    // The bytes are already in when the index is updated, so a failure there has to take them out
    // again before it is passed on.
    try {
        lines_.Inserted(position, bytes);
    } catch (...) {
        bytes_.Erase(position, bytes.size());
        throw;
    }
    Notify(position, 0, bytes.size());
}

void ByteDocument::SpliceOut(std::size_t position, std::size_t count) {
    // Announced while the bytes and the line index are still whole, since afterwards an observer
    // could no longer read what goes.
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
    // Indexing and reserving come before the bytes go in, so a failure in either leaves the empty
    // document untouched.
    lines.Reset(bytes);
    lines_.Reserve(lines.ChunkCount());
    bytes_.Insert(0, std::span<const char>(bytes.data(), bytes.size()));
    lines_.TakeOver(std::move(lines));
    Notify(position, 0, bytes.size());
}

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
    // Looks for a break in the document itself for an insertion, whose action carries no text, and
    // in the saved copy for a removal. The insertion must therefore already be in the text when
    // this runs.
    const bool typed = entry == Entry::Typed && action.kind == Action::Splice && !InStep() &&
                       !HasBreak(action.present ? Bytes(action.position, action.length)
                                                : std::string_view(action.absent));
    history_.Record(action, typed);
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
    // The action holds only position and length, so taking the insertion back needs nothing but
    // those two.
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
    // Copied before the cut, while the bytes can still be read at their position; this copy is
    // what the history keeps.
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
    // Remove clips the count, so the insertion position still fits afterwards: replacing 5 bytes
    // at 8 in a 10-byte text removes 2 and inserts at the new end, 8.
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
    // Clipped to the text's end: overwriting never makes the text longer.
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
    // An inverted range that the first differing byte sets right; end still 0 after the loop means
    // nothing differed. Writing "abcd" over "abXd" at position 10 gives first 12 and end 13, so
    // one byte is written and announced.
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
        // A record grown in place does not pass through Record, so the redo steps are dropped
        // here.
        history_.ClearRedo();
    }
    Notify(first, end - first, end - first);
}

std::size_t ByteDocument::HistoryBytes() const {
    return history_.Bytes();
}

void ByteDocument::Substitute(const ChangedBytes& record, bool forward) {
    // Starts inverted, so that nothing is announced unless Apply sets a real range.
    std::size_t low = Size();
    std::size_t high = 0;
    record.Apply(bytes_, forward, low, high);
    if (low < high) Notify(low, high - low, high - low);
}

void ByteDocument::ClearHistory() {
    history_.Clear();
}

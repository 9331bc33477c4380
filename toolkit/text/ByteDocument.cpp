#include "ByteDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

bool HasBreak(std::string_view bytes) {
    return bytes.find('\n') != std::string_view::npos || bytes.find('\r') != std::string_view::npos;
}

} // namespace

void ByteDocument::ChangedBytes::Add(std::size_t position, char before, char after) {
    if (before_.empty()) first_ = position;
    // Zigzag, so that a step back is small too, in groups of seven bits, the last one marked
    // by its clear top bit, so that the list can be read from either end.
    const auto distance = static_cast<std::int64_t>(position - last_);
    auto code =
        (static_cast<std::uint64_t>(distance) << 1) ^ static_cast<std::uint64_t>(distance >> 63);
    while (code >= 0x80) {
        distances_ += static_cast<char>(0x80 | (code & 0x7F));
        code >>= 7;
    }
    distances_ += static_cast<char>(code);
    before_ += before;
    after_ += after;
    last_ = position;
}

ByteDocument::ChangedBytes::Mark ByteDocument::ChangedBytes::Size() const {
    return Mark{distances_.size(), before_.size(), first_, last_};
}

void ByteDocument::ChangedBytes::Truncate(const Mark& mark) {
    distances_.resize(mark.distances);
    before_.resize(mark.bytes);
    after_.resize(mark.bytes);
    first_ = mark.first;
    last_ = mark.last;
}

void ByteDocument::ChangedBytes::Apply(BlockText& bytes, bool forward, std::size_t& low,
                                       std::size_t& high) const {
    const auto decode = [this](std::size_t from) {
        std::uint64_t code = 0;
        for (int shift = 0;; shift += 7) {
            const auto unit = static_cast<unsigned char>(distances_[from++]);
            code |= static_cast<std::uint64_t>(unit & 0x7F) << shift;
            if (unit < 0x80) break;
        }
        return static_cast<std::size_t>((code >> 1) ^ (std::uint64_t{0} - (code & 1)));
    };
    const auto touch = [&](std::size_t position) {
        low = std::min(low, position);
        high = std::max(high, position + 1);
    };
    if (forward) {
        std::size_t position = 0;
        std::size_t from = 0;
        for (const char after : after_) {
            position += decode(from);
            while (static_cast<unsigned char>(distances_[from]) >= 0x80)
                ++from;
            ++from;
            bytes[position] = after;
            touch(position);
        }
        return;
    }
    std::size_t position = last_;
    std::size_t end = distances_.size(); // one past the distance of the byte at position
    for (std::size_t i = before_.size(); i-- > 0;) {
        bytes[position] = before_[i];
        touch(position);
        std::size_t from = end - 1;
        while (from > 0 && static_cast<unsigned char>(distances_[from - 1]) >= 0x80)
            --from;
        position -= decode(from);
        end = from;
    }
}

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

void ByteDocument::Notify(std::size_t position, std::size_t removed, std::size_t inserted) const {
    if (observer_) observer_(Change{position, removed, inserted});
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
    // A whole text arrives: indexed in one pass.
    BlockText text(bytes);
    LineIndex lines;
    lines.Reset(bytes);
    bytes_ = std::move(text);
    lines_ = std::move(lines);
    Notify(position, 0, bytes.size());
}

std::string ByteDocument::RawRemove(std::size_t position, std::size_t count) {
    std::string removed = Bytes(position, count);
    if (removed.empty()) return removed;
    if (removed.size() != Size()) {
        SpliceOut(position, removed.size());
        return removed;
    }
    LineIndex none;
    bytes_ = BlockText();
    lines_ = std::move(none);
    Notify(position, removed.size(), 0);
    return removed;
}

ByteDocument::Step& ByteDocument::OpenStep() {
    return undo_.back();
}

void ByteDocument::BeginStep() {
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    undo_.emplace_back(); // first: should it fail, no step is open
    depth_ = 1;
    typingOpen_ = false;
    stepOpen_ = true;
}

template <typename Edit> void ByteDocument::AllOrNothing(Edit&& edit) {
    BeginStep();
    // The step open now, this one or an outer one, and what it held before.
    const std::size_t kept = undo_.back().actions.size();
    std::vector<Step> redo = std::move(redo_);
    try {
        edit();
    } catch (...) {
        std::vector<Action>& actions = undo_.back().actions;
        while (actions.size() > kept) {
            Action& action = actions.back();
            if (action.kind == Action::Substitution) Substitute(action, false);
            Toggle(action);
            actions.pop_back();
        }
        redo_ = std::move(redo);
        EndStep();
        throw;
    }
    // A step that changed nothing keeps what could be redone.
    if (undo_.back().actions.size() == kept && redo_.empty()) redo_ = std::move(redo);
    EndStep();
}

void ByteDocument::EndStep() {
    if (depth_ == 0 || --depth_ > 0) return;
    stepOpen_ = false;
    if (undo_.back().actions.empty()) undo_.pop_back();
    if (stepObserver_) stepObserver_();
}

void ByteDocument::SplitStep() {
    if (!stepOpen_) return;
    if (!undo_.back().actions.empty()) undo_.emplace_back();
}

bool ByteDocument::MergeTyped(const Action& action) {
    if (undo_.empty() || undo_.back().actions.size() != 1) return false;
    Action& last = undo_.back().actions.back();
    if (last.kind != Action::Splice || last.present != action.present) return false;
    if (action.present) { // characters typed one after another
        if (last.position + last.length != action.position) return false;
        last.length += action.length;
        return true;
    }
    if (action.position + action.length == last.position) { // Backspace after Backspace
        last.absent.insert(0, action.absent);
    } else if (action.position == last.position) { // Delete after Delete
        last.absent += action.absent;
    } else {
        return false;
    }
    last.position = action.position;
    last.length += action.length;
    return true;
}

void ByteDocument::Record(Action& action, Entry entry) {
    // Each push below either takes action or, failing, leaves it and the history untouched.
    if (stepOpen_) {
        OpenStep().actions.push_back(std::move(action));
        redo_.clear();
        return;
    }
    const bool typed = entry == Entry::Typed && action.kind == Action::Splice &&
                       !HasBreak(action.present ? Bytes(action.position, action.length)
                                                : std::string_view(action.absent));
    if (typed && typingOpen_ && MergeTyped(action)) {
        redo_.clear();
        return;
    }
    Step step;
    step.actions.push_back(std::move(action));
    try {
        undo_.push_back(std::move(step));
    } catch (...) {
        action = std::move(step.actions.back());
        throw;
    }
    redo_.clear();
    typingOpen_ = typed;
}

void ByteDocument::Insert(std::size_t position, std::string_view bytes, Entry entry) {
    if (bytes.empty()) return;
    position = std::min(position, Size());
    RawInsert(position, bytes);
    Action action;
    action.position = position;
    action.length = bytes.size();
    try {
        Record(action, entry);
    } catch (...) {
        RawRemove(position, bytes.size());
        throw;
    }
}

void ByteDocument::Remove(std::size_t position, std::size_t count, Entry entry) {
    std::string removed = RawRemove(position, count);
    if (removed.empty()) return;
    Action action;
    action.position = position;
    action.length = removed.size();
    action.present = false;
    action.absent = std::move(removed);
    try {
        Record(action, entry);
    } catch (...) {
        RawInsert(position, action.absent);
        throw;
    }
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
    Action* action = &own;
    if (stepOpen_ && !OpenStep().actions.empty() &&
        OpenStep().actions.back().kind == Action::Substitution)
        action = &OpenStep().actions.back();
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
        redo_.clear();
    }
    Notify(first, end - first, end - first);
}

void ByteDocument::Substitute(const Action& action, bool forward) {
    std::size_t low = Size();
    std::size_t high = 0;
    action.substitution.Apply(bytes_, forward, low, high);
    if (low < high) Notify(low, high - low, high - low);
}

std::size_t ByteDocument::Toggle(Action& action) {
    if (action.kind == Action::Substitution) return action.substitution.First();
    if (action.present) {
        action.absent = RawRemove(action.position, action.length);
        action.present = false;
        return action.position;
    }
    RawInsert(action.position, action.absent);
    std::string().swap(action.absent);
    action.present = true;
    return action.position + action.length;
}

std::size_t ByteDocument::Undo() {
    if (undo_.empty() || stepOpen_) return 0;
    typingOpen_ = false;
    return Replay(undo_, redo_, false);
}

std::size_t ByteDocument::Redo() {
    if (redo_.empty() || stepOpen_) return 0;
    typingOpen_ = false;
    return Replay(redo_, undo_, true);
}

// The step stays where it is until all of it has been replayed: running out of memory midway
// takes back what was replayed, each action into the room it left, which needs no memory, and
// leaves the text and both histories as they were.
std::size_t ByteDocument::Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward) {
    if (to.size() == to.capacity()) to.reserve(std::max<std::size_t>(16, to.size() * 2));
    std::vector<Action>& actions = from.back().actions;
    const auto nth = [&](std::size_t i) -> Action& {
        return actions[forward ? i : actions.size() - 1 - i];
    };
    ReplayedText kept;
    std::size_t played = 0;
    std::size_t caret = 0;
    try {
        for (; played < actions.size(); ++played)
            caret = Play(nth(played), forward, kept);
    } catch (...) {
        while (played-- > 0)
            TakeBack(nth(played), forward, kept);
        throw;
    }
    // The bytes back in the text need no second copy.
    for (Action& action : actions)
        if (action.kind == Action::Splice && action.present) std::string().swap(action.absent);
    to.push_back(std::move(from.back()));
    from.pop_back();
    return caret;
}

std::size_t ByteDocument::Play(Action& action, bool forward, ReplayedText& kept) {
    if (action.kind == Action::Substitution) {
        Substitute(action, forward);
        return action.substitution.First();
    }
    if (!action.present) {
        // The bytes stay in the action too until the whole step is through.
        SpliceIn(action.position, action.absent);
        action.present = true;
        return action.position + action.length;
    }
    std::string removed = Bytes(action.position, action.length);
    if (action.length == Size() && !kept.lines) {
        // The whole text goes: it leaves its memory, but kept aside until the step is through.
        LineIndex none;
        action.absent = std::move(removed);
        kept.bytes = std::move(bytes_);
        kept.lines.emplace(std::move(lines_));
        lines_ = std::move(none);
        kept.action = &action;
        Notify(0, action.length, 0);
    } else {
        action.absent = std::move(removed);
        SpliceOut(action.position, action.length);
    }
    action.present = false;
    return action.position;
}

void ByteDocument::TakeBack(Action& action, bool forward, ReplayedText& kept) {
    if (action.kind == Action::Substitution) {
        Substitute(action, !forward);
        return;
    }
    if (action.present) { // put in by Play, its bytes still kept in the action
        SpliceOut(action.position, action.length);
        action.present = false;
        return;
    }
    if (&action == kept.action) {
        bytes_ = std::move(kept.bytes);
        lines_ = std::move(*kept.lines);
        Notify(0, 0, Size());
    } else {
        SpliceIn(action.position, action.absent); // into the room its removal left
    }
    std::string().swap(action.absent);
    action.present = true;
}

void ByteDocument::ClearHistory() {
    undo_.clear();
    redo_.clear();
    typingOpen_ = false;
    if (stepOpen_) undo_.emplace_back();
}

#pragma once

#include "PairRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Bytes changed in place: each one's position as the distance from the one before (a few bits
// for text with a change every few bytes), what it was and what it became.
class ChangedBytes {
public:
    void Add(std::size_t position, char before, char after);
    // How far the record reaches, to take back what was added after it.
    struct Mark {
        std::size_t distances;
        std::size_t bytes;
        std::size_t first;
        std::size_t last;
    };
    Mark Size() const;
    void Truncate(const Mark& mark);
    std::size_t Bytes() const { return distances_.size() + before_.size() + after_.size(); }
    std::size_t First() const { return first_; }
    // Writes the new bytes in order, or the old ones from the last back, so that a byte changed
    // twice ends as it first was, into any sequence of bytes indexed by position; reports the
    // range it touched.
    template <typename Sequence>
    void Apply(Sequence& bytes, bool forward, std::size_t& low, std::size_t& high) const;

private:
    std::size_t Decode(std::size_t from) const;

    std::string distances_;
    std::string before_;
    std::string after_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
};

// One edit as the history keeps it.
struct UndoAction {
    enum Kind { Splice, Substitution, PairSwap } kind = Splice;
    std::size_t position = 0;
    // A splice is a byte range that is either in the text or not: length bytes at position, and
    // when they are out of it, absent holds them.
    std::size_t length = 0;
    bool present = true;
    std::string absent;
    ChangedBytes substitution;
    PairRecord pairs;
};

// The undo and redo steps of a text. The document records its edits here; the history keeps
// them in steps, joins typing into one, and replays a step through the text it is given.
class UndoHistory {
public:
    using Action = UndoAction;

    // What a replay asks of the text.
    class Text {
    public:
        virtual std::size_t Size() const = 0;
        virtual std::string Copy(std::size_t position, std::size_t count) const = 0;
        // Puts bytes in whole or, out of memory, fails with nothing changed.
        virtual void PutIn(std::size_t position, std::string_view bytes) = 0;
        // Takes out bytes put in: cannot fail.
        virtual void TakeOut(std::size_t position, std::size_t count) = 0;
        // Takes bytes out and keeps the memory they leave until the step is through, or fails
        // with nothing changed; PutBack puts the bytes kept last back (cannot fail).
        virtual void Cut(std::size_t position, std::size_t count) = 0;
        virtual void PutBack(std::size_t position) = 0;
        virtual void Substitute(const ChangedBytes& record, bool forward) = 0;
        // Rewrites the bytes a pair rewrite changed back, or all of them again: cannot fail.
        virtual void SwapPairs(const PairRecord& record, bool forward) = 0;

    protected:
        ~Text() = default;
    };

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Whether a step is being built by BeginStep.
    bool InStep() const { return stepOpen_; }

    // Records between BeginStep and EndStep (which may nest) are one step. EndStep tells whether
    // it closed the outermost; a step that recorded nothing leaves no trace.
    void BeginStep();
    bool EndStep();
    void SplitStep();
    // The next typed record starts a step of its own.
    void EndTyping() { typingOpen_ = false; }

    // Adds an edit just made. typed: it may join the last step when that is typed and it
    // continues it. When that fails (out of memory) action is left as it was, so that the
    // caller can take the edit back with it.
    void Record(Action& action, bool typed);
    // Within an open step, the substitution it ends with, to grow in place; else nullptr.
    Action* OpenSubstitution();
    // What could be redone is gone: the text changed otherwise.
    void ClearRedo() { redo_.clear(); }

    // Runs edit, which records into one step. Should it fail, what it recorded is taken back
    // from text and the step closed, and the history is as before.
    template <typename Edit> void AllOrNothing(Text& text, Edit&& edit);

    // Each returns where the caret belongs afterwards: after what came back or at what went.
    // The step stays until all of it has been replayed: running out of memory midway takes
    // back what was replayed, without memory of its own, and leaves text and history as they
    // were.
    std::size_t Undo(Text& text);
    std::size_t Redo(Text& text);
    void Clear();
    // What the steps hold, in bytes: removed text and changed bytes' records.
    std::size_t Bytes() const;

private:
    struct Step {
        std::vector<Action> actions;
    };

    bool MergeTyped(const Action& action);
    void TakeBackTo(std::size_t kept, Text& text);
    std::size_t Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward, Text& text);
    static std::size_t Play(Action& action, bool forward, Text& text);
    static void TakeBack(Action& action, bool forward, Text& text);

    std::vector<Step> undo_;
    std::vector<Step> redo_;
    int depth_ = 0;
    bool stepOpen_ = false;
    // Whether the last step still takes typing.
    bool typingOpen_ = false;
};

inline std::size_t ChangedBytes::Decode(std::size_t from) const {
    std::uint64_t code = 0;
    for (int shift = 0;; shift += 7) {
        const auto unit = static_cast<unsigned char>(distances_[from++]);
        code |= static_cast<std::uint64_t>(unit & 0x7F) << shift;
        if (unit < 0x80) break;
    }
    return static_cast<std::size_t>((code >> 1) ^ (std::uint64_t{0} - (code & 1)));
}

template <typename Sequence>
void ChangedBytes::Apply(Sequence& bytes, bool forward, std::size_t& low, std::size_t& high) const {
    const auto touch = [&](std::size_t position) {
        low = std::min(low, position);
        high = std::max(high, position + 1);
    };
    if (forward) {
        std::size_t position = 0;
        std::size_t from = 0;
        for (const char after : after_) {
            position += Decode(from);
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
        position -= Decode(from);
        end = from;
    }
}

template <typename Edit> void UndoHistory::AllOrNothing(Text& text, Edit&& edit) {
    BeginStep();
    // The step open now, this one or an outer one, and what it held before.
    const std::size_t kept = undo_.back().actions.size();
    std::vector<Step> redo = std::move(redo_);
    try {
        edit();
    } catch (...) {
        TakeBackTo(kept, text);
        redo_ = std::move(redo);
        EndStep();
        throw;
    }
    // A step that changed nothing keeps what could be redone.
    if (undo_.back().actions.size() == kept && redo_.empty()) redo_ = std::move(redo);
    EndStep();
}

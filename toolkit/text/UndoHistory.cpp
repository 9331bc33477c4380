/*
 * Packs in-place byte changes into compact records and keeps edits as steps on an undo and a redo
 * stack. Recorded edits go into the open step at the back of undo_, merge with the last typed one,
 * or form a step of their own. Undo and Redo both run through Replay, which plays a step's actions
 * on the text, flips each splice between present and absent, and moves the step to the other
 * stack. BeginStep and EndStep must pair up, and replay is refused while a step is open.
 */
#include "UndoHistory.h"

#include <algorithm>
#include <utility>

void ChangedBytes::Add(std::size_t position, char before, char after) {
    if (before_.empty()) first_ = position;
    // Zigzag, so that a step back is small too, in groups of seven bits, the last one marked
    // by its clear top bit, so that the list can be read from either end.
    const auto distance = static_cast<std::int64_t>(position - last_);
    // A distance of 5 becomes code 10 and -3 becomes 5. A distance of 100 gives 200, stored as the
    // two bytes 0xC8 and 0x01.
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

ChangedBytes::Mark ChangedBytes::Size() const {
    return Mark{distances_.size(), before_.size(), first_, last_};
}

// last_ has to go back with the lists, since the next Add measures its distance from it.
void ChangedBytes::Truncate(const Mark& mark) {
    distances_.resize(mark.distances);
    before_.resize(mark.bytes);
    after_.resize(mark.bytes);
    first_ = mark.first;
    last_ = mark.last;
}

void UndoHistory::BeginStep() {
    if (depth_ > 0) {
        ++depth_;
        return;
    }
    undo_.emplace_back(); // first: should it fail, no step is open
    depth_ = 1;
    typingOpen_ = false;
    stepOpen_ = true;
}

bool UndoHistory::EndStep() {
    if (depth_ == 0 || --depth_ > 0) return false;
    stepOpen_ = false;
    // undo_.back() is the open step until here; dropping it when empty keeps Undo from meeting a
    // step with nothing to play.
    if (undo_.back().actions.empty()) undo_.pop_back();
    return true;
}

// The nesting depth stays as it is, so the same EndStep closes whichever step is last by then.
void UndoHistory::SplitStep() {
    if (!stepOpen_) return;
    if (!undo_.back().actions.empty()) undo_.emplace_back();
}

// Typing at 5 and then at 6 merges because 5 + 1 == 6, giving length 2 at 5. Backspace at 7 and
// then at 6 puts the newer byte in front and moves the position to 6.
bool UndoHistory::MergeTyped(const Action& action) {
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
    // Position and length change only after the string has grown, so running out of memory there
    // leaves the last action intact.
    last.position = action.position;
    last.length += action.length;
    return true;
}

void UndoHistory::Record(Action& action, bool typed) {
    // Each push below either takes action or, failing, leaves it and the history untouched.
    if (stepOpen_) {
        undo_.back().actions.push_back(std::move(action));
        redo_.clear();
        return;
    }
    if (typed && typingOpen_ && MergeTyped(action)) {
        redo_.clear();
        return;
    }
    Step step;
    step.actions.push_back(std::move(action));
    try {
        undo_.push_back(std::move(step));
    } catch (...) {
        // The action already sits in the local step when the history fails to grow, so it is moved
        // back for the caller.
        action = std::move(step.actions.back());
        throw;
    }
    redo_.clear();
    typingOpen_ = typed;
}

// The pointer holds only until the step's action list next changes, as a push may move the
// actions.
UndoHistory::Action* UndoHistory::OpenSubstitution() {
    if (!stepOpen_ || undo_.back().actions.empty()) return nullptr;
    Action& last = undo_.back().actions.back();
    return last.kind == Action::Substitution ? &last : nullptr;
}

void UndoHistory::TakeBackTo(std::size_t kept, Text& text) {
    std::vector<Action>& actions = undo_.back().actions;
    // Last to first, because each position refers to the text as it was right after that action,
    // and PutBack returns the bytes cut last.
    while (actions.size() > kept) {
        Action& action = actions.back();
        if (action.kind == Action::Substitution)
            text.Substitute(action.substitution, false);
        else if (action.kind == Action::PairSwap)
            text.SwapPairs(action.pairs, false);
        else if (action.present)
            text.TakeOut(action.position, action.length);
        else
            text.PutBack(action.position);
        actions.pop_back();
    }
}

std::size_t UndoHistory::Undo(Text& text) {
    if (undo_.empty() || stepOpen_) return 0;
    typingOpen_ = false;
    return Replay(undo_, redo_, false, text);
}

std::size_t UndoHistory::Redo(Text& text) {
    if (redo_.empty() || stepOpen_) return 0;
    typingOpen_ = false;
    return Replay(redo_, undo_, true, text);
}

std::size_t UndoHistory::Replay(std::vector<Step>& from, std::vector<Step>& to, bool forward,
                                Text& text) {
    // Room for the step is made before the text is touched, so the push after the replay needs no
    // memory.
    if (to.size() == to.capacity()) to.reserve(std::max<std::size_t>(16, to.size() * 2));
    std::vector<Action>& actions = from.back().actions;
    const auto nth = [&](std::size_t i) -> Action& {
        // With three actions, undo plays 2, 1, 0 and redo 0, 1, 2.
        return actions[forward ? i : actions.size() - 1 - i];
    };
    std::size_t played = 0;
    std::size_t caret = 0;
    try {
        for (; played < actions.size(); ++played)
            caret = Play(nth(played), forward, text);
    } catch (...) {
        // Each action back into the memory it left, which needs no more.
        while (played-- > 0)
            TakeBack(nth(played), forward, text);
        throw;
    }
    // The bytes back in the text need no second copy.
    for (Action& action : actions)
        if (action.kind == Action::Splice && action.present) std::string().swap(action.absent);
    to.push_back(std::move(from.back()));
    from.pop_back();
    return caret;
}

std::size_t UndoHistory::Play(Action& action, bool forward, Text& text) {
    if (action.kind == Action::Substitution) {
        text.Substitute(action.substitution, forward);
        return action.substitution.First();
    }
    if (action.kind == Action::PairSwap) {
        text.SwapPairs(action.pairs, forward);
        return action.pairs.First();
    }
    if (!action.present) {
        // The bytes stay in the action too until the whole step is through.
        text.PutIn(action.position, action.absent);
        action.present = true;
        return action.position + action.length;
    }
    // Copy and Cut may both fail, so the action is changed only after them.
    std::string removed = text.Copy(action.position, action.length);
    text.Cut(action.position, action.length);
    action.absent = std::move(removed);
    action.present = false;
    return action.position;
}

void UndoHistory::TakeBack(Action& action, bool forward, Text& text) {
    if (action.kind == Action::Substitution) {
        text.Substitute(action.substitution, !forward);
        return;
    }
    if (action.kind == Action::PairSwap) {
        text.SwapPairs(action.pairs, !forward);
        return;
    }
    if (action.present) { // put in by Play, its bytes still kept in the action
        text.TakeOut(action.position, action.length);
        action.present = false;
        return;
    }
    text.PutBack(action.position);
    // A swap with an empty string releases the memory, which clear() need not do.
    std::string().swap(action.absent);
    action.present = true;
}

void UndoHistory::Clear() {
    undo_.clear();
    redo_.clear();
    typingOpen_ = false;
    // An open step needs a step at the back of undo_ for Record and EndStep to work on.
    if (stepOpen_) undo_.emplace_back();
}

std::size_t UndoHistory::Bytes() const {
    std::size_t bytes = 0;
    for (const std::vector<Step>* history : {&undo_, &redo_})
        for (const Step& step : *history)
            for (const Action& action : step.actions)
                bytes += action.absent.size() + action.substitution.Bytes() + action.pairs.Bytes();
    return bytes;
}

#include "LineIndex.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace {

// An edit before the pending step takes the step back to itself when that crosses at most the
// lines divided by this, a tenth of them; farther back, the step is settled and a new one starts.
constexpr std::size_t StepBackDivisor = 10;

} // namespace

LineIndex::LineIndex() {
    Reset(std::string_view());
}

void LineIndex::Reset(std::string_view text) {
    std::vector<std::size_t> starts;
    starts.reserve(text.size() / 32 + 2);
    starts.push_back(0);
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* at = begin; at != end;) {
        const void* lf = std::memchr(at, '\n', static_cast<std::size_t>(end - at));
        if (lf == nullptr) break;
        at = static_cast<const char*>(lf) + 1;
        starts.push_back(static_cast<std::size_t>(at - begin));
    }
    starts.push_back(text.size());
    Reset(GapBuffer<std::size_t>(std::span<const std::size_t>(starts), RoomForEdits));
}

void LineIndex::Reset(GapBuffer<std::size_t>&& starts) {
    // Room for the lines of the first edits, made first so that a failure leaves the index.
    starts.Reserve(RoomForEdits);
    starts_ = std::move(starts);
    stepLine_ = LineCount();
    stepDelta_ = 0;
}

std::size_t LineIndex::LineStart(std::size_t line) const {
    const std::size_t start = starts_[line];
    return line > stepLine_ ? start + stepDelta_ : start;
}

std::size_t LineIndex::LineOf(std::size_t position) const {
    // The last line whose start is not beyond position.
    std::size_t low = 0;
    std::size_t high = LineCount() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (LineStart(middle) <= position)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

void LineIndex::ApplyStepUpTo(std::size_t line) {
    if (stepDelta_ != 0) starts_.AddToRange(stepLine_ + 1, line + 1, stepDelta_);
    stepLine_ = line;
    if (stepLine_ >= LineCount()) {
        stepLine_ = LineCount();
        stepDelta_ = 0;
    }
}

void LineIndex::TakeStepBackTo(std::size_t line) {
    if (stepDelta_ != 0) starts_.AddToRange(line + 1, stepLine_ + 1, std::size_t{0} - stepDelta_);
    stepLine_ = line;
}

// Every start after line moves by delta (the text's length included).
void LineIndex::ShiftAfter(std::size_t line, std::ptrdiff_t delta) {
    const auto step = static_cast<std::size_t>(delta);
    if (stepDelta_ == 0) {
        stepLine_ = line;
        stepDelta_ = step;
    } else if (line >= stepLine_) {
        ApplyStepUpTo(line);
        stepDelta_ += step;
    } else if (line + LineCount() / StepBackDivisor >= stepLine_) {
        TakeStepBackTo(line);
        stepDelta_ += step;
    } else {
        // Far before the step: settle it entirely and start a new one here.
        ApplyStepUpTo(LineCount());
        stepLine_ = line;
        stepDelta_ = step;
    }
}

void LineIndex::Inserted(std::size_t position, std::string_view bytes) {
    if (bytes.empty()) return;
    // Room for the new starts before anything changes, so that running out of memory leaves the
    // index as it was, and an edit taken back into the room it left needs no memory at all.
    const auto breaks = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    starts_.MakeRoom(breaks);
    const std::size_t line = LineOf(position);
    ShiftAfter(line, static_cast<std::ptrdiff_t>(bytes.size()));
    if (breaks == 0) return;
    // The new starts are exact, and so must be everything before the first one still stepped.
    if (stepLine_ < line + 1) ApplyStepUpTo(line + 1);
    // All between line and the next one, a batch at a time into the room made above.
    std::array<std::size_t, 256> batch;
    std::size_t batched = 0;
    std::size_t at = line + 1;
    for (std::size_t lf = bytes.find('\n'); lf != std::string_view::npos;
         lf = bytes.find('\n', lf + 1)) {
        batch[batched++] = position + lf + 1;
        if (batched < batch.size()) continue;
        starts_.Insert(at, std::span<const std::size_t>(batch.data(), batched));
        at += batched;
        batched = 0;
    }
    starts_.Insert(at, std::span<const std::size_t>(batch.data(), batched));
    stepLine_ += breaks;
}

void LineIndex::Removed(std::size_t position, std::size_t count) {
    if (count == 0) return;
    const std::size_t first = LineOf(position);
    const std::size_t last = LineOf(position + count);
    if (last > first) {
        // The starts first+1..last lie inside the removed bytes.
        if (stepLine_ < last) ApplyStepUpTo(last);
        starts_.Erase(first + 1, last - first);
        stepLine_ -= last - first;
    }
    ShiftAfter(first, -static_cast<std::ptrdiff_t>(count));
}

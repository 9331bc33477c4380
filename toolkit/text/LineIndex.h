#pragma once

#include "GapBuffer.h"

#include <cstddef>
#include <string_view>

// Where each line of a byte text starts. A line ends with its LF (a CR before it belongs to the
// break); the text after the last LF is a line too, empty when the text ends with a break, so
// there is always at least one line.
//
// An edit moves every later line start. With millions of lines, adding the shift to all of them
// on every key press would cost milliseconds, so the shift is kept as one pending step: starts
// after stepLine_ still lack stepDelta_. The step is applied only across the lines between the
// old and the new place of an edit, which for typing in one place is nothing at all.
class LineIndex {
public:
    // Room for the starts of the lines the first edits add, kept whenever a whole text is indexed.
    static constexpr std::size_t RoomForEdits = 1024;

    LineIndex();

    // Indexes a whole text anew.
    void Reset(std::string_view text);
    // Takes over the starts of a text's lines found elsewhere: each line's first byte, then the
    // text's length.
    void Reset(GapBuffer<std::size_t>&& starts);

    std::size_t LineCount() const { return starts_.size() - 1; }
    std::size_t LineStart(std::size_t line) const;
    // The line holding the byte at position; the text's length lies on the last line.
    std::size_t LineOf(std::size_t position) const;

    // Keeps the index in step with an edit of the text: bytes inserted at position, or count
    // bytes removed from position on.
    void Inserted(std::size_t position, std::string_view bytes);
    void Removed(std::size_t position, std::size_t count);

private:
    void ShiftAfter(std::size_t line, std::ptrdiff_t delta);
    void ApplyStepUpTo(std::size_t line);
    void TakeStepBackTo(std::size_t line);

    // Start of every line, and the text's length after the last one.
    GapBuffer<std::size_t> starts_;
    std::size_t stepLine_ = 0;
    std::size_t stepDelta_ = 0; // added modulo 2^64, so a negative shift needs no sign
};

#include "PaneLayout.h"

#include "LayoutLimits.h"

#include <algorithm>

using namespace pane_layout;

// ---------------------------------------------------------------------------------------------
// Idle work: a slice at a time while the window has nothing else to do

// Wraps the lines so that the scroll bar comes to count the rows exactly. The slice asks
// whether it is over every few lines or every piece of a long line, so input waits little.
std::size_t PaneLayout::CountRows(const SliceOver& sliceOver) {
    std::size_t measured = 0;
    // An overlong line is wrapped a piece at a time, over as many slices as it takes.
    while (unfinishedLine_ != std::string::npos && !FinishLine()) {
        measured += WrapSliceBytes;
        if (sliceOver(measured)) return measured;
    }
    const std::size_t lines = lineRows_.Lines();
    const double width = screen_.WrapWidth(); // asked once: the count takes millions of lines
    std::size_t lookedAt = 0;                 // bytes since the slice was last asked
    while (scanLine_ < lines) {
        if (((scanLine_ & 31) == 0 || lookedAt >= WrapSliceBytes)) {
            if (sliceOver(measured)) break;
            lookedAt = 0;
        }
        const std::size_t before = measured;
        const std::size_t bytes = LineBytes(scanLine_);
        const bool counted = lineRows_.Rows(scanLine_) != 0;
        if (!counted && FitsOneRow(scanLine_, width)) {
            NoteLineRows(scanLine_, 1);
            measured += bytes;
        } else if (!counted) {
            const auto cached = rows_.find(scanLine_);
            if (cached != rows_.end() && cached->second.complete) {
                NoteLineRows(scanLine_, cached->second.starts.size());
            } else if (bytes > WrapSliceBytes) {
                // Taken up by the next slice, a piece at a time.
                unfinishedLine_ = scanLine_++;
                break;
            } else {
                NoteLineRows(scanLine_, RowStarts(scanLine_).size());
            }
            measured += bytes + 16;
        } else {
            measured += 1;
        }
        lookedAt += measured - before;
        ++scanLine_;
    }
    return measured;
}

// Wraps a slice more of the line left unfinished; true once it is whole.
bool PaneLayout::FinishLine() {
    const std::size_t line = unfinishedLine_;
    if (line >= document_.LineCount()) {
        unfinishedLine_ = std::string::npos;
        return true;
    }
    auto found = rows_.find(line);
    if (found == rows_.end())
        found = rows_.emplace(line, WrappedRows{{document_.LineStart(line)}, false}).first;
    WrappedRows& rows = found->second;
    if (!rows.complete)
        rows.complete =
            WrapRows(line, rows.starts, nullptr, 0, rows.starts.back() + WrapSliceBytes);
    if (!rows.complete) return false;
    NoteLineRows(line, rows.starts.size());
    unfinishedLine_ = std::string::npos;
    // Counted, its rows are kept only where they may be shown: on screen, at the caret, or on
    // the last screen, where the scroll bars' range ends.
    const std::size_t screen = screen_.ShownRows();
    const std::size_t top = screen_.ShownFromLine();
    const bool shown = (line >= top && line <= top + screen) ||
                       line + screen >= document_.LineCount() || line == screen_.CaretLine();
    if (!shown) rows_.erase(found);
    return true;
}

// Measures the lines' widths; a line too long for one slice is measured a piece at a time.
std::size_t PaneLayout::MeasureWidths(const SliceOver& sliceOver) {
    std::size_t measured = 0;
    std::size_t lookedAt = 0; // bytes since the slice was last asked
    const std::size_t lines = document_.LineCount();
    while (scanLine_ < lines) {
        if ((scanLine_ & 31) == 0 || lookedAt >= WrapSliceBytes) {
            if (sliceOver(measured)) break;
            lookedAt = 0;
        }
        const std::size_t end = document_.LineEnd(scanLine_);
        // An edit may have shortened the line measured so far.
        const std::size_t start = std::min(document_.LineStart(scanLine_) + scanOffset_, end);
        const std::size_t piece = std::min(end - start, WrapSliceBytes);
        EachPiece(document_, start, start + piece, [this](std::string_view bytes, std::size_t) {
            for (const char byte : bytes)
                scanWidth_ += Advance(static_cast<unsigned char>(byte), scanWidth_);
            return true;
        });
        measured += piece + 2;
        lookedAt += piece + 2;
        if (start + piece < end) {
            scanOffset_ += piece;
            continue;
        }
        widest_ = std::max(widest_, scanWidth_);
        scanOffset_ = 0;
        scanWidth_ = 0;
        ++scanLine_;
    }
    return measured;
}

#include "ByteView.h"

#include "ByteViewInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <new>

using namespace byte_view;

// ---------------------------------------------------------------------------------------------
// The layout's font and screen, and its idle work

void ByteView::MeasureFont() {
    paneFont_ = PaneFont::Of(font());
    layout_.SetAdvances(paneFont_.advances);
}

int ByteView::VisibleRows() const {
    return std::max(1, (viewport()->height() - Margin) / paneFont_.lineHeight);
}

std::vector<std::size_t> ByteView::RowStarts(std::size_t line) const {
    return layout_.RowStarts(line);
}

namespace {

qint64 ThreadCpuNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

} // namespace

namespace detail {

IdleClock& ByteViewIdleClock() {
    static IdleClock clock{[] {
        return static_cast<qint64>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count());
    }};
    return clock;
}

} // namespace detail

ByteView::SliceClock ByteView::StartIdleSlice() {
    SliceClock clock;
    clock.started = IdleNow();
    clock.wall.start();
    clock.cpuStart = ThreadCpuNanoseconds();
    return clock;
}

void ByteView::EndIdleSlice(const SliceClock& clock, std::size_t bytes) {
    SyncScrollBarsWhileCounting();
    if (sliceObserver_)
        sliceObserver_(
            IdleSlice{clock.wall.nsecsElapsed(), ThreadCpuNanoseconds() - clock.cpuStart, bytes});
}

namespace {

// A slice ends after a few milliseconds by the clock, or after so many bytes whatever it says.
PaneLayout::SliceOver SliceOverAt(qint64 started) {
    return [started](std::size_t measured) {
        return measured >= ScanBytes || IdleNow() - started >= ScanMilliseconds;
    };
}

} // namespace

// With wrap on, the layout counts the rows a slice at a time, so the scroll bar comes to count
// them exactly.
void ByteView::ScanRows() {
    // Counts given up for want of memory are tried again.
    if (layout_.CountsForgotten()) {
        try {
            layout_.ResetRowCounts();
        } catch (const std::bad_alloc&) {
            scanTimer_.stop();
            return;
        }
    }
    // Bringing the scroll bars up to the count sums the rows of the whole text, which at tens of
    // millions of lines costs as much as a slice of counting: when it is due, it is a slice of
    // its own, so that no slice holds the window up for both; so are the exact figures at the
    // end.
    const bool syncDue = countSyncAt_ < 0 || IdleNow() - countSyncAt_ >= CountSyncMilliseconds;
    const bool counted = layout_.RowsCounted();
    if ((syncDue && !syncedAlone_) || counted) {
        syncedAlone_ = true;
        if (counted) scanTimer_.stop();
        EndIdleSlice(StartIdleSlice(), 0);
        return;
    }
    syncedAlone_ = false;
    const SliceClock clock = StartIdleSlice();
    EndIdleSlice(clock, layout_.CountRows(SliceOverAt(clock.started)));
}

// Without wrap, the layout measures the lines' widths a slice at a time.
void ByteView::ScanWidths() {
    const SliceClock clock = StartIdleSlice();
    const std::size_t measured = layout_.MeasureWidths(SliceOverAt(clock.started));
    if (layout_.WidthsMeasured()) scanTimer_.stop();
    EndIdleSlice(clock, measured);
}

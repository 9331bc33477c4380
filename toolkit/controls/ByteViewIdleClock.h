#pragma once

// The clock the pane's idle count goes by: when a slice has worked long enough, and when the
// scroll bars are due to follow the count again. The tests move it on by hand, so that what
// they check of those decisions holds however fast the machine is; the program itself never
// changes it.

#include <QtGlobal>

namespace detail {

struct IdleClock {
    // Milliseconds on a clock that never goes back.
    qint64 (*milliseconds)();
};

IdleClock& ByteViewIdleClock();

} // namespace detail

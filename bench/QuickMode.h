#pragma once

// A benchmark's quick mode, with ZW_BENCH_QUICK set (and not "0"): a text of a MiB or less and
// one run of each figure, so that a test sees within seconds whether the benchmark's checks of
// its results hold. Its figures mean nothing. Children inherit it with the environment.

#include <cstdlib>
#include <cstring>

inline bool QuickMode() {
    const char* quick = std::getenv("ZW_BENCH_QUICK");
    return quick != nullptr && *quick != '\0' && std::strcmp(quick, "0") != 0;
}

// `normal` as the benchmark measures, `quick` in quick mode.
template <typename Value> Value QuickOr(Value normal, Value quick) {
    return QuickMode() ? quick : normal;
}

#pragma once

// The text sizes a benchmark measures, as its command line gives them in MiB.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "QuickMode.h"

constexpr std::size_t OneMiB = 1024 * 1024;

// The sizes in argv[1..], 1 to 1024 MiB each; `normal` where none are given, one MiB in quick
// mode. Nothing, after the usage told on stderr, where an argument is not such a size.
inline std::optional<std::vector<std::size_t>>
SizesFromArguments(const char* bench, int argc, char** argv, std::vector<std::size_t> normal) {
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        const unsigned long mib = std::strtoul(argv[i], &end, 10);
        if (end == argv[i] || *end != '\0' || mib == 0 || mib > 1024) {
            std::fprintf(stderr, "usage: %s [MiB, 1 to 1024] ...\n", bench);
            return std::nullopt;
        }
        sizes.push_back(mib * OneMiB);
    }
    if (sizes.empty()) sizes = QuickOr<std::vector<std::size_t>>(std::move(normal), {OneMiB});
    return sizes;
}

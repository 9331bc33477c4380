#pragma once

#include "ByteTranslate.h"

#include <cstddef>
#include <cstdint>

// Rewrites bytes[0, size) through the substitution where they lie and tells what changed: the
// offset of each rewritten byte goes to offsets and its old value to before, in order. Both
// need RewriteRoom(size) entries: past the last one, a few are written without meaning.
// Returns how many bytes changed. A byte that stays is not written, so memory with nothing to
// change stays clean. Throws std::invalid_argument for a kernel this processor lacks.
std::size_t Rewrite(Kernel kernel, const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                    std::uint32_t* offsets, char* before);
// The same with FastestKernel(), chosen once.
std::size_t Rewrite(const ByteSubstitution& pairs, char* bytes, std::uint32_t size,
                    std::uint32_t* offsets, char* before);

constexpr std::size_t RewriteRoom(std::size_t size) {
    return size + 64;
}

#pragma once

// Where the buffers of a text (its bytes, its line starts) take their memory from: the tests step
// in here to make memory run out, as they do for operator new. The program itself never changes
// these.

#include <cstddef>

namespace detail {

struct TextMemory {
    // As realloc and aligned_alloc: nullptr when the memory cannot be had, the old block kept.
    void* (*reallocate)(void* memory, std::size_t bytes);
    void* (*allocateAligned)(std::size_t alignment, std::size_t bytes);
    // Memory that reads as zero, in fresh pages that nothing has to fill (nullptr when it
    // cannot be had), and its return.
    void* (*allocateZeroed)(std::size_t bytes);
    void (*releaseZeroed)(void* memory, std::size_t bytes);
};

TextMemory& TextMemorySeams();

} // namespace detail

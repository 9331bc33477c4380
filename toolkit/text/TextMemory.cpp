#include "TextMemory.h"

#include <cstdlib>

namespace detail {

TextMemory& TextMemorySeams() {
    static TextMemory seams{
        [](void* memory, std::size_t bytes) { return std::realloc(memory, bytes); },
        [](std::size_t alignment, std::size_t bytes) {
            return std::aligned_alloc(alignment, bytes);
        },
        [](std::size_t bytes) { return std::calloc(1, bytes); },
    };
    return seams;
}

} // namespace detail

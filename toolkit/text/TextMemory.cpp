#include "TextMemory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace detail {

TextMemory& TextMemorySeams() {
    static TextMemory seams{
        [](void* memory, std::size_t bytes) { return std::realloc(memory, bytes); },
        [](std::size_t alignment, std::size_t bytes) {
            return std::aligned_alloc(alignment, bytes);
        },
        // Mapped afresh, not from malloc: calloc would fill memory it takes back from earlier
        // blocks, and whether it does depends on what the process freed before.
        [](std::size_t bytes) -> void* {
            void* memory =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            return memory == MAP_FAILED ? nullptr : memory;
        },
        [](void* memory, std::size_t bytes) { munmap(memory, bytes); },
    };
    return seams;
}

} // namespace detail

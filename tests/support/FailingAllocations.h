#pragma once

// Makes allocations fail as when memory runs out: the program's operator new and the memory the
// text's buffers take (bytes, line starts) alike. Include it in exactly one source file of a test
// program.

#include "TextMemory.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace FailingAllocations {

// While not negative, the allocations still to succeed; the next one fails, once.
inline long Left = -1;
// While not zero, every allocation of at least so many bytes fails.
inline std::size_t FromSize = 0;
// While set, memory stays short: after the allocation Left counts down to, every later one fails
// too, as the work of taking a failed edit back would.
inline bool StaysShort = false;

// Whether an allocation of size bytes is to fail, counting it.
inline bool Fails(std::size_t size) {
    if (Left == 0) {
        if (!StaysShort) Left = -1;
        return true;
    }
    if (Left > 0) --Left;
    return FromSize != 0 && size >= FromSize;
}

inline void* Reallocate(void* memory, std::size_t bytes) {
    return Fails(bytes) ? nullptr : std::realloc(memory, bytes);
}

inline void* AllocateAligned(std::size_t alignment, std::size_t bytes) {
    return Fails(bytes) ? nullptr : std::aligned_alloc(alignment, bytes);
}

// In place before main, so that a test's first text already takes its memory here.
inline const bool TextMemoryFails =
    (detail::TextMemorySeams() = detail::TextMemory{&Reallocate, &AllocateAligned}, true);

} // namespace FailingAllocations

// The memory comes from malloc, which GCC would take for a mismatch with delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    if (FailingAllocations::Fails(size)) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

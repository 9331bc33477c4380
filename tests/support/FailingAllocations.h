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

inline void* AllocateZeroed(std::size_t bytes) {
    return Fails(bytes) ? nullptr : std::calloc(1, bytes);
}

inline void ReleaseZeroed(void* memory, std::size_t) {
    std::free(memory);
}

// In place before main, so that a test's first text already takes its memory here.
inline const bool TextMemoryFails =
    (detail::TextMemorySeams() =
         detail::TextMemory{&Reallocate, &AllocateAligned, &AllocateZeroed, &ReleaseZeroed},
     true);

} // namespace FailingAllocations

// Every replaceable form of operator new and delete, so that each allocation counts and each
// block goes back the way it came: a form left out would stay with the run time's own (or the
// address sanitizer's) allocator, whose blocks the free below would then mismatch. GoogleTest
// itself takes memory with the nothrow form.
namespace FailingAllocations {

inline void* Allocate(std::size_t size, std::size_t alignment) noexcept {
    if (Fails(size)) return nullptr;
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    // aligned_alloc takes whole multiples of the alignment only.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

inline void* AllocateOrThrow(std::size_t size, std::size_t alignment) {
    if (void* memory = Allocate(size, alignment)) return memory;
    throw std::bad_alloc();
}

} // namespace FailingAllocations

// The memory comes from malloc, which GCC would take for a mismatch with delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    return FailingAllocations::AllocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return FailingAllocations::AllocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return FailingAllocations::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return FailingAllocations::AllocateOrThrow(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return FailingAllocations::Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return FailingAllocations::Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return FailingAllocations::Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return FailingAllocations::Allocate(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

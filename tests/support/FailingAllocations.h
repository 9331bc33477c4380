#pragma once

// Makes allocations fail as when memory runs out, by replacing the program's operator new.
// Include it in exactly one source file of a test program.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace FailingAllocations {

// While not negative, the allocations still to succeed; the next one fails, once.
inline long Left = -1;
// While not zero, every allocation of at least so many bytes fails.
inline std::size_t FromSize = 0;

} // namespace FailingAllocations

// The memory comes from malloc, which GCC would take for a mismatch with delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    using namespace FailingAllocations;
    if (Left == 0) {
        Left = -1;
        throw std::bad_alloc();
    }
    if (Left > 0) --Left;
    if (FromSize != 0 && size >= FromSize) throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

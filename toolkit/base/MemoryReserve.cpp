#include "MemoryReserve.h"

#include <sys/mman.h>

namespace memory_reserve {

namespace {

// Only the address space is held: a limit on it (ulimit -v) is what the program meets, and the
// pages are never touched, so the reserve costs no memory.
void* held = nullptr;

void* Map(std::size_t bytes) noexcept {
    void* memory =
        mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

} // namespace

void Take() noexcept {
    if (held == nullptr) held = Map(Size);
}

void Release() noexcept {
    if (held == nullptr) return;
    munmap(held, Size);
    held = nullptr;
}

bool Held() noexcept {
    return held != nullptr;
}

bool Available(std::size_t bytes) noexcept {
    void* probe = Map(bytes);
    if (probe == nullptr) return false;
    munmap(probe, bytes);
    return true;
}

} // namespace memory_reserve

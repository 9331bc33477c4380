#pragma once

#include <cstddef>

// Address space held back for telling the user that memory ran out. A command that finds no
// memory is undone; the error box that says so needs some of its own (its window, its font, its
// picture), which the command may have left nobody. The reserve is taken while memory is there and
// given back only while such a box is up.
namespace memory_reserve {

// What the reserve holds: room for an error box with all it draws, several times over.
inline constexpr std::size_t Size = std::size_t{32} << 20;

// Takes the reserve unless it is held; without the memory it is tried again at the next call.
void Take() noexcept;
// Gives the reserve back for what comes next to use.
void Release() noexcept;
bool Held() noexcept;

// Whether `bytes` of address space could be had now, beyond the reserve: asked before work that
// cannot be undone once it is half done, such as building a file dialog.
bool Available(std::size_t bytes) noexcept;

} // namespace memory_reserve

// Gives the reserve back while it lives and takes it again at its end.
class MemoryReserveReleased {
public:
    MemoryReserveReleased() noexcept { memory_reserve::Release(); }
    ~MemoryReserveReleased() { memory_reserve::Take(); }
    MemoryReserveReleased(const MemoryReserveReleased&) = delete;
    MemoryReserveReleased& operator=(const MemoryReserveReleased&) = delete;
};

#include "GapBuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>

// A request memory cannot meet is answered with a null pointer, as the C library answers it,
// also under AddressSanitizer, which would otherwise end the program there.
extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

namespace {

template <typename T> std::basic_string<T> Contents(const GapBuffer<T>& buffer) {
    const std::span<const T> whole = buffer.Whole();
    return {whole.begin(), whole.end()};
}

} // namespace

// Sizes whose bytes would wrap around 2^64 must be refused as memory that cannot be had, never
// turn into a small block that the values then overrun; the buffer stays as it was.
TEST(GapBuffer, SizesBeyondMemoryAreRefusedAndTheBufferKept) {
    // 2^61 + 2 values of 8 bytes are 16 bytes modulo 2^64.
    EXPECT_THROW(GapBuffer<std::size_t>::WithRoom(SIZE_MAX / 8 + 2), std::bad_alloc);
    EXPECT_THROW(GapBuffer<char>::WithRoom(SIZE_MAX), std::bad_alloc);

    GapBuffer<char> buffer(std::span<const char>("Zeichen", 7), 1);
    for (const std::size_t room : {SIZE_MAX, SIZE_MAX - 5, SIZE_MAX / 2 + 1}) {
        EXPECT_THROW(buffer.Reserve(room), std::bad_alloc) << room;
        EXPECT_EQ(Contents(buffer), "Zeichen") << room;
    }
    buffer.PushBack('!');
    buffer.PushBack('?'); // beyond the room it was given
    EXPECT_EQ(Contents(buffer), "Zeichen!?");

    const char some[] = "abc";
    EXPECT_THROW(GapBuffer<char>(std::span<const char>(some, 3), SIZE_MAX - 1), std::bad_alloc);
}

// A large buffer starts on a page and grows from there, keeping its values; a moved buffer is
// taken whole and the one given away left empty; values written into the room count once
// filled, no more than the room holds; the memory given away holds the values in order.
TEST(GapBuffer, LargeBuffersGrowAndMoveWithTheirValues) {
    GapBuffer<std::size_t> starts = GapBuffer<std::size_t>::WithRoom(std::size_t{1} << 18);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(starts.Room().data()) % 4096, 0u);
    for (std::size_t i = 0; i < (std::size_t{1} << 19); ++i)
        starts.PushBack(i * 3);
    GapBuffer<std::size_t> moved = std::move(starts);
    EXPECT_TRUE(starts.empty());
    ASSERT_EQ(moved.size(), std::size_t{1} << 19);
    const std::span<const std::size_t> whole = moved.Whole();
    for (std::size_t i = 0; i < moved.size(); i += 4099)
        ASSERT_EQ(whole[i], i * 3);

    moved.Reserve(2);
    const std::span<std::size_t> room = moved.Room();
    ASSERT_GE(room.size(), 2u);
    room[0] = 7;
    room[1] = 8;
    moved.Fill(1);
    EXPECT_EQ(moved.Whole().back(), 7u);
    moved.Fill(room.size() + 5);
    EXPECT_EQ(moved.size(), (std::size_t{1} << 19) + room.size());

    std::size_t count = 0;
    const GapBuffer<std::size_t>::Memory memory = moved.Release(count);
    EXPECT_EQ(count, (std::size_t{1} << 19) + room.size());
    EXPECT_EQ(moved.size(), 0u);
    EXPECT_EQ(memory.get()[3], 9u);
    EXPECT_EQ(memory.get()[1u << 19], 7u);
}

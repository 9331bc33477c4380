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

std::string Contents(const GapBuffer<char>& buffer) {
    std::string out(buffer.size(), '\0');
    buffer.CopyOut(0, buffer.size(), out.data());
    return out;
}

} // namespace

// Sizes whose bytes would wrap around 2^64 must be refused as memory that cannot be had, never
// turn into a small block that the values then overrun; the buffer stays as it was.
TEST(GapBuffer, SizesBeyondMemoryAreRefusedAndTheBufferKept) {
    // 2^61 + 2 values of 8 bytes are 16 bytes modulo 2^64.
    EXPECT_THROW(GapBuffer<std::size_t>::WithRoom(SIZE_MAX / 8 + 2), std::bad_alloc);
    EXPECT_THROW(GapBuffer<char>::WithRoom(SIZE_MAX), std::bad_alloc);

    GapBuffer<char> buffer = GapBuffer<char>::WithRoom(4);
    buffer.Insert(0, std::span<const char>("Zeichen", 7));
    buffer.Insert(3, 'X'); // a gap in the middle
    for (const std::size_t room : {SIZE_MAX, SIZE_MAX - 5, SIZE_MAX / 2 + 1}) {
        EXPECT_THROW(buffer.Reserve(room), std::bad_alloc) << room;
        EXPECT_EQ(Contents(buffer), "ZeiXchen") << room;
    }
    buffer.Insert(8, '!');
    EXPECT_EQ(Contents(buffer), "ZeiXchen!");

    const char some[] = "abc";
    EXPECT_THROW(GapBuffer<char>(std::span<const char>(some, 3), SIZE_MAX - 1), std::bad_alloc);
}

// A large buffer starts on a page and grows from there, keeping its values; a moved buffer is
// taken whole and the one given away left empty.
TEST(GapBuffer, LargeBuffersGrowAndMoveWithTheirValues) {
    GapBuffer<std::size_t> starts = GapBuffer<std::size_t>::WithRoom(std::size_t{1} << 18);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(starts.Room().data()) % 4096, 0u);
    for (std::size_t i = 0; i < (std::size_t{1} << 19); ++i)
        starts.PushBack(i * 3);
    GapBuffer<std::size_t> moved = std::move(starts);
    EXPECT_TRUE(starts.empty());
    ASSERT_EQ(moved.size(), std::size_t{1} << 19);
    for (std::size_t i = 0; i < moved.size(); i += 4099)
        ASSERT_EQ(moved[i], i * 3);
    moved.Insert(5, 7);
    moved.Erase(0, 1);
    EXPECT_EQ(moved[3], 12u);
    EXPECT_EQ(moved[4], 7u);
    EXPECT_EQ(moved[5], 15u);
}

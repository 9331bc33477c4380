#pragma once

#include "TextMemory.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

// A sequence of trivially copyable values that grows at its end, with room after its last value
// to write more in place. Holds a text as it is read and its line starts as a pass over it finds
// them, until the document takes both over without a copy (Release). The name stays from when
// it took edits anywhere; the room after the values is all that is left of its gap.
template <typename T> class GapBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    struct FreeMemory {
        void operator()(T* values) const { std::free(values); }
    };
    // Memory of the buffer's, given away with the values in it.
    using Memory = std::unique_ptr<T, FreeMemory>;

private:
    // Memory for the values, the room after them included, that is not cleared first: a whole text
    // is read or copied in at once, and clearing it before would be a second pass over it. From
    // malloc, so that growing a large one remaps its pages instead of copying them.
    struct Uninitialized {};
    class Storage {
    public:
        Storage() = default;
        Storage(std::size_t size, Uninitialized) { resize(size); }
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        T* data() { return values_.get(); }
        const T* data() const { return values_.get(); }
        T& operator[](std::size_t index) { return values_.get()[index]; }
        Memory release() {
            size_ = 0;
            return std::move(values_);
        }
        // Keeps the first values that still fit. A size beyond what memory can address is
        // refused like any other that cannot be had, before its bytes are counted: counted, it
        // would wrap around to a small block.
        void resize(std::size_t size) {
            if (size > (SIZE_MAX - Page) / sizeof(T)) throw std::bad_alloc();
            if (size == 0) {
                values_.reset();
            } else if (!values_ && size * sizeof(T) >= PageAligned) {
                // Whole pages: the kernel copies a file read into them twice as fast as into
                // memory that starts inside a page. Growing keeps the start (remapped pages).
                const std::size_t bytes = (size * sizeof(T) + Page - 1) / Page * Page;
                values_.reset(
                    static_cast<T*>(detail::TextMemorySeams().allocateAligned(Page, bytes)));
                if (!values_) throw std::bad_alloc();
            } else {
                void* moved = detail::TextMemorySeams().reallocate(values_.get(), size * sizeof(T));
                if (moved == nullptr) throw std::bad_alloc();
                values_.release();
                values_.reset(static_cast<T*>(moved));
            }
            size_ = size;
        }

    private:
        static constexpr std::size_t Page = 4096;
        static constexpr std::size_t PageAligned = std::size_t{1} << 20;
        Memory values_;
        std::size_t size_ = 0;
    };

    // A buffer filled value by value grows by at least this many values at once.
    static constexpr std::size_t SmallestGrowth = 1024;

public:
    GapBuffer() = default;
    // A buffer given away is left empty.
    GapBuffer(GapBuffer&& other) noexcept { *this = std::move(other); }
    GapBuffer& operator=(GapBuffer&& other) noexcept {
        data_ = std::exchange(other.data_, Storage());
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Copies the values and leaves room for room more after them.
    GapBuffer(std::span<const T> values, std::size_t room)
        : data_(Sum(values.size(), room), Uninitialized{}), size_(values.size()) {
        if (!values.empty()) std::memcpy(data_.data(), values.data(), values.size() * sizeof(T));
    }

    // Empty, with room for values to be written in place (a file read, an index built).
    static GapBuffer WithRoom(std::size_t room) {
        GapBuffer buffer;
        buffer.Reserve(room);
        return buffer;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

    void PushBack(T value) {
        if (size_ == data_.size()) Reserve(std::max<std::size_t>(size_, SmallestGrowth));
        data_[size_++] = value;
    }

    // The room after the values, for values written there in place; Fill then counts them in.
    std::span<T> Room() { return {data_.data() + size_, data_.size() - size_}; }
    void Fill(std::size_t count) { size_ += std::min(count, data_.size() - size_); }
    // Makes the room after the values hold at least room values.
    void Reserve(std::size_t room) {
        if (data_.size() - size_ >= room) return;
        data_.resize(Sum(size_, room));
    }

    // All values as one piece of memory.
    std::span<const T> Whole() const { return {data_.data(), size_}; }

    // The values, all in one piece at the start of the memory given away: a store that keeps them
    // in slices of that memory takes them over without a copy. The buffer is left empty.
    Memory Release(std::size_t& count) {
        count = std::exchange(size_, 0);
        return data_.release();
    }

private:
    // A size that would wrap around is one memory cannot hold.
    static std::size_t Sum(std::size_t a, std::size_t b) {
        if (b > SIZE_MAX - a) throw std::bad_alloc();
        return a + b;
    }

    Storage data_;
    std::size_t size_ = 0;
};

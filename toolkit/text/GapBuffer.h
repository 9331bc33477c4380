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

// A sequence of trivially copyable values with a gap at the place of the last edit. Edits at one
// place cost only the move of the gap there; edits that follow each other (typing) cost nothing
// more. Holds a text as it is read and its line starts as a pass over it finds them, until the
// document takes both over.
template <typename T> class GapBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    struct FreeMemory {
        void operator()(T* values) const { std::free(values); }
    };
    // Memory of the buffer's, given away with the values in it.
    using Memory = std::unique_ptr<T, FreeMemory>;

private:
    // Memory for the values, the gap included, that is not cleared first: a whole text is
    // read or copied in at once, and clearing it before would be a second pass over it. From
    // malloc, so that growing a large one remaps its pages instead of copying them.
    struct Uninitialized {};
    class Storage {
    public:
        Storage() = default;
        Storage(std::size_t size, Uninitialized) { resize(size); }
        std::size_t size() const { return size_; }
        T* data() { return values_.get(); }
        const T* data() const { return values_.get(); }
        T& operator[](std::size_t index) { return values_.get()[index]; }
        T operator[](std::size_t index) const { return values_.get()[index]; }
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
        gapStart_ = std::exchange(other.gapStart_, 0);
        gapEnd_ = std::exchange(other.gapEnd_, 0);
        return *this;
    }

    // Copies the values and leaves room for gap more after them.
    GapBuffer(std::span<const T> values, std::size_t gap)
        : data_(Sum(values.size(), gap), Uninitialized{}), gapStart_(values.size()),
          gapEnd_(data_.size()) {
        if (!values.empty()) std::memcpy(data_.data(), values.data(), values.size() * sizeof(T));
    }

    // Empty, with room for values to be written in place (a file read, an index built).
    static GapBuffer WithRoom(std::size_t room) {
        GapBuffer buffer;
        buffer.Reserve(room);
        return buffer;
    }

    std::size_t size() const { return data_.size() - (gapEnd_ - gapStart_); }
    bool empty() const { return size() == 0; }

    T operator[](std::size_t index) const {
        return index < gapStart_ ? data_[index] : data_[index + (gapEnd_ - gapStart_)];
    }
    T& operator[](std::size_t index) {
        return index < gapStart_ ? data_[index] : data_[index + (gapEnd_ - gapStart_)];
    }

    void Insert(std::size_t at, std::span<const T> values) {
        if (values.empty()) return;
        MoveGapTo(at);
        if (gapEnd_ - gapStart_ < values.size()) Grow(values.size());
        std::memcpy(data_.data() + gapStart_, values.data(), values.size() * sizeof(T));
        gapStart_ += values.size();
    }
    void Insert(std::size_t at, T value) { Insert(at, std::span<const T>(&value, 1)); }

    void Erase(std::size_t at, std::size_t count) {
        if (count == 0) return;
        MoveGapTo(at);
        gapEnd_ += count;
    }

    // Copies count values from at on to out, across the gap.
    void CopyOut(std::size_t at, std::size_t count, T* out) const {
        const std::size_t before = at < gapStart_ ? std::min(count, gapStart_ - at) : 0;
        if (before > 0) std::memcpy(out, data_.data() + at, before * sizeof(T));
        if (count > before)
            std::memcpy(out + before, data_.data() + at + before + (gapEnd_ - gapStart_),
                        (count - before) * sizeof(T));
    }

    void PushBack(T value) {
        if (gapEnd_ != data_.size()) MoveGapTo(size());
        if (gapStart_ == gapEnd_) Reserve(std::max<std::size_t>(size(), SmallestGrowth));
        data_[gapStart_++] = value;
    }

    // The gap, moved to the end, for values written there in place; Fill then counts them in.
    std::span<T> Room() {
        MoveGapTo(size());
        return {data_.data() + gapStart_, gapEnd_ - gapStart_};
    }
    void Fill(std::size_t count) { gapStart_ += std::min(count, gapEnd_ - gapStart_); }
    // Makes the gap, at the end, hold at least room values.
    void Reserve(std::size_t room) {
        MoveGapTo(size());
        if (gapEnd_ - gapStart_ >= room) return;
        data_.resize(Sum(gapStart_, room));
        gapEnd_ = data_.size();
    }

    // All values as one piece of memory: the gap goes to the end.
    std::span<const T> Whole() {
        MoveGapTo(size());
        return {data_.data(), size()};
    }

    // The values, all in one piece at the start of the memory given away: a store that keeps them
    // in slices of that memory takes them over without a copy. The buffer is left empty.
    Memory Release(std::size_t& count) {
        count = size();
        MoveGapTo(count);
        gapStart_ = gapEnd_ = 0;
        return data_.release();
    }

private:
    // A size that would wrap around is one memory cannot hold.
    static std::size_t Sum(std::size_t a, std::size_t b) {
        if (b > SIZE_MAX - a) throw std::bad_alloc();
        return a + b;
    }

    void MoveGapTo(std::size_t at) {
        if (at < gapStart_) {
            const std::size_t count = gapStart_ - at;
            std::memmove(data_.data() + gapEnd_ - count, data_.data() + at, count * sizeof(T));
            gapStart_ = at;
            gapEnd_ -= count;
        } else if (at > gapStart_) {
            const std::size_t count = at - gapStart_;
            std::memmove(data_.data() + gapStart_, data_.data() + gapEnd_, count * sizeof(T));
            gapStart_ += count;
            gapEnd_ += count;
        }
    }

    // The gap grows with the text, so that a run of insertions costs linear time in all.
    void Grow(std::size_t needed) {
        const std::size_t oldSize = data_.size();
        const std::size_t tail = oldSize - gapEnd_;
        const std::size_t extra = std::max({needed, std::size_t{4096}, size() / 16});
        data_.resize(Sum(oldSize, extra));
        std::memmove(data_.data() + gapEnd_ + extra, data_.data() + gapEnd_, tail * sizeof(T));
        gapEnd_ += extra;
    }

    Storage data_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

// A sequence of trivially copyable values with a gap at the place of the last edit. Edits at one
// place cost only the move of the gap there; edits that follow each other (typing) cost nothing
// more. Holds the text's bytes and the line index's starts alike.
template <typename T> class GapBuffer {
    static_assert(std::is_trivially_copyable_v<T>);

    // Memory for the values, the gap included, that is not cleared first: a whole text is
    // copied in at once, and clearing it before would be a second pass over it.
    struct Uninitialized {};
    class Storage {
    public:
        Storage() = default;
        Storage(std::size_t size, Uninitialized) : values_(new T[size]), size_(size) {}
        std::size_t size() const { return size_; }
        T* data() { return values_.get(); }
        const T* data() const { return values_.get(); }
        T& operator[](std::size_t index) { return values_[index]; }
        T operator[](std::size_t index) const { return values_[index]; }
        void resize(std::size_t size) {
            Storage bigger(size, Uninitialized{});
            if (size_ > 0) std::memcpy(bigger.data(), data(), std::min(size, size_) * sizeof(T));
            *this = std::move(bigger);
        }

    private:
        std::unique_ptr<T[]> values_;
        std::size_t size_ = 0;
    };

public:
    GapBuffer() = default;

    // Copies the values and leaves room for gap more after them.
    GapBuffer(std::span<const T> values, std::size_t gap)
        : data_(values.size() + gap, Uninitialized{}), gapStart_(values.size()),
          gapEnd_(data_.size()) {
        if (!values.empty()) std::memcpy(data_.data(), values.data(), values.size() * sizeof(T));
    }

    std::size_t size() const { return data_.size() - (gapEnd_ - gapStart_); }
    bool empty() const { return size() == 0; }

    T operator[](std::size_t index) const {
        return index < gapStart_ ? data_[index] : data_[index + (gapEnd_ - gapStart_)];
    }
    T& operator[](std::size_t index) {
        return index < gapStart_ ? data_[index] : data_[index + (gapEnd_ - gapStart_)];
    }

    // The values before and after the gap; together they are the whole sequence.
    std::span<const T> Front() const { return {data_.data(), gapStart_}; }
    std::span<const T> Back() const { return {data_.data() + gapEnd_, data_.size() - gapEnd_}; }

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

    // All values as one piece of memory: the gap goes to the end.
    std::span<const T> Whole() {
        MoveGapTo(size());
        return {data_.data(), size()};
    }

    // The values at..at+count as one piece of memory, or nullptr when the gap lies inside them.
    T* Contiguous(std::size_t at, std::size_t count) {
        if (at + count <= gapStart_) return data_.data() + at;
        if (at >= gapStart_) return data_.data() + at + (gapEnd_ - gapStart_);
        return nullptr;
    }

    // Writes values over those from at on, in place: the gap stays where it is.
    void Overwrite(std::size_t at, std::span<const T> values) {
        for (std::size_t i = 0; i < values.size(); ++i)
            (*this)[at + i] = values[i];
    }

    // Adds delta to the values first..last (exclusive), the one step the line index needs.
    void AddToRange(std::size_t first, std::size_t last, T delta) {
        for (std::size_t i = first; i < last && i < gapStart_; ++i)
            data_[i] += delta;
        const std::size_t shift = gapEnd_ - gapStart_;
        for (std::size_t i = std::max(first, gapStart_); i < last; ++i)
            data_[i + shift] += delta;
    }

private:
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
        data_.resize(oldSize + extra);
        std::memmove(data_.data() + gapEnd_ + extra, data_.data() + gapEnd_, tail * sizeof(T));
        gapEnd_ += extra;
    }

    Storage data_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
};

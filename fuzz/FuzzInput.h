#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// What the fuzz targets share: a check that stops the run where libFuzzer sees it, and the
// input read as a stream of small numbers.

inline void Check(bool condition) {
    if (!condition) std::abort();
}

// Reads the input as a stream of small numbers; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool Done() const { return at_ >= size_; }
    std::uint32_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::uint32_t Word() { return Byte() | Byte() << 8; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

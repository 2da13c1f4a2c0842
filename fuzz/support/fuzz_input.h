// A fuzzer's input read as a stream of choices: numbers in a range, flags, runs of bytes. An
// input that has run out gives zeros, so that every input, however short, stands for one run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace jex::fuzz {

class FuzzInput {
  public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t left() const { return empty() ? 0 : size_ - pos_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    bool flag() { return (byte() & 1) != 0; }
    // A number from 0 to `max`, from as few bytes as it needs.
    uint32_t number(uint32_t max) {
        uint32_t value = 0;
        for (uint32_t range = max; range != 0; range >>= 8) value = (value << 8) | byte();
        return max == UINT32_MAX ? value : value % (max + 1);
    }
    // The next `count` bytes (fewer at the end of the input).
    std::string bytes(size_t count) {
        const size_t n = count < left() ? count : left();
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    std::string rest() { return bytes(left()); }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace jex::fuzz

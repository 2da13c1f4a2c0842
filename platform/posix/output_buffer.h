// The renderer's bytes for the terminal as they are put together: a growing block of bytes with
// the few string operations the renderer uses. Appending is inline, and the short appends that
// make most of a render (a glyph, a cursor move, a colour change) copy their bytes one by one
// instead of calling memcpy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace jex {

class OutputBuffer {
  public:
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const char* data() const { return bytes_.get(); }
    char back() const { return bytes_[size_ - 1]; }
    operator std::string_view() const { return {bytes_.get(), size_}; }

    void clear() { size_ = 0; }
    void pop_back() { --size_; }
    // Cuts the bytes back to `n`, or adds zero bytes up to it.
    void resize(size_t n) {
        if (n > size_) {
            reserve(n);
            std::memset(bytes_.get() + size_, 0, n - size_);
        }
        size_ = n;
    }
    void swap(OutputBuffer& other) {
        std::swap(bytes_, other.bytes_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

    // Room for `n` more bytes at the end, to be written there and taken in by extend().
    char* tail(size_t n) {
        if (capacity_ - size_ < n) reserve(size_ + n);
        return bytes_.get() + size_;
    }
    void extend(size_t n) { size_ += n; }

    void append(const char* s, size_t n) {
        if (capacity_ - size_ < n) reserve(size_ + n);
        char* to = bytes_.get() + size_;
        if (n <= kShort) {
            for (size_t i = 0; i < n; ++i) to[i] = s[i];
        } else {
            std::memcpy(to, s, n);
        }
        size_ += n;
    }
    void append(std::string_view s) { append(s.data(), s.size()); }
    // `n` bytes of `s` from `pos` (as many as there are).
    void append(std::string_view s, size_t pos, size_t n) { append(s.substr(pos, n)); }
    OutputBuffer& operator+=(std::string_view s) {
        append(s.data(), s.size());
        return *this;
    }
    OutputBuffer& operator+=(const std::string& s) {
        append(s.data(), s.size());
        return *this;
    }
    OutputBuffer& operator+=(char c) {
        if (capacity_ == size_) reserve(size_ + 1);
        bytes_[size_++] = c;
        return *this;
    }

  private:
    static constexpr size_t kShort = 16;
    void reserve(size_t n) {
        if (n <= capacity_) return;
        const size_t capacity = std::max(n, std::max<size_t>(2 * capacity_, 4096));
        std::unique_ptr<char[]> bytes(new char[capacity]);
        if (size_ != 0) std::memcpy(bytes.get(), bytes_.get(), size_);
        bytes_ = std::move(bytes);
        capacity_ = capacity;
    }

    std::unique_ptr<char[]> bytes_;
    size_t size_ = 0, capacity_ = 0;
};

} // namespace jex

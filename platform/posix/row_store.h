// Rows of equal width kept by index: scrolling a run of rows moves the rows' indices, not their
// cells, so that the renderer's pictures of the screen follow a one-line scroll for the cost of
// the rows that come in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace jex {

template <typename T> class RowStore {
  public:
    // `rows` rows of `width` cells, each `value`, in row order.
    void assign(int rows, size_t width, T value) {
        cells_.assign(size_t(rows) * width, value);
        set_shape(rows, width);
    }
    // `rows` rows of `width` cells copied from `cells` (row after row).
    void assign(const T* cells, int rows, size_t width) {
        cells_.assign(cells, cells + size_t(rows) * width);
        set_shape(rows, width);
    }
    void clear() { assign(0, size_t(0), T{}); }
    bool empty() const { return cells_.empty(); }
    size_t size() const { return cells_.size(); } // cells
    int rows() const { return int(offsets_.size()); }
    size_t width() const { return width_; }

    T* row(int r) { return cells_.data() + offsets_[size_t(r)]; }
    const T* row(int r) const { return cells_.data() + offsets_[size_t(r)]; }
    // Whether rows r..r+n-1 lie one after the other, so that they can be read as one run.
    bool in_one_run(int r, int n) const {
        return offsets_[size_t(r + n - 1)] == offsets_[size_t(r)] + size_t(n - 1) * width_;
    }

    void fill(T value) { std::fill(cells_.begin(), cells_.end(), value); }
    // Rows first..first+n-1, each cell `value`: the first row filled, the others copied from it.
    void fill_rows(int first, int n, T value) {
        if (n <= 0) return;
        T* const model = row(first);
        std::fill_n(model, width_, value);
        for (int r = first + 1; r < first + n; ++r) std::copy_n(model, width_, row(r));
    }
    // Rows top..bottom scrolled `n` lines up (negative: down): each row holds what the row `n`
    // further on held. The rows that come in hold what the rows that went out held, for the
    // caller to fill.
    void scroll(int top, int bottom, int n) {
        const auto first = offsets_.begin() + top;
        const auto last = offsets_.begin() + bottom + 1;
        std::rotate(first, n > 0 ? first + n : last + n, last);
    }

  private:
    void set_shape(int rows, size_t width) {
        width_ = width;
        offsets_.resize(size_t(rows));
        for (size_t r = 0; r < offsets_.size(); ++r) offsets_[r] = r * width;
    }

    std::vector<T> cells_;
    std::vector<size_t> offsets_; // by row: where in cells_ its cells begin
    size_t width_ = 0;
};

} // namespace jex

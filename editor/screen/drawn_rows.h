// The terminal device's window rows as last drawn (DrawnRows in editor.h): a row about to be
// drawn from a line that one of them was drawn from sends their bytes again. Looked at for
// every row of a redrawn window, so the lookups are inline.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "editor/core/editor.h"

namespace jex {

// Where the text lies in the store, taken once for a window's rows (drawing changes nothing).
struct TextBounds {
    const uint8_t* text;
    unsigned before_end, after_start;
    unsigned past_text; // one past the text's upper boundary byte
};
inline TextBounds text_bounds(const Editor& ed) {
    const FileState& f = ed.active;
    return {f.text(), f.before_end, f.after_start, f.text_end + 2u};
}

// Where the line that starts at `start` lies in the store: from `at` (its first byte at
// `bytes`), among bytes that lie together up to `end` (the free area, or past the text's upper
// boundary byte).
struct LineSpan {
    const uint8_t* bytes;
    unsigned at, end;
    unsigned past_text;
};
inline LineSpan line_span(const TextBounds& b, uint16_t start) {
    const unsigned at = start == b.before_end + 1 ? b.after_start : start;
    return {b.text + at, at, at <= b.before_end ? b.before_end + 1 : b.past_text, b.past_text};
}

// What else than their lines and columns the rows are drawn from, and room kept for the window's
// rows up to `last`: made before a window's rows are drawn.
DrawnRowSettings drawn_row_settings(const Editor& ed);
void make_drawn_rows(Editor& ed, uint8_t last);

// Whether `kept` was drawn from the line at `line` with `settings`, as a row of `limit`
// columns would be. Its bytes end with the line's CR, and hold no other, so bytes equal to
// them are the whole line.
inline bool drawn_from(const DrawnRow& kept, const LineSpan& line, const DrawnRowSettings& settings,
                       int limit) {
    const uint8_t* t = line.bytes;
    const unsigned size = kept.line_size;
    return size != 0 && size <= line.end - line.at && kept.line[0] == t[0] &&
           limit >= kept.least_limit && limit <= kept.most_limit &&
           std::memcmp(&kept.settings, &settings, sizeof settings) == 0 &&
           std::memcmp(kept.line, t, size) == 0 &&
           kept.text_end == (line.at + size == line.past_text);
}

// The row drawn from `line` with `settings` as a row of `limit` columns among those that window row
// `row` may show again: the next row's (the window scrolled up, as moving down the text does), its
// own and the spare, which holds what the row above had (the window scrolled down). The one found
// becomes the row's own. Null if none.
inline const DrawnRow* find_drawn_row(Editor& ed, uint8_t row, const LineSpan& line,
                                      const DrawnRowSettings& settings, int limit) {
    DrawnRows& d = ed.drawn_rows;
    DrawnRow* const kept = d.kept.data();
    uint16_t* const at_row = d.at_row.data();
    uint16_t& own = at_row[row];
    if (uint16_t& next = at_row[row + 1]; drawn_from(kept[next], line, settings, limit)) {
        std::swap(own, next);
        return &kept[own];
    }
    if (drawn_from(kept[own], line, settings, limit)) return &kept[own];
    if (drawn_from(kept[d.spare], line, settings, limit)) {
        std::swap(own, d.spare);
        return &kept[own];
    }
    return nullptr;
}

// Keeps the `size` bytes sent after window row `row`'s cursor address as the row drawn from
// the line at `line`, which ends before `next`, with `settings` in `limit` columns, of which
// `line_end` were drawn when the line's end was read (-1: the row was full first), unless the
// line runs across the free area or is too long; what the row had becomes the spare.
inline void keep_drawn_row(Editor& ed, uint8_t row, const LineSpan& line, uint16_t next,
                           const DrawnRowSettings& settings, int limit, int line_end,
                           const uint8_t* sent, int size) {
    const unsigned line_size = unsigned(next) - line.at;
    if (next <= line.at || next > line.end || line_size > unsigned(kDrawnLineBytes) ||
        size > kDrawnRowBytes)
        return;
    DrawnRows& d = ed.drawn_rows;
    DrawnRow& kept = d.kept[d.spare];
    kept.settings = settings;
    kept.least_limit = uint8_t(line_end >= 0 ? line_end + 1 : limit);
    kept.most_limit = uint8_t(line_end >= 0 ? 255 : limit);
    kept.text_end = next == line.past_text;
    kept.line_size = uint16_t(line_size);
    kept.sent_size = uint16_t(size);
    std::memcpy(kept.line, line.bytes, line_size);
    std::memcpy(kept.sent, sent, size_t(size));
    std::swap(d.at_row[row], d.spare);
}

} // namespace jex

// The text buffer: one store with a gap at the cursor. Offsets and counts are 16-bit; every
// reader finds a CR boundary byte one step beyond either end of the text.
#include "editor/text/text_buffer.h"

#include <cstring>

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/screen_update.h"
#include "editor/text/byte_words.h"
#include "editor/text/cursor_state.h"
#include "editor/text/line_undelete.h"

namespace jex {

// The one holder of write access to the buffer's offsets (see BufferOffset).
struct TextBufferOwner {
    static uint16_t& writable(BufferOffset& offset) { return offset.value_; }
};

namespace {

uint16_t& writable(BufferOffset& offset) {
    return TextBufferOwner::writable(offset);
}

// The newest part of the undelete history that open_history_slot keeps in order.
constexpr uint16_t kHistoryMoveLimit = 2048;

bool is_packed(uint8_t b) {
    return (b & kPackedBit) != 0;
}

uint16_t count_crs(const uint8_t* from, uint16_t count) {
    uint16_t n = 0;
    const uint8_t* p = from;
    const uint8_t* end = from + count;
    while (p < end) {
        const void* hit = std::memchr(p, kCR, size_t(end - p));
        if (hit == nullptr) break;
        ++n;
        p = static_cast<const uint8_t*>(hit) + 1;
    }
    return n;
}

} // namespace

bool can_take_space(uint8_t b) {
    return b >= 0x20 && b <= 0x7F;
}

uint16_t count_before(const Editor& ed) {
    const FileState& f = ed.active;
    return uint16_t(f.before_end + 1 - f.text_start);
}

uint16_t count_after(const Editor& ed) {
    const FileState& f = ed.active;
    return uint16_t(f.text_end + 1 - f.after_start);
}

uint16_t free_space(const Editor& ed) {
    const FileState& f = ed.active;
    return uint16_t(f.after_start - f.before_end - 1);
}

uint8_t peek_after(const Editor& ed) {
    const FileState& f = ed.active;
    return uint8_t(f.text()[f.after_start] & ~kPackedBit);
}

uint8_t peek_before(const Editor& ed) {
    const FileState& f = ed.active;
    const uint8_t b = f.text()[f.before_end];
    return is_packed(b) ? kSpace : b;
}

bool ensure_free(Editor& ed) {
    if (free_space(ed) != 0) return true;
    pack_spaces(ed);
    if (free_space(ed) != 0) return true;
    set_error(ed, error_out_of_memory);
    return false;
}

void mark_text_changed(Editor& ed) {
    ed.active.text_changed = true;
}

bool insert_marker_before(Editor& ed, uint8_t marker) {
    if (!ensure_free(ed)) return false;
    FileState& f = ed.active;
    f.text()[++writable(f.before_end)] = marker;
    return true;
}

bool insert_before(Editor& ed, uint8_t byte) {
    if (!insert_marker_before(ed, byte)) return false;
    mark_text_changed(ed);
    return true;
}

bool insert_after(Editor& ed, uint8_t byte) {
    if (!ensure_free(ed)) return false;
    FileState& f = ed.active;
    f.text()[--writable(f.after_start)] = byte;
    mark_text_changed(ed);
    return true;
}

uint8_t delete_after(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    const uint8_t b = t[f.after_start];
    mark_text_changed(ed);
    if (is_packed(b)) {
        const bool recorded = open_history_slot(ed) || free_space(ed) != 0;
        t[f.after_start] = kSpace;
        if (recorded) t[f.after_start - 1] = uint8_t(b & ~kPackedBit);
        return b;
    }
    ++writable(f.after_start);
    return b;
}

void drop_text_after(Editor& ed, uint16_t end) {
    FileState& f = ed.active;
    if (end == f.after_start) return;
    mark_text_changed(ed);
    writable(f.after_start) = end;
}

void restore_after(Editor& ed, uint16_t count) {
    if (count == 0) return;
    FileState& f = ed.active;
    writable(f.after_start) = uint16_t(f.after_start - count);
    mark_text_changed(ed);
}

void take_stored_before(Editor& ed, uint16_t last) {
    FileState& f = ed.active;
    if (last == f.before_end) return;
    mark_text_changed(ed);
    writable(f.before_end) = last;
}

void copy_to_after(Editor& ed, uint16_t from, uint16_t count) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    std::memmove(t + f.after_start - count, t + from, count);
    writable(f.after_start) = uint16_t(f.after_start - count);
    mark_text_changed(ed);
}

void delete_stored_range(Editor& ed, uint16_t first, uint16_t last) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    const uint16_t size = uint16_t(last - first + 1);
    if (first <= f.before_end && last >= f.after_start) {
        writable(f.before_end) = uint16_t(first - 1);
        writable(f.after_start) = uint16_t(last + 1);
    } else if (first >= f.after_start) {
        std::memmove(t + f.after_start + size, t + f.after_start, size_t(first - f.after_start));
        writable(f.after_start) = uint16_t(f.after_start + size);
    } else {
        std::memmove(t + first, t + last + 1, size_t(f.before_end - last));
        writable(f.before_end) = uint16_t(f.before_end - size);
    }
    mark_text_changed(ed);
}

void remove_all_before(Editor& ed, uint8_t byte, bool keep_first) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    uint32_t out = f.text_start;
    bool kept = !keep_first;
    for (uint32_t i = f.text_start; i <= f.before_end; ++i) {
        if (t[i] == byte) {
            if (kept) continue;
            kept = true;
        }
        t[out++] = t[i];
    }
    writable(f.before_end) = uint16_t(out - 1);
}

void remove_all_after(Editor& ed, uint8_t byte, bool keep_last) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    uint32_t out = uint32_t(f.text_end) + 1;
    bool kept = !keep_last;
    for (uint32_t i = uint32_t(f.text_end) + 1; i-- > f.after_start;) {
        if (t[i] == byte) {
            if (kept) continue;
            kept = true;
        }
        t[--out] = t[i];
    }
    writable(f.after_start) = uint16_t(out);
}

void clear_text(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    writable(f.text_start) = 3;
    writable(f.text_end) = uint16_t(f.buffer_size - 3);
    writable(f.before_end) = 2;
    writable(f.after_start) = uint16_t(f.buffer_size - 2);
    t[2] = kCR;
    t[f.buffer_size - 2] = kCR;
    f.deleted_line = DeletedLine{};
    f.line_number = 1;
    f.cursor_row = 1;
    f.cursor_col = 1;
    f.cursor_screen_col = 1;
    f.horizontal_shift = 0;
    ed.redraw.page_number = 1;
    ed.redraw.page_line = 1;
}

ExpandedChar read_expanded(const Editor& ed, ExpandedReader& reader) {
    if (reader.pending) {
        reader.pending = false;
        return {kSpace, false};
    }
    const uint8_t b = ed.active.text()[reader.position];
    reader.position = uint16_t(reader.position + 1);
    const uint8_t c = uint8_t(b & ~kPackedBit);
    reader.pending = is_packed(b);
    return {c, c == kCR};
}

ScanResult scan_forward(const Editor& ed, uint16_t from, uint16_t count, uint8_t byte) {
    const uint8_t* t = ed.active.text();
    const void* hit = count == 0 ? nullptr : std::memchr(t + from, byte, count);
    if (hit == nullptr) return {false, uint16_t(from + count), 0};
    const uint16_t at = uint16_t(static_cast<const uint8_t*>(hit) - t);
    return {true, uint16_t(at + 1), uint16_t(count - (at - from) - 1)};
}

ScanResult scan_backward(const Editor& ed, uint16_t from, uint16_t count, uint8_t byte) {
    const uint8_t* t = ed.active.text();
    const uint16_t lowest = uint16_t(from + 1 - count);
    const void* hit = count == 0 ? nullptr : memrchr(t + lowest, byte, count);
    if (hit == nullptr) return {false, uint16_t(from - count), 0};
    const uint16_t at = uint16_t(static_cast<const uint8_t*>(hit) - t);
    return {true, uint16_t(at - 1), uint16_t(count - (from - at) - 1)};
}

void move_cursor_back_to(Editor& ed, uint16_t position) {
    FileState& f = ed.active;
    if (position < f.text_start) position = f.text_start;
    if (position > f.before_end) return;
    const uint16_t n = uint16_t(f.before_end - position + 1);
    uint8_t* t = f.text();
    std::memmove(t + f.after_start - n, t + position, n);
    writable(f.after_start) = uint16_t(f.after_start - n);
    writable(f.before_end) = uint16_t(position - 1);
}

void move_cursor_forward_to(Editor& ed, uint16_t position) {
    FileState& f = ed.active;
    if (position > f.text_end) position = f.text_end;
    if (position < f.after_start) return;
    const uint16_t n = uint16_t(position - f.after_start + 1);
    uint8_t* t = f.text();
    std::memmove(t + f.before_end + 1, t + f.after_start, n);
    writable(f.before_end) = uint16_t(f.before_end + n);
    writable(f.after_start) = uint16_t(position + 1);
}

uint8_t step_back(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    const uint8_t b = t[f.before_end];
    if (is_packed(b)) {
        t[f.before_end] = uint8_t(b & ~kPackedBit);
        t[--writable(f.after_start)] = kSpace;
        return kSpace;
    }
    t[--writable(f.after_start)] = b;
    --writable(f.before_end);
    return b;
}

uint8_t step_forward(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    const uint8_t b = t[f.after_start];
    if (is_packed(b)) {
        split_packed_after(ed);
    } else {
        t[++writable(f.before_end)] = b;
        ++writable(f.after_start);
    }
    return uint8_t(b & ~kPackedBit);
}

void split_packed_after(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    t[++writable(f.before_end)] = uint8_t(t[f.after_start] & ~kPackedBit);
    t[f.after_start] = kSpace;
}

LineStartResult find_line_start_back(const Editor& ed, uint16_t n) {
    const FileState& f = ed.active;
    if (n == 0) n = 1;
    uint16_t left = count_before(ed);
    if (left == 0) return {LineStart::at_top};
    if (n == 1 && f.text()[f.before_end] == kCR) return {LineStart::at_line_start};
    // The start of the line n - 1 lines up lies just after the n-th CR below the cursor. The
    // bytes before the cursor, text_start to before_end, lie in the store without a wrap.
    const uint8_t* const lowest = f.text() + f.text_start;
    const uint8_t* end = lowest + left; // one past the bytes still to search
    for (uint16_t crs = 0; crs < n; ++crs) {
        const void* hit = end == lowest ? nullptr : memrchr(lowest, kCR, size_t(end - lowest));
        if (hit == nullptr) return {LineStart::found, f.text_start, uint16_t(n - 1 - crs)};
        end = static_cast<const uint8_t*>(hit);
    }
    return {LineStart::found, uint16_t(end + 1 - f.text()), 0};
}

LineStartResult find_line_start_forward(const Editor& ed, uint16_t n) {
    const FileState& f = ed.active;
    if (n == 0) n = 1;
    const uint16_t after = count_after(ed);
    if (after == 0) return {LineStart::at_end};
    // A CR at text_end ends the last line; it never begins a further one.
    uint16_t from = f.after_start;
    uint16_t left = uint16_t(after - 1);
    uint16_t last_start = 0;
    for (uint16_t crs = 0; crs < n; ++crs) {
        const ScanResult s = scan_forward(ed, from, left, kCR);
        if (!s.found) {
            if (crs == 0) return {LineStart::no_further_line};
            return {LineStart::found, last_start, 1};
        }
        last_start = s.position;
        from = s.position;
        left = s.left;
    }
    return {LineStart::found, last_start, 0};
}

void recount_line_number(Editor& ed) {
    FileState& f = ed.active;
    f.line_number = uint16_t(1 + count_crs(f.text() + f.text_start, count_before(ed)));
}

void count_lines_since(Editor& ed) {
    FileState& f = ed.active;
    const uint16_t from = ed.saved_position;
    if (from >= f.before_end) return;
    const uint16_t passed = uint16_t(f.before_end - from);
    f.line_number = uint16_t(f.line_number + count_crs(f.text() + from + 1, passed));
}

void uncount_lines_since(Editor& ed) {
    FileState& f = ed.active;
    const uint16_t to = ed.saved_position;
    if (to <= f.after_start) return;
    const uint16_t passed = uint16_t(to - f.after_start);
    f.line_number = uint16_t(f.line_number - count_crs(f.text() + f.after_start, passed));
}

void pack_spaces(Editor& ed) {
    FileState& f = ed.active;
    uint8_t* t = f.text();
    // Before the cursor, front to back; the lower boundary CR is the first "last written" byte.
    uint16_t out = uint16_t(f.text_start - 1);
    for (uint32_t i = f.text_start; i <= f.before_end; ++i) {
        const uint8_t b = t[i];
        if (b == kSpace && can_take_space(t[out])) {
            t[out] = uint8_t(t[out] | kPackedBit);
        } else {
            ++out;
            t[out] = b;
        }
    }
    writable(f.before_end) = out;
    // After the cursor, back to front; a plain space just written takes the byte before it.
    out = uint16_t(f.text_end + 1);
    for (uint32_t i = uint32_t(f.text_end) + 1; i-- > f.after_start;) {
        const uint8_t b = t[i];
        if (out <= f.text_end && t[out] == kSpace && can_take_space(b)) {
            t[out] = uint8_t(b | kPackedBit);
        } else {
            --out;
            t[out] = b;
        }
    }
    writable(f.after_start) = out;
}

bool open_history_slot(Editor& ed) {
    FileState& f = ed.active;
    const uint16_t free = free_space(ed);
    if (free < 2) return false;
    uint16_t m = uint16_t(free - 1);
    if (m >= kHistoryMoveLimit) m = uint16_t(kHistoryMoveLimit + m % 256);
    uint8_t* t = f.text();
    const uint16_t first = uint16_t(f.after_start - m);
    std::memmove(t + first - 1, t + first, m);
    deleted_line_moved_down(f, first);
    return true;
}

// Column counting and the forced line end.

namespace {

// Puts a line end before the character at `at`, or, when `split` is set, splits the packed
// byte at `at` and puts the line end between its character and its space. Needs one free byte
// (two for a split); returns false when they are not there.
bool break_line_before(Editor& ed, uint16_t at, bool split) {
    FileState& f = ed.active;
    const uint16_t needed = split ? 2 : 1;
    if (free_space(ed) < needed) return false;
    uint8_t* t = f.text();
    if (split) {
        std::memmove(t + at + 3, t + at + 1, size_t(f.before_end - at));
        t[at] = uint8_t(t[at] & ~kPackedBit);
        t[at + 1] = kCR;
        t[at + 2] = kSpace;
    } else {
        std::memmove(t + at + 1, t + at, size_t(f.before_end - at + 1));
        t[at] = kCR;
    }
    writable(f.before_end) = uint16_t(f.before_end + needed);
    mark_text_changed(ed);
    return true;
}

// The counter after `c` columns when the next character is `ch`. Wider than 8 bits, so that a
// TAB that carries the count past 255 is seen as too long instead of wrapping to a small value.
unsigned advance_column(const Editor& ed, unsigned c, uint8_t ch) {
    if (ch == kTab) c |= ed.cfg.tab_spacing;
    return c + 1;
}

constexpr unsigned kLineLimit = 255; // a line holds at most 254 columns

// JEX itself changed the text's lines: saving over its file asks first, and the first split in
// a text is told to the user.
void note_line_split(Editor& ed) {
    FileState& f = ed.active;
    f.changed_by_jex = true;
    if (f.line_split_told) return;
    f.line_split_told = true;
    ed.line_split_notice_due = true;
}

// The packed bytes among `n` bytes, eight at a time.
unsigned count_packed(const uint8_t* p, size_t n) {
    unsigned packed = 0;
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, p + i, sizeof eight);
        packed += unsigned(top_bits_in(eight));
    }
    for (; i < n; ++i) packed += p[i] >> 7;
    return packed;
}

// The columns before the cursor, counted on from `c` columns before the byte at `from`; false
// when a CR or the column limit comes first (the whole count then handles the line).
bool count_on(const Editor& ed, unsigned from, unsigned c, unsigned& columns) {
    const FileState& f = ed.active;
    const uint8_t* t = f.text();
    // Of many bytes, a CR among them is looked for at once; with no TAB either, and too few to
    // reach the limit, they are a column each and a second for a packed one: counted in one pass.
    constexpr size_t kManyBytes = 16;
    const size_t n = f.before_end + 1u - from;
    if (n >= kManyBytes) {
        if (std::memchr(t + from, kCR, n) != nullptr) return false;
        if (c + 2 * n < kLineLimit && std::memchr(t + from, kTab, n) == nullptr) {
            columns = c + unsigned(n) + count_packed(t + from, n);
            return true;
        }
    }
    for (unsigned p = from; p <= f.before_end; ++p) {
        const uint8_t b = t[p];
        if (b == kCR) return false;
        c = advance_column(ed, c, uint8_t(b & ~kPackedBit));
        if (is_packed(b)) ++c;
        if (c >= kLineLimit) return false;
    }
    columns = c;
    return true;
}

// count_on from the cached count, when the bytes it was made over are still in place.
bool count_on_from_cache(const Editor& ed, unsigned& columns) {
    const FileState& f = ed.active;
    const ColumnCache& k = ed.column_cache;
    if (!k.known || k.tab_spacing != ed.cfg.tab_spacing || k.start < f.text_start) return false;
    const unsigned end = unsigned(k.start) + k.length;
    if (end > unsigned(f.before_end) + 1u) return false;
    const uint8_t* t = f.text();
    if (t[k.start - 1] != kCR || std::memcmp(t + k.start, k.bytes, k.length) != 0) return false;
    return count_on(ed, end, k.count, columns);
}

// Keeps the count of the line from `start` up to the cursor; the first `kept` bytes are in the
// cache already.
void cache_column(Editor& ed, uint16_t start, unsigned columns, unsigned kept = 0) {
    const FileState& f = ed.active;
    ColumnCache& k = ed.column_cache;
    const unsigned length = unsigned(f.before_end) + 1u - start;
    if (length > sizeof k.bytes) {
        k.known = false;
        return;
    }
    std::memcpy(k.bytes + kept, f.text() + start + kept, length - kept);
    k.known = true;
    k.tab_spacing = ed.cfg.tab_spacing;
    k.start = start;
    k.length = uint16_t(length);
    k.count = columns;
}

} // namespace

uint8_t column_of_cursor(Editor& ed) {
    unsigned counted = 0;
    if (peek_before(ed) == kCR) {
        cache_column(ed, uint16_t(ed.active.before_end + 1), 0);
        return 1;
    }
    if (count_on_from_cache(ed, counted)) {
        cache_column(ed, ed.column_cache.start, counted, ed.column_cache.length);
        return uint8_t(counted + 1);
    }
    // A line short of the limit is counted straight over its bytes; one that reaches it is
    // broken below, a character at a time.
    const uint16_t line_start = find_line_start_back(ed, 1).position;
    if (count_on(ed, line_start, 0, counted)) {
        cache_column(ed, line_start, counted);
        return uint8_t(counted + 1);
    }
    bool packed_once = false;
    for (;;) {
        FileState& f = ed.active;
        if (peek_before(ed) == kCR) return 1;
        const uint16_t start = find_line_start_back(ed, 1).position;
        ExpandedReader reader{start};
        unsigned c = 0;
        bool restart = false;
        bool split = false;
        while (reader.position <= f.before_end || reader.pending) {
            const bool was_pending = reader.pending;
            const uint16_t at = was_pending ? uint16_t(reader.position - 1) : reader.position;
            const uint8_t ch = read_expanded(ed, reader).character;
            unsigned next = advance_column(ed, c, ch);
            if (next >= kLineLimit && c > 0) {
                if (!break_line_before(ed, at, was_pending)) {
                    if (packed_once) {
                        set_error(ed, error_out_of_memory);
                        ed.column_cache.known = false;
                        return uint8_t(kLineLimit);
                    }
                    // Packing moves the bytes before the cursor: count again from the start.
                    pack_spaces(ed);
                    packed_once = true;
                    restart = true;
                    break;
                }
                note_line_split(ed);
                split = true;
                reader.position = uint16_t(reader.position + (was_pending ? 2 : 1));
                line_down(ed);
                request_redraw(ed, redraw_rest);
                // The rest goes on from column 1 of a new line: a view shifted for the long line
                // shifts back, and every row must show the new shift, not only those below.
                if (f.horizontal_shift != 0) request_shift_refresh(ed);
                next = advance_column(ed, 0, ch);
            }
            c = next < kLineLimit ? next : kLineLimit - 1;
        }
        if (restart) continue;
        // A line split just now is counted afresh next time.
        if (split)
            ed.column_cache.known = false;
        else
            cache_column(ed, start, c);
        return uint8_t(c + 1);
    }
}

void update_cursor_col(Editor& ed) {
    ed.active.cursor_col = column_of_cursor(ed);
}

} // namespace jex

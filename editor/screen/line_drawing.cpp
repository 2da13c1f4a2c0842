// Line drawing. A line is read from its start with packed bytes expanded, across the free area
// when it is the cursor's line; horizontal_shift display columns are skipped, and what follows
// fills the row up to its limit. Both displays go through the output primitives, so the IBM
// display gets cells at output_offset and the terminal gets characters and control strings.
#include "editor/screen/line_drawing.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "editor/core/keyboard.h"
#include "editor/screen/display.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kHardReturnMark = '<';

struct TextChar {
    uint8_t c;
    bool line_end;
    bool text_end; // the line end is the boundary byte behind the last byte of the text
};

// Reads the next character of the text, stepping over the free area at the cursor.
TextChar read_char(const Editor& ed, ExpandedReader& reader) {
    const FileState& f = ed.active;
    if (!reader.pending && reader.position == uint16_t(f.before_end + 1))
        reader.position = f.after_start;
    const bool at_boundary = !reader.pending && reader.position == uint16_t(f.text_end + 1);
    const ExpandedChar x = read_expanded(ed, reader);
    return {x.character, x.is_cr, x.is_cr && at_boundary};
}

// Display columns of a character at zero-based text column `col`: tab stops come from
// tab_spacing used as a mask.
int width_at(const Editor& ed, uint8_t c, int col) {
    if (c != kTab) return 1;
    const uint8_t mask = ed.cfg.tab_spacing;
    return (mask - (col & mask)) + 1;
}

void put_cell(Editor& ed, uint8_t c) {
    if (c < 0x20) {
        highlight_on(ed);
        put_char(ed, uint8_t(c + 0x40));
        highlight_off(ed);
    } else if (c == kDel && !ibm_display(ed)) {
        // A terminal shows nothing for DEL and would not advance: it is shown as "?", the
        // character 40h higher in seven bits, highlighted like the other control codes.
        highlight_on(ed);
        put_char(ed, '?');
        highlight_off(ed);
    } else {
        put_char(ed, c);
    }
}

// Eight stored bytes at a time, the first in the lowest byte of a word. Each byte is tested
// alone: with bit 7 cleared no sum carries into the next byte.
constexpr uint64_t kEachByte = 0x0101010101010101;
constexpr uint64_t kTopBits = kEachByte * 0x80;

// Bit 7 of each byte whose seven bits are a control code or DEL.
uint64_t controls_in(uint64_t w) {
    const uint64_t seven = w & ~kTopBits;
    return (~(seven + 0x60 * kEachByte) | (seven + kEachByte)) & kTopBits;
}

// How many of the `most` bytes from `text` on come before the first whose seven bits are a
// control code or DEL: the bytes a plain run may take.
int printable_length(const uint8_t* text, int most) {
    int i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= most; i += 8) {
            uint64_t w;
            std::memcpy(&w, text + i, 8);
            if (const uint64_t controls = controls_in(w); controls != 0)
                return i + std::countr_zero(controls) / 8;
        }
    }
    for (; i < most; ++i) {
        const uint8_t c = uint8_t(text[i] & ~kPackedBit);
        if (c < 0x20 || c == kDel) return i;
    }
    return most;
}

// Puts the `length` printable bytes from `text` on into `cells`, at most `room` cells, and
// sets `used` to the bytes taken and `n` to the cells filled; a packed pair that does not fit
// is left. Eight bytes at a time are stored across up to the first packed one (the cells past
// it are written again), which is then put as its pair; the last bytes go one at a time.
void expand_printable(const uint8_t* text, int length, uint8_t* cells, int room, int& used,
                      int& n) {
    used = 0;
    n = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes may be read and nine cells filled: eight, or fewer and a pair.
        while (used + 8 <= length && n + 9 <= room) {
            uint64_t w;
            std::memcpy(&w, text + used, 8);
            std::memcpy(cells + n, &w, 8);
            const uint64_t packed = w & kTopBits;
            if (packed == 0) {
                used += 8;
                n += 8;
                continue;
            }
            const int plain = std::countr_zero(packed) / 8;
            used += plain;
            n += plain;
            cells[n] = uint8_t(text[used] & ~kPackedBit);
            cells[n + 1] = ' ';
            n += 2;
            ++used;
        }
    }
    for (; used < length && n < room; ++used) {
        const uint8_t b = text[used];
        if (b & kPackedBit) {
            if (n + 2 > room) break;
            cells[n++] = uint8_t(b & ~kPackedBit);
            cells[n++] = ' ';
        } else {
            cells[n++] = b;
        }
    }
}

// Reads the run of plain characters at the reader (printable ASCII, one column each, and
// packed bytes: such a character and a space) into `cells`, up to `room` of them, as put_cell
// would put them one by one, and returns how many. Stops at anything else, at the free area,
// at the text's end and where a packed pair does not fit. Most of a line is such a run: it is
// read without the steps of read_char.
int read_plain_run(const Editor& ed, ExpandedReader& reader, int room, uint8_t* cells) {
    if (reader.pending) return 0;
    const FileState& f = ed.active;
    const uint16_t from = reader.position;
    // The run ends at the free area or the text's end, whichever comes first; neither lies
    // past the store's last byte, so the run's bytes need no wrap of their offset.
    const int to_gap = uint16_t(f.before_end + 1 - from), to_end = uint16_t(f.text_end + 1 - from);
    const int most = std::min(to_gap, to_end);
    // Every byte is a cell at least: no more than `room` of them can be put.
    const int length = printable_length(f.text() + from, std::min(most, room));
    int n = 0, used = 0;
    expand_printable(f.text() + from, length, cells, room, used, n);
    reader.position = uint16_t(from + used);
    return n;
}

void put_blank_cells(Editor& ed, int n) {
    for (int i = 0; i < n; ++i) put_char(ed, ' ');
}

// Blanks the row from screen column `drawn` on, unless it is full up to its `limit`. The
// terminal's last window row, whose last column is never written, still has that cell cleared
// (clearing does not scroll), so that nothing shown there before stays.
void finish_row(Editor& ed, int drawn, int limit) {
    const int columns = ed.cfg.screen_columns;
    if (drawn >= columns || (drawn >= limit && ibm_display(ed))) return;
    if (ibm_display(ed))
        put_blanks(ed, columns - drawn);
    else
        clear_to_eol(ed, uint8_t(columns + 1 - drawn));
}

// The last cells of a terminal row, `drawn` columns drawn, put together with the clearing of
// the rest of the row that finish_row would send behind them: one write. False, with nothing
// put, where finish_row does anything else.
bool put_with_row_end(Editor& ed, uint8_t* cells, int n, int drawn) {
    if (ibm_display(ed) || drawn >= ed.cfg.screen_columns || ed.display.output_suppressed)
        return false;
    const uint8_t* clear = nullptr;
    const int k = clear_to_eol_bytes(ed, clear);
    if (k == 0) return false;
    std::memcpy(cells + n, clear, size_t(k));
    put_cells(ed, cells, n + k);
    return true;
}

struct LineDrawn {
    uint16_t next;   // where the following line starts
    bool text_ended; // no line follows
};

// Passes over the rest of a line without drawing it.
LineDrawn pass_over_line(const Editor& ed, ExpandedReader& reader) {
    for (;;) {
        const TextChar t = read_char(ed, reader);
        if (t.line_end) return {reader.position, t.text_end};
    }
}

// Draws the line that starts at `start` on the row already addressed, in at most `limit`
// screen columns.
LineDrawn draw_line(Editor& ed, uint16_t start, int limit) {
    ExpandedReader reader{start, false};
    const int shift = ed.active.horizontal_shift;
    int col = 0; // zero-based text column of the next character
    uint8_t last = 0;

    while (col < shift) {
        const TextChar t = read_char(ed, reader);
        if (t.line_end) { // the line ends left of the window: nothing of it shows
            finish_row(ed, 0, limit);
            return {reader.position, t.text_end};
        }
        last = t.c;
        col += width_at(ed, t.c, col);
    }
    // A tab that straddles the left edge leaves its remaining blanks to be drawn.
    int drawn = std::min(col - shift, limit);
    put_blank_cells(ed, drawn);

    uint8_t cells[256 + 4]; // a row has at most 255 columns, and a clear string 4 bytes
    while (drawn < limit) {
        // A run stops only where read_plain_run cannot go on: what follows it, when the row
        // has room, is read as a character. The run's cells go out before that character's,
        // or together with the hard-return mark behind them.
        const int plain = read_plain_run(ed, reader, limit - drawn, cells);
        if (plain > 0) {
            last = cells[plain - 1];
            col += plain;
            drawn += plain;
            if (drawn >= limit) {
                put_cells(ed, cells, plain);
                break;
            }
        }
        const TextChar t = read_char(ed, reader);
        if (t.line_end) {
            int put = plain;
            const bool hard_return = last != ' ' && !t.text_end;
            if (ed.active.hard_cr_display != kNo && hard_return) {
                cells[put++] = kHardReturnMark;
                ++drawn;
            }
            if (put > 0 && put_with_row_end(ed, cells, put, drawn))
                return {reader.position, t.text_end};
            if (put > 0) put_cells(ed, cells, put);
            finish_row(ed, drawn, limit);
            return {reader.position, t.text_end};
        }
        if (plain > 0) put_cells(ed, cells, plain);
        last = t.c;
        const int w = width_at(ed, t.c, col);
        col += w;
        if (t.c == kTab) {
            const int n = std::min(w, limit - drawn);
            put_blank_cells(ed, n);
            drawn += n;
        } else {
            put_cell(ed, t.c);
            ++drawn;
        }
    }
    // The row is full: the rest of the line, and its line end, are not shown.
    finish_row(ed, drawn, limit);
    return pass_over_line(ed, reader);
}

// The start of the line shown on window row `row` (at most cursor_row), and how many rows of the
// window lie above the first line of the text before it.
struct RowLine {
    int blank_rows;
    uint16_t start;
};

RowLine line_for_row(const Editor& ed, uint8_t row) {
    const FileState& f = ed.active;
    const uint16_t at_cursor = uint16_t(f.before_end + 1);
    const int n = f.cursor_row - row + 1;
    const LineStartResult r = find_line_start_back(ed, uint16_t(n));
    switch (r.kind) {
    case LineStart::found: return {r.shortfall, r.position};
    case LineStart::at_top: return {n - 1, at_cursor};
    default: return {0, at_cursor};
    }
}

// Window rows never get the last column on the terminal's last window row, so that writing the
// corner cell cannot make the terminal scroll.
int row_limit(const Editor& ed, uint8_t row) {
    const int columns = ed.cfg.screen_columns;
    if (!ibm_display(ed) && row == ed.cfg.screen_lines) return columns - 1;
    return columns;
}

} // namespace

uint8_t screen_row_of(const Editor& ed, uint8_t row) {
    return uint8_t(row + first_text_row(ed) - 1);
}

void draw_window_rows(Editor& ed, uint8_t first, uint8_t last) {
    const bool ibm = ibm_display(ed);
    if (ibm && ed.display.output_suppressed) return;
    if (first < 1) first = 1;
    // Lines are walked downward from the highest row at or above the cursor's line.
    const uint8_t from = std::min(first, ed.active.cursor_row);
    const RowLine top = line_for_row(ed, from);
    uint16_t position = top.start;
    bool text_ended = false;
    for (int row = from; row <= last; ++row) {
        const bool above_text = row - from < top.blank_rows;
        if (row < first) {
            if (!above_text && !text_ended) {
                ExpandedReader reader{position, false};
                const LineDrawn passed = pass_over_line(ed, reader);
                position = passed.next;
                text_ended = passed.text_ended;
            }
            continue;
        }
        if (!ibm) poll_keyboard(ed);
        move_to(ed, screen_row_of(ed, uint8_t(row)), 0);
        const int limit = row_limit(ed, uint8_t(row));
        if (above_text || text_ended) {
            finish_row(ed, 0, limit);
            continue;
        }
        const LineDrawn drawn = draw_line(ed, position, limit);
        position = drawn.next;
        text_ended = drawn.text_ended;
    }
}

} // namespace jex

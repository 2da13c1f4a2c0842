// The output primitives of both displays. The IBM display stores character and attribute cells
// straight into video memory at output_offset; the terminal gets every byte through the console,
// with the ScreenCodes control strings for addressing, clearing, highlighting and scrolling.
#include "editor/screen/display.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace jex {

namespace {

constexpr uint8_t kBell = 0x07;
constexpr uint8_t kBlankRunCode = 0x80;

// Offsets are 16-bit and the video memory is a whole 64 KB segment, so every cell an offset can
// name lies inside it; the attribute byte of the very last cell wraps to the segment's start.
void store_cell(Editor& ed, uint8_t c, uint8_t attribute) {
    uint8_t* v = video_memory(ed);
    v[ed.display.output_offset] = c;
    v[uint16_t(ed.display.output_offset + 1)] = attribute;
    ed.display.video_writes->mark_cell(ed.display.output_offset);
}

// Stores the characters `s[0..n)` as cells of `attribute` from `to` on. The two never overlap
// (the characters are a row's, put together apart). Sixteen cells at a time where the processor
// has the vector operations, the last sixteen overlapping those before; else the compiler stores
// many cells at once.
void store_cells(uint8_t* __restrict to, const uint8_t* __restrict s, int n, uint8_t attribute) {
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i attributes = _mm_set1_epi8(char(attribute));
        auto sixteen = [&](int i) {
            const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            __m128i* const cells = reinterpret_cast<__m128i*>(to + 2 * i);
            _mm_storeu_si128(cells, _mm_unpacklo_epi8(chars, attributes));
            _mm_storeu_si128(cells + 1, _mm_unpackhi_epi8(chars, attributes));
        };
        for (int i = 0; i + 16 <= n; i += 16) sixteen(i);
        if (n % 16 != 0) sixteen(n - 16);
        return;
    }
#endif
    for (int i = 0; i < n; ++i) {
        to[2 * i] = s[i];
        to[2 * i + 1] = attribute;
    }
}

// Stores `n` blank cells of `attribute` from `to` on.
void store_blanks(uint8_t* to, int n, uint8_t attribute) {
    const uint8_t cell[2] = {' ', attribute};
    uint16_t pair;
    std::memcpy(&pair, cell, 2);
    const uint64_t four = pair * uint64_t(0x0001000100010001);
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        std::memcpy(to + 2 * i, &four, 8);
        std::memcpy(to + 2 * i + 8, &four, 8);
    }
    if (i + 4 <= n) {
        std::memcpy(to + 2 * i, &four, 8);
        i += 4;
    }
    for (; i < n; ++i) std::memcpy(to + 2 * i, &pair, 2);
}

// Whether `n` cells from `offset` on lie below the segment's end, so that they are stored
// without wrapping their offsets.
bool cells_fit(uint16_t offset, int n) {
    return offset + 2 * n <= 0x10000;
}

void advance_cells(Editor& ed, int n) {
    ed.display.output_offset = uint16_t(ed.display.output_offset + 2 * n);
}

// The last screen row of the text window, the one whose last column is never written.
uint8_t last_window_row(const Editor& ed) {
    return uint8_t(first_text_row(ed) + ed.cfg.screen_lines - 1);
}

// A value of `room` as a count. On a line of 255 columns a whole free line is 256, which the
// 8-bit value holds as 0 (it never is 0 otherwise: it stops at 1 when the line is full).
int room_as_count(uint8_t k) {
    return k == 0 ? 256 : k;
}

int room_count(const Editor& ed) {
    return room_as_count(room(ed));
}

// One byte of a display text that is neither the blank-run code nor a packed byte.
void put_text_byte(Editor& ed, uint8_t b) {
    if (b == kCR) {
        const int k = room_count(ed);
        if (ibm_display(ed)) {
            put_blanks(ed, k - 1);
            return;
        }
        for (int i = 1; i < k; ++i) put_char(ed, ' ');
        if (ed.codes.term_autowrap == kNo) {
            put_char(ed, kCR);
            put_char(ed, kLF);
        }
        ed.display.columns_left = uint8_t(ed.cfg.screen_columns + 1);
        return;
    }
    if (room_count(ed) < 2) return; // past the last column of a terminal line: dropped
    ed.display.columns_left = uint8_t(ed.display.columns_left - 1); // 0 (256) wraps to 255
    put_char(ed, b);
}

// put_text on the IBM display while output is held: no cell is written, the output position
// and the column count move as put_text_byte moves them. A screen of columns never drops a
// byte there: its room is at least 2 in every column. Kept in locals for the walk, which the
// text's bytes could otherwise alias.
void skip_text(Editor& ed, const uint8_t* text) {
    DisplayState& d = ed.display;
    const int columns = ed.cfg.screen_columns;
    uint16_t at = d.output_offset;
    uint8_t left = d.columns_left;
    const auto skip_byte = [&](uint8_t b) {
        if (b == kCR) {
            const int k = room_as_count(uint8_t(columns + 1 - (at / 2) % columns));
            if (k > 1) at = uint16_t(at + 2 * (k - 1));
            return;
        }
        left = uint8_t(left - 1);
        at = uint16_t(b == kBackspace ? at - 2 : at + 2);
    };
    for (const uint8_t* p = text; *p != 0; ++p) {
        const uint8_t b = *p;
        if (b == kBlankRunCode) {
            const uint8_t n = *++p;
            left = uint8_t(left - n);
            at = uint16_t(at + 2 * n);
        } else if (b > kBlankRunCode) {
            skip_byte(uint8_t(b & 0x7F));
            skip_byte(' ');
        } else {
            skip_byte(b);
        }
    }
    d.output_offset = at;
    d.columns_left = left;
}

} // namespace

uint8_t* video_memory(Editor& ed) {
    if (ed.display.video == nullptr) take_video_memory(ed);
    return ed.display.video;
}

void take_video_memory(Editor& ed) {
    ed.display.video = ed.sys.video_memory();
    ed.display.video_writes = ed.sys.video_writes();
}

void send_console_byte(Editor& ed, uint8_t c) {
    ed.sys.console_write(&c, 1);
}

void put_chars(Editor& ed, const uint8_t* s, int n) {
    if (!ibm_display(ed)) {
        if (n > 0) ed.sys.console_write(s, size_t(n));
        return;
    }
    for (int i = 0; i < n; ++i) put_char(ed, s[i]);
}

namespace {

// put_cells on the IBM display. Apart from put_cells so that the terminal device's call, one
// for nearly every row drawn, stays a few instructions.
[[gnu::noinline]] void put_ibm_cells(Editor& ed, const uint8_t* s, int n) {
    DisplayState& d = ed.display;
    if (d.output_suppressed) {
        advance_cells(ed, n);
        return;
    }
    uint8_t* v = video_memory(ed);
    const uint8_t attribute = d.current_attribute;
    uint16_t at = d.output_offset;
    if (cells_fit(at, n)) {
        store_cells(v + at, s, n, attribute);
        d.video_writes->mark_bytes(at, 2 * size_t(n));
        advance_cells(ed, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        v[at] = s[i];
        v[uint16_t(at + 1)] = attribute;
        d.video_writes->mark_cell(at);
        at = uint16_t(at + 2);
    }
    d.output_offset = at;
}

} // namespace

void put_cells(Editor& ed, const uint8_t* s, int n) {
    if (ibm_display(ed)) {
        put_ibm_cells(ed, s, n);
        return;
    }
    if (!ed.display.output_suppressed && n > 0) ed.sys.console_write(s, size_t(n));
}

void put_blanks(Editor& ed, int n) {
    if (n <= 0) return;
    if (!ibm_display(ed)) {
        for (int i = 0; i < n; ++i) send_console_byte(ed, ' ');
        return;
    }
    if (ed.display.output_suppressed) {
        advance_cells(ed, n);
        return;
    }
    if (cells_fit(ed.display.output_offset, n)) {
        store_blanks(video_memory(ed) + ed.display.output_offset, n, ed.display.current_attribute);
        ed.display.video_writes->mark_bytes(ed.display.output_offset, 2 * size_t(n));
        advance_cells(ed, n);
        return;
    }
    for (int i = 0; i < n; ++i) {
        store_cell(ed, ' ', ed.display.current_attribute);
        advance_cells(ed, 1);
    }
}

bool send_code(Editor& ed, const uint8_t* byte_string, int capacity) {
    // A count above the string's capacity (a hand-patched executable) sends only its slots.
    const int count = byte_string[0] < capacity ? byte_string[0] : capacity;
    if (count == 0) return false;
    ed.sys.console_write(byte_string + 1, size_t(count));
    return true;
}

void highlight_on(Editor& ed) {
    if (ibm_display(ed))
        ed.display.current_attribute = ed.cfg.highlight_attribute;
    else
        send_code(ed, ed.codes.term_highlight_on);
}

void highlight_off(Editor& ed) {
    if (ibm_display(ed))
        ed.display.current_attribute = ed.cfg.normal_attribute;
    else
        send_code(ed, ed.codes.term_highlight_off);
}

void move_to(Editor& ed, uint8_t row, uint8_t col) {
    if (ibm_display(ed)) {
        ed.display.output_offset = uint16_t(2 * (row * ed.cfg.screen_columns + col));
        return;
    }
    ed.display.addressed_row = row;
    // Slots 3-4 hold the row digits and slots 6-7 the column digits, both counted from 1.
    uint8_t* slots = ed.codes.term_cursor_address.bytes;
    put_address_digits(slots + 2, uint8_t(row + 1));
    put_address_digits(slots + 5, uint8_t(col + 1));
    send_code(ed, ed.codes.term_cursor_address);
}

uint8_t room(const Editor& ed) {
    if (!ibm_display(ed)) return ed.display.columns_left;
    const uint8_t columns = ed.cfg.screen_columns;
    if (columns == 0) return 1;
    const int column = (ed.display.output_offset / 2) % columns;
    return uint8_t(columns + 1 - column);
}

void clear_to_eol(Editor& ed, uint8_t k) {
    const int count = room_as_count(k) - 1;
    if (ibm_display(ed)) {
        const uint16_t kept = ed.display.output_offset;
        put_blanks(ed, count);
        ed.display.output_offset = kept;
        return;
    }
    if (send_code(ed, ed.codes.term_clear_eol)) return;
    int blanks = count;
    if (ed.display.addressed_row == last_window_row(ed) && blanks > 0) --blanks;
    for (int i = 0; i < blanks; ++i) put_char(ed, ' ');
    for (int i = 0; i < blanks; ++i) put_char(ed, kBackspace);
}

void clear_screen(Editor& ed) {
    ed.redraw.status_numbers_known = false;
    if (!ibm_display(ed)) {
        send_code(ed, ed.codes.term_clear_screen);
        return;
    }
    uint8_t* v = video_memory(ed);
    const int cells = (ed.display.bottom_row + 1) * ed.cfg.screen_columns;
    for (int i = 0; i < cells; ++i) {
        v[uint16_t(2 * i)] = ' ';
        v[uint16_t(2 * i + 1)] = ed.cfg.normal_attribute;
    }
    if (2 * size_t(cells) < kVideoMemorySize)
        ed.display.video_writes->mark_bytes(0, 2 * size_t(cells));
    else
        ed.display.video_writes->mark_all();
    ed.sys.set_cursor_position(0, 0);
}

void ring_bell(Editor& ed) {
    send_console_byte(ed, kBell);
}

void show_hw_cursor(Editor& ed, uint16_t offset) {
    const uint8_t columns = ed.cfg.screen_columns;
    if (columns == 0) return;
    const int cell = offset / 2;
    ed.sys.set_cursor_position(uint8_t(cell / columns), uint8_t(cell % columns));
}

void hide_hw_cursor(Editor& ed) {
    ed.sys.set_cursor_position(uint8_t(ed.display.bottom_row + 2), 0);
}

void cursor_to_output(Editor& ed) {
    if (ibm_display(ed)) show_hw_cursor(ed, ed.display.output_offset);
}

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint8_t kMonochromeSegmentHigh = 0xB0; // B000h
// The smallest screen the editor works on: the status line and two text rows.
constexpr uint8_t kMinimumRows = 3;

// The IBM display's geometry is the emulated adapter's: its columns and rows.
void take_ibm_geometry(Editor& ed) {
    const VideoMode mode = ed.sys.get_video_mode();
    ed.cfg.screen_columns = mode.columns != 0 ? mode.columns : 80;
    const uint8_t rows = mode.rows < kMinimumRows ? kMinimumRows : mode.rows;
    ed.display.bottom_row = uint8_t(rows - 1);
    // default_ruler is 00h or FFh: a ruler shown takes a text row (an intended wrap).
    ed.cfg.screen_lines = uint8_t(ed.display.bottom_row + ed.cfg.default_ruler);
    if (mode.mode == kMonochromeMode) {
        ed.codes.video_segment[0] = 0x00;
        ed.codes.video_segment[1] = kMonochromeSegmentHigh;
    }
    take_video_memory(ed);
}

} // namespace

void take_display_geometry(Editor& ed) {
    if (ibm_display(ed)) {
        take_ibm_geometry(ed);
        return;
    }
    ConfigBlock& c = ed.cfg;
    ed.display.bottom_row = c.screen_lines;
    c.screen_lines = uint8_t(c.screen_lines + c.default_ruler); // FFh takes a row
}

void prepare_display(Editor& ed) {
    // The terminal scrolls by insert and delete line only when fast_scroll allows it.
    if (ibm_display(ed)) return;
    ed.codes.term_insert_line.count &= ed.cfg.fast_scroll;
    ed.codes.term_delete_line.count &= ed.cfg.fast_scroll;
}

void close_display(Editor& ed) {
    if (ibm_display(ed)) clear_screen(ed);
    ed.sys.leave_editor_mode();
    if (!ibm_display(ed)) send_code(ed, ed.codes.term_exit);
}

void put_text(Editor& ed, const uint8_t* text) {
    if (ibm_display(ed) && ed.display.output_suppressed && ed.cfg.screen_columns != 0) {
        skip_text(ed, text);
        return;
    }
    for (const uint8_t* p = text; *p != 0; ++p) {
        const uint8_t b = *p;
        if (b == kBlankRunCode) {
            const uint8_t n = *++p;
            for (int i = 0; i < n; ++i) put_text_byte(ed, ' ');
        } else if (b > kBlankRunCode) {
            put_text_byte(ed, uint8_t(b & 0x7F));
            put_text_byte(ed, ' ');
        } else {
            put_text_byte(ed, b);
        }
    }
}

void put_text_line(Editor& ed, const uint8_t* text) {
    if (ibm_display(ed)) {
        const uint8_t columns = ed.cfg.screen_columns;
        if (columns != 0) {
            const int column = (ed.display.output_offset / 2) % columns;
            advance_cells(ed, -column);
        }
    } else {
        ed.display.columns_left = uint8_t(ed.cfg.screen_columns + 1);
    }
    put_text(ed, text);
}

void put_highlighted_line(Editor& ed, const uint8_t* text) {
    highlight_on(ed);
    put_text_line(ed, text);
    highlight_off(ed);
    cursor_to_output(ed);
}

void show_prompt(Editor& ed, const char* prompt) {
    ed.prompt.open_prompt = prompt;
    ed.prompt.open_answer_length = 0;
    move_to(ed, first_text_row(ed), 0);
    put_highlighted_line(ed, reinterpret_cast<const uint8_t*>(prompt));
    clear_to_eol(ed, room(ed));
}

void draw_rule_line(Editor& ed) {
    highlight_on(ed);
    for (int i = 0; i < ed.cfg.screen_columns; ++i) put_char(ed, '-');
    cursor_to_output(ed);
    highlight_off(ed);
}

namespace {

// One line of the window's rectangle up or down: the BIOS scroll, or the terminal's delete or
// insert line at the window's first row (false when the terminal has no such string).
bool scroll_device(Editor& ed, bool up) {
    const uint8_t top = first_text_row(ed);
    if (!ibm_display(ed)) {
        move_to(ed, top, 0);
        return send_code(ed, up ? ed.codes.term_delete_line : ed.codes.term_insert_line);
    }
    const uint8_t right = uint8_t(ed.cfg.screen_columns - 1);
    if (up)
        ed.sys.scroll_up(top, 0, last_window_row(ed), right, ed.cfg.normal_attribute);
    else
        ed.sys.scroll_down(top, 0, last_window_row(ed), right, ed.cfg.normal_attribute);
    return true;
}

} // namespace

bool scroll_device_up(Editor& ed) {
    return scroll_device(ed, true);
}

bool scroll_device_down(Editor& ed) {
    return scroll_device(ed, false);
}

} // namespace jex

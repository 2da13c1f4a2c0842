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
#include "editor/screen/drawn_rows.h"
#include "editor/text/byte_words.h"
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

// Bit 7 of each byte whose seven bits are a control code or DEL.
uint64_t controls_in(uint64_t w) {
    const uint64_t seven = w & ~kTopBits;
    return (~(seven + 0x60 * kEachByte) | (seven + kEachByte)) & kTopBits;
}

// A row's bytes on their way out: on the terminal device its cursor address first, then its
// cells (and the clearing of its rest), sent in one piece; on the IBM display its cells. Cells
// are held only while nothing else (a highlighted control character, a control string) has to
// go out between them.
struct RowOutput {
    // The address (8), a row's 255 cells and the hard-return mark, the clear string (4) and
    // the 8 bytes past the last cell that expand_plain may write over.
    uint8_t bytes[8 + 256 + 4 + 8 + 4];
    int held = 0;
    bool split = false; // bytes went out before the row's end
    int whole = 0;      // the bytes of a row that went out in one write, when it did
    int line_end = -1;  // the cells drawn when the line's end was read; -1: not read
};

void send_held(Editor& ed, RowOutput& out) {
    if (out.held > 0) put_cells(ed, out.bytes, out.held);
    out.held = 0;
    out.split = true;
}

void hold_blanks(RowOutput& out, int n) {
    if (n > 0) std::memset(out.bytes + out.held, ' ', size_t(n));
    out.held += n;
}

// The packed bytes of a word of eight stored bytes, stored as `seven` (bit 7 cleared) at
// `cells`, given by `pairs`, the lowest bit of each such byte: each stores the word from its
// character on one cell further on, over what was stored, and a blank over that character.
// Returns `cells` moved on by the pairs; 8 bytes past the last cell may be written over.
inline uint8_t* spread_pairs(uint64_t seven, uint64_t pairs, uint8_t* cells) {
    while (pairs != 0) {
        const unsigned bits = unsigned(std::countr_zero(pairs)); // 8 x the pair's byte
        const uint64_t rest = seven >> bits;     // the pair's character, then the later bytes
        uint8_t* const at = cells + (bits >> 3); // the cell before the pair's blank
        std::memcpy(at + 1, &rest, 8);
        at[1] = ' ';
        ++cells;
        pairs &= pairs - 1;
    }
    return cells;
}

// Expands the plain bytes from `text` on (printable ASCII, one cell each, and packed bytes:
// such a character and a blank) into `cells`, up to `room` of them. Stops at the first other byte,
// after `most` bytes, and where a packed pair does not fit; returns the cells filled and sets
// `taken` to the bytes taken. `readable` bytes from `text` on may be read (at least `most`); up to
// 8 bytes past the cells filled may be written over.
int expand_plain(const uint8_t* text, int most, int readable, uint8_t* cells, int room,
                 int& taken) {
    int n = 0, used = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Whole words of plain bytes, while sixteen cells (eight pairs) still fit: `from` and
        // `to` are the next word and its first cell, up to the last word and the last first
        // cell that may be taken.
        if (most >= 8 && room >= 16) {
            const uint8_t* from = text;
            uint8_t* to = cells;
            const uint8_t* const last_from = text + most - 8;
            const uint8_t* const last_to = cells + room - 16;
            while (from <= last_from && to <= last_to) {
                uint64_t w;
                std::memcpy(&w, from, 8);
                const uint64_t seven = w & ~kTopBits;
                std::memcpy(to, &seven, 8);
                const uint64_t pairs = (w & kTopBits) >> 7;
                if (const uint64_t controls = controls_in(w); controls != 0) {
                    // The run ends inside the word, at its first control code (most often
                    // the line's CR): the bytes before it are taken.
                    const unsigned bits = unsigned(std::countr_zero(controls)) - 7;
                    to = spread_pairs(seven, pairs & ((uint64_t(1) << bits) - 1), to);
                    taken = int(from - text) + int(bits / 8);
                    return int(to - cells) + int(bits / 8);
                }
                to = spread_pairs(seven, pairs, to) + 8;
                from += 8;
            }
            used = int(from - text);
            n = int(to - cells);
        }
        // The run's last word: its bytes up to a control code or the run's end, where they fit.
        while (used < most && used + 8 <= readable) {
            uint64_t w;
            std::memcpy(&w, text + used, 8);
            const uint64_t seven = w & ~kTopBits;
            int k = std::min(most - used, 8); // the word's bytes in the run
            if (const uint64_t controls = controls_in(w); controls != 0)
                k = std::min(k, std::countr_zero(controls) / 8);
            uint64_t packed = w & kTopBits;
            if (k < 8) packed &= (uint64_t(1) << (8 * k)) - 1;
            if (n + 2 * k > room && n + k + top_bits_in(packed) > room) break;
            std::memcpy(cells + n, &seven, 8);
            n = int(spread_pairs(seven, packed >> 7, cells + n) - cells) + k;
            used += k;
            if (k < 8) {
                taken = used;
                return n;
            }
        }
    }
    for (; used < most && n < room; ++used) {
        const uint8_t b = text[used];
        const uint8_t c = uint8_t(b & ~kPackedBit);
        if (c < 0x20 || c == kDel) break;
        if (b & kPackedBit) {
            if (n + 2 > room) break;
            cells[n++] = c;
            cells[n++] = ' ';
        } else {
            cells[n++] = b;
        }
    }
    taken = used;
    return n;
}

// Reads the run of plain characters at the reader into `cells`, up to `room` of them, as
// put_cell would put them one by one, and returns how many. Stops at anything else, at the
// free area, at the text's end and where a packed pair does not fit. Most of a line is such a
// run: it is read without the steps of read_char.
int read_plain_run(const Editor& ed, ExpandedReader& reader, int room, uint8_t* cells) {
    if (reader.pending) return 0;
    const FileState& f = ed.active;
    const uint16_t from = reader.position;
    // The run ends at the free area or the text's end, whichever comes first; neither lies
    // past the store's last byte, so the run's bytes need no wrap of their offset.
    const int to_gap = uint16_t(f.before_end + 1 - from), to_end = uint16_t(f.text_end + 1 - from);
    const int most = std::min(to_gap, to_end);
    int used = 0;
    const int n = expand_plain(f.text() + from, most, int(f.buffer_size) - from, cells, room, used);
    reader.position = uint16_t(from + used);
    return n;
}

// The character after a plain run: most often the CR that ends a line before the free area,
// taken here without the steps of read_char.
TextChar char_after_run(const Editor& ed, ExpandedReader& reader) {
    const FileState& f = ed.active;
    const uint16_t at = reader.position;
    if (!reader.pending && at != uint16_t(f.before_end + 1) && f.text()[at] == kCR) {
        reader.position = uint16_t(at + 1);
        return {kCR, true, at == uint16_t(f.text_end + 1)};
    }
    return read_char(ed, reader);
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

// end_row where the clearing is not one string sent with the held bytes.
[[gnu::noinline]] void end_row_apart(Editor& ed, RowOutput& out, int drawn, int limit) {
    send_held(ed, out);
    finish_row(ed, drawn, limit);
}

// Sends the row's held bytes and blanks its rest as finish_row does, `drawn` columns drawn; on
// the terminal device with a clear-to-end-of-line string that string goes out with them, in
// the one console write that put_cells would make.
void end_row(Editor& ed, RowOutput& out, int drawn, int limit) {
    if (!ibm_display(ed) && drawn < ed.cfg.screen_columns && !ed.display.output_suppressed) {
        const uint8_t* clear = nullptr;
        if (const int k = clear_to_eol_bytes(ed, clear); k > 0) {
            std::memcpy(out.bytes + out.held, clear, 4);
            ed.sys.console_write(out.bytes, size_t(out.held + k));
            if (!out.split) out.whole = out.held + k;
            out.held = 0;
            return;
        }
    }
    end_row_apart(ed, out, drawn, limit);
}

struct LineDrawn {
    uint16_t next;   // where the following line starts
    bool text_ended; // no line follows
};

// Passes over the rest of a line without drawing it: its CR is looked for before the free area
// and after it, up to the text's upper boundary byte, which is a CR too.
LineDrawn pass_over_line(const Editor& ed, ExpandedReader& reader) {
    if (reader.pending) { // the blank of a packed byte, never a line end
        read_char(ed, reader);
    }
    const FileState& f = ed.active;
    const uint8_t* t = f.text();
    unsigned at = reader.position;
    if (at <= f.before_end) {
        if (const void* cr = std::memchr(t + at, kCR, f.before_end + 1u - at)) {
            reader.position = uint16_t(static_cast<const uint8_t*>(cr) - t + 1);
            return {reader.position, false};
        }
        at = f.after_start;
    } else if (at == f.before_end + 1u) {
        at = f.after_start;
    }
    const auto* cr = static_cast<const uint8_t*>(std::memchr(t + at, kCR, f.text_end + 2u - at));
    const unsigned found = unsigned(cr - t);
    reader.position = uint16_t(found + 1);
    return {reader.position, found == f.text_end + 1u};
}

// Draws the line that starts at `start` on the row already addressed (or whose address `out`
// holds), in at most `limit` screen columns, and ends the row.
LineDrawn draw_line(Editor& ed, uint16_t start, int limit, RowOutput& out) {
    ExpandedReader reader{start, false};
    const int shift = ed.active.horizontal_shift;
    int col = 0; // zero-based text column of the next character
    uint8_t last = 0;

    while (col < shift) {
        const TextChar t = read_char(ed, reader);
        if (t.line_end) { // the line ends left of the window: nothing of it shows
            out.line_end = 0;
            end_row(ed, out, 0, limit);
            return {reader.position, t.text_end};
        }
        last = t.c;
        col += width_at(ed, t.c, col);
    }
    // A tab that straddles the left edge leaves its remaining blanks to be drawn.
    int drawn = std::min(col - shift, limit);
    hold_blanks(out, drawn);

    const bool ibm = ibm_display(ed);
    while (drawn < limit) {
        // A run stops only where read_plain_run cannot go on: what follows it, when the row
        // has room, is read as a character.
        const int plain = read_plain_run(ed, reader, limit - drawn, out.bytes + out.held);
        if (plain > 0) {
            out.held += plain;
            last = out.bytes[out.held - 1];
            col += plain;
            drawn += plain;
            if (drawn >= limit) break;
        }
        const TextChar t = char_after_run(ed, reader);
        if (t.line_end) {
            out.line_end = drawn;
            const bool hard_return = last != ' ' && !t.text_end;
            if (ed.active.hard_cr_display != kNo && hard_return) {
                out.bytes[out.held++] = kHardReturnMark;
                ++drawn;
            }
            end_row(ed, out, drawn, limit);
            return {reader.position, t.text_end};
        }
        last = t.c;
        const int w = width_at(ed, t.c, col);
        col += w;
        if (t.c == kTab) {
            const int n = std::min(w, limit - drawn);
            hold_blanks(out, n);
            drawn += n;
        } else if (t.c < 0x20 || (t.c == kDel && !ibm)) {
            send_held(ed, out);
            put_cell(ed, t.c);
            ++drawn;
        } else {
            out.bytes[out.held++] = t.c;
            ++drawn;
        }
    }
    // The row is full: the rest of the line, and its line end, are not shown.
    end_row(ed, out, drawn, limit);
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

// Rows sent again from the rows kept, gathered for one console write: nothing goes out between
// them (a key poll sends nothing), and they are sent before anything else.
struct KeptRowsOutput {
    uint8_t bytes[2048];
    int used = 0;
};

void send_kept_rows(Editor& ed, KeptRowsOutput& out) {
    if (out.used > 0) ed.sys.console_write(out.bytes, size_t(out.used));
    out.used = 0;
}

// Adds the row shown on `screen_row` from `kept` to `out`: its cursor address, then its bytes.
void add_kept_row(Editor& ed, KeptRowsOutput& out, uint8_t screen_row, const DrawnRow& kept) {
    if (out.used + 8 + kept.sent_size > int(sizeof out.bytes)) send_kept_rows(ed, out);
    uint8_t* const at = out.bytes + out.used;
    const int address = cursor_address(ed, screen_row, 0, at);
    std::memcpy(at + address, kept.sent, kept.sent_size);
    out.used += address + kept.sent_size;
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
    // What stays the same through the rows (a key poll changes nothing drawn).
    const bool terminal_output = !ibm && !ed.display.output_suppressed;
    const int screen_row_offset = screen_row_of(ed, 0); // row r shows on r + this
    const int columns = ed.cfg.screen_columns;
    // Window rows never get the last column on the terminal's last window row, so that writing
    // the corner cell cannot make the terminal scroll.
    const int short_row = ibm ? 0 : ed.cfg.screen_lines;
    const TextBounds bounds = text_bounds(ed);
    DrawnRowSettings settings;
    KeptRowsOutput sent_again;
    if (!ibm) {
        settings = drawn_row_settings(ed);
        make_drawn_rows(ed, last);
    }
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
        const uint8_t screen_row = uint8_t(row + screen_row_offset);
        const int limit = row == short_row ? columns - 1 : columns;
        // On the terminal device a row drawn from a line as one of the rows kept was is sent
        // as it was; a row drawn anew in one piece is kept.
        const bool keeping = terminal_output && !above_text && !text_ended;
        LineSpan line{};
        if (keeping) {
            line = line_span(bounds, position);
            if (const DrawnRow* kept = find_drawn_row(ed, uint8_t(row), line, settings, limit)) {
                add_kept_row(ed, sent_again, screen_row, *kept);
                position = uint16_t(line.at + kept->line_size);
                text_ended = kept->text_end;
                continue;
            }
        }
        send_kept_rows(ed, sent_again);
        RowOutput out;
        if (terminal_output)
            out.held = cursor_address(ed, screen_row, 0, out.bytes);
        else
            move_to(ed, screen_row, 0);
        if (above_text || text_ended) {
            end_row(ed, out, 0, limit);
            continue;
        }
        const int address = out.held;
        const LineDrawn drawn = draw_line(ed, position, limit, out);
        if (keeping && out.whole > address)
            keep_drawn_row(ed, uint8_t(row), line, drawn.next, settings, limit, out.line_end,
                           out.bytes + address, out.whole - address);
        position = drawn.next;
        text_ended = drawn.text_ended;
    }
    send_kept_rows(ed, sent_again);
}

} // namespace jex

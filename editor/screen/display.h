// The output primitives through which every screen write goes, on both displays: the IBM
// display (video memory) and the terminal (the ScreenCodes control strings).
#pragma once

#include <cstdint>
#include <cstring>

#include "editor/core/editor.h"

namespace jex {

inline bool ibm_display(const Editor& ed) {
    return ed.cfg.ibm_pc != kNo;
}
// 1, or 2 while the ruler is shown.
inline uint8_t first_text_row(const Editor& ed) {
    return ed.cfg.default_ruler != kNo ? 2 : 1;
}

// The adapter's video memory, asked for once (IBM display), and where stores into it are marked
// (ed.display.video_writes, taken with it): every store into it is marked there.
uint8_t* video_memory(Editor& ed);
// Asks the adapter for its video memory again (after a mode set or a resize).
void take_video_memory(Editor& ed);
void send_console_byte(Editor& ed, uint8_t c);

// One character at the output position: a cell in video memory, or a byte to the terminal; a
// backspace steps back one cell. Inline: the line drawing calls it for every cell it draws.
inline void put_char(Editor& ed, uint8_t c) {
    DisplayState& d = ed.display;
    if (!ibm_display(ed)) {
        if (!d.output_suppressed) send_console_byte(ed, c);
        return;
    }
    if (c == kBackspace) {
        d.output_offset = uint16_t(d.output_offset - 2);
        return;
    }
    if (!d.output_suppressed) {
        // Offsets are 16-bit and the video memory a whole 64 KB segment: the attribute byte of
        // the very last cell wraps to the segment's start.
        uint8_t* v = d.video != nullptr ? d.video : video_memory(ed);
        v[d.output_offset] = c;
        v[uint16_t(d.output_offset + 1)] = d.current_attribute;
        d.video_writes->mark_cell(d.output_offset);
    }
    d.output_offset = uint16_t(d.output_offset + 2);
}
void put_chars(Editor& ed, const uint8_t* s, int n);
// As put_chars, for characters none of which is a backspace.
void put_cells(Editor& ed, const uint8_t* s, int n);
void put_blanks(Editor& ed, int n);
// A control string: its count byte, then at most `capacity` bytes; false when it is absent.
bool send_code(Editor& ed, const uint8_t* byte_string, int capacity);
template <int N> bool send_code(Editor& ed, const ByteString<N>& code) {
    return send_code(ed, &code.count, N);
}
void highlight_on(Editor& ed);
void highlight_off(Editor& ed);
void move_to(Editor& ed, uint8_t row, uint8_t col);
// The two decimal digits of each value as put_address_digits puts them.
struct AddressDigits {
    uint8_t pairs[256][2];
    constexpr AddressDigits() : pairs() {
        for (int v = 0; v < 256; ++v) {
            pairs[v][0] = uint8_t('0' + v / 10);
            pairs[v][1] = uint8_t('0' + v % 10);
        }
    }
};
inline constexpr AddressDigits kAddressDigits{};
// Puts the two decimal digits of `value` into the slots at `tens`; values of 100 and more run
// past "9" in the tens digit, as the addressing template allows only 1..99.
inline void put_address_digits(uint8_t* tens, uint8_t value) {
    std::memcpy(tens, kAddressDigits.pairs[value], 2);
}
// On the terminal device: the cursor address move_to sends for `row`, `col`, its 8 slots put
// at `to` and the count of those sent returned (0 without the string), with the state move_to
// leaves (the addressed row, the digits in the string's slots). For one write with what follows.
inline int cursor_address(Editor& ed, uint8_t row, uint8_t col, uint8_t* to) {
    ed.display.addressed_row = row;
    // Slots 3-4 hold the row digits and slots 6-7 the column digits, both counted from 1.
    ByteString<8>& code = ed.codes.term_cursor_address;
    put_address_digits(code.bytes + 2, uint8_t(row + 1));
    put_address_digits(code.bytes + 5, uint8_t(col + 1));
    std::memcpy(to, code.bytes, sizeof code.bytes);
    return code.count < 8 ? code.count : 8; // as send_code counts
}
uint8_t room(const Editor& ed);
void clear_to_eol(Editor& ed, uint8_t k);
// The bytes clear_to_eol sends, and sends alone, on the terminal device when it has a
// clear-to-end-of-line string: their count (at most 4) and where they are; 0 on the IBM
// display and without the string.
inline int clear_to_eol_bytes(const Editor& ed, const uint8_t*& bytes) {
    if (ibm_display(ed)) return 0;
    const ByteString<4>& code = ed.codes.term_clear_eol;
    bytes = code.bytes;
    return code.count < 4 ? code.count : 4; // as send_code counts
}
void clear_screen(Editor& ed);
void ring_bell(Editor& ed);
void show_hw_cursor(Editor& ed, uint16_t offset);
void hide_hw_cursor(Editor& ed);
// The cursor where the next output goes: the IBM display's hardware cursor is put there; the
// terminal's cursor is there already.
void cursor_to_output(Editor& ed);

// The display's side of start-up and shutdown: its geometry from the adapter (IBM display) or
// the settings (terminal device), its control strings made ready, and the terminal given back.
void take_display_geometry(Editor& ed);
void prepare_display(Editor& ed);
void close_display(Editor& ed);

// Display texts: 80h n = n blanks, 81h-FFh = character and a blank, 0Dh = end of the screen
// line, 00h = end.
void put_text(Editor& ed, const uint8_t* text);
void put_text_line(Editor& ed, const uint8_t* text);
void put_highlighted_line(Editor& ed, const uint8_t* text);
void show_prompt(Editor& ed, const char* prompt);
void draw_rule_line(Editor& ed);

// The device half of a one-line scroll of the text window; false when it could not scroll.
bool scroll_device_up(Editor& ed);
bool scroll_device_down(Editor& ed);

} // namespace jex

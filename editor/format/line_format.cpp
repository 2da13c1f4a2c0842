// Centring and flush right of the cursor's line between the margins (control characters take
// no room), the case toggle at the cursor and the double-spacing switch.
#include "editor/format/line_format.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/format/margins.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kNoMargin = 1;
constexpr uint8_t kFlushRightKey = 0x06; // ^OF; ^OC (03h) centres
constexpr uint8_t kCaseBit = 0x20;

bool out_of_memory(const Editor& ed) {
    return ed.error == error_out_of_memory;
}

bool is_letter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Takes the blanks from both ends of the cursor's line; false when nothing else is left. The
// cursor ends in front of the line's last character.
bool strip_line(Editor& ed) {
    line_start(ed);
    while (is_blank(peek_after(ed))) delete_right(ed);
    if (peek_after(ed) == kCR) return false;
    line_end(ed);
    for (;;) {
        cursor_left(ed);
        if (out_of_memory(ed) || !is_blank(peek_after(ed))) return true;
        delete_right(ed);
    }
}

} // namespace

void center_line(Editor& ed) {
    FileState& f = ed.active;
    if (f.right_margin == kNoMargin) return;
    const bool flush = ed.key == kFlushRightKey;
    if (!strip_line(ed)) {
        request_redraw(ed, redraw_line);
        return;
    }
    if (out_of_memory(ed)) {
        request_redraw(ed, redraw_line);
        return;
    }
    update_cursor_col(ed);
    const int width = f.cursor_col; // the column of the last character
    const int controls = control_count(ed);
    const int free = f.right_margin + controls - (f.left_margin - 1) - width;
    if (free < 0) {
        set_error(ed, error_cannot_reformat); // wider than the space between the margins
        return;
    }
    const int n = flush ? free : free / 2;
    line_start(ed);
    indent_to_left_margin(ed);
    for (int i = 0; i < n && !out_of_memory(ed); ++i) insert_before(ed, ' ');
    line_start(ed);
    line_end(ed);
    request_redraw(ed, redraw_line);
}

void toggle_case(Editor& ed) {
    FileState& f = ed.active;
    if (count_after(ed) != 0) {
        // A packed byte keeps its bit 7, and so the space behind its character.
        uint8_t& b = f.text()[f.after_start];
        if (is_letter(uint8_t(b & ~kPackedBit))) {
            b = uint8_t(b ^ kCaseBit);
            mark_text_changed(ed);
        }
    }
    cursor_right(ed);
    request_redraw(ed, redraw_line);
}

void toggle_double_spacing(Editor& ed) {
    FileState& f = ed.active;
    f.double_spacing = uint8_t(~f.double_spacing);
    show_double_spacing_flag(ed);
}

} // namespace jex

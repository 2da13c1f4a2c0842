// Keeping the text window in step with the text. Commands only request a redraw extent; once per
// pass of the command loop the view is settled and the request carried out, unless keys are
// waiting, in which case it is put off until the type-ahead has been worked off.
#include "editor/screen/screen_update.h"

#include <algorithm>

#include "editor/core/keyboard.h"
#include "editor/screen/display.h"
#include "editor/screen/line_drawing.h"
#include "editor/screen/ruler.h"
#include "editor/screen/status_line.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr int kShiftStep = 32;
constexpr int kLargestShift = 224; // the largest multiple of 32 an 8-bit shift can hold

// The next multiple of 32 above `need`. A need of 224 or more would carry out of the 8-bit
// shift and put the cursor far right of the screen, so the shift stops at 224 instead.
int next_shift_above(int need) {
    const int h = (need | (kShiftStep - 1)) + 1;
    return h > kLargestShift ? kLargestShift : h;
}

// The shift for cursor column c, given the screen column s the command left and the shift h.
int settled_shift(int c, int s, int h, int columns) {
    const int need = c > s ? c - s : 0;
    if (h < need)
        h = next_shift_above(need);
    else if (h >= c)
        h = (c - 1) & 0xC0; // the cursor lies left of the window: a multiple of 64
    // Keep the cursor on the screen even when the command's screen column was no good hint,
    // and never shift it off the left edge.
    if (c - h < 1) h = (c - 1) & ~(kShiftStep - 1);
    while (c - h > columns && c - h > kShiftStep && h + kShiftStep <= kLargestShift)
        h += kShiftStep;
    return h;
}

void position_cursor(Editor& ed) {
    const FileState& f = ed.active;
    const uint8_t row = screen_row_of(ed, f.cursor_row);
    const uint8_t col = uint8_t(f.cursor_screen_col - 1);
    if (ibm_display(ed))
        ed.display.cursor_offset = uint16_t(2 * (row * ed.cfg.screen_columns + col));
    else
        move_to(ed, row, col);
}

void mark_settled(Editor& ed) {
    ed.redraw.redraw_level = redraw_none;
    ed.redraw.line_redraw_pending = false;
    ed.redraw.shift_settled = true;
}

void draw_whole_window(Editor& ed) {
    draw_window_rows(ed, 1, ed.cfg.screen_lines);
}

// Shows a typed character at the cursor's cell; false when nothing was written because the cell
// is the terminal's bottom-right corner, where writing would scroll the screen, or because the
// cursor's column lies right of a screen narrower than the shift's step, where the cursor only
// stands at the edge for it.
bool echo(Editor& ed, uint8_t c) {
    const FileState& f = ed.active;
    if (!ibm_display(ed) && f.cursor_screen_col == ed.cfg.screen_columns &&
        f.cursor_row == ed.cfg.screen_lines)
        return false;
    if (f.cursor_col - f.horizontal_shift > ed.cfg.screen_columns) return false;
    put_char(ed, c);
    return true;
}

void carry_out(Editor& ed, uint8_t level) {
    RedrawState& r = ed.redraw;
    if (level == redraw_none) return;
    if (level == redraw_line) {
        if (keys_waiting(ed))
            r.line_redraw_pending = true;
        else
            draw_cursor_line(ed);
        return;
    }
    if (keys_waiting(ed)) {
        r.full_redraw_pending = true;
        return;
    }
    // The ruler shows the horizontal shift: a redraw that settles a new shift draws it too.
    const bool reshift = !r.shift_settled;
    if (level == redraw_rest && !ibm_display(ed)) {
        const int above = ed.active.double_spacing != kNo ? 2 : 1;
        const int first = ed.active.cursor_row - above;
        if (first < 1) {
            mark_settled(ed);
            if (reshift) redraw_ruler(ed);
        }
        draw_window_rows(ed, uint8_t(first < 1 ? 1 : first), ed.cfg.screen_lines);
        return;
    }
    mark_settled(ed);
    if (level != redraw_rest || reshift) redraw_ruler(ed);
    draw_whole_window(ed);
}

} // namespace

void request_redraw(Editor& ed, uint8_t level) {
    if (level > ed.redraw.redraw_level) ed.redraw.redraw_level = level;
}

void request_shift_refresh(Editor& ed) {
    request_redraw(ed, redraw_line);
    ed.redraw.shift_settled = false;
}

void settle_view(Editor& ed) {
    FileState& f = ed.active;
    const uint8_t lines = ed.cfg.screen_lines;
    if (f.cursor_row > lines) f.cursor_row = lines;
    if (f.cursor_row < 1) f.cursor_row = 1;

    // Window row 1 never lies above the first line of the text. The line number is exact (1 and
    // the CRs before the cursor), so the cursor's line is the row at most: no scan back over the
    // rows above the cursor is needed to find the window's top line.
    if (f.cursor_row > f.line_number) f.cursor_row = uint8_t(f.line_number);

    f.cursor_col = column_of_cursor(ed);

    const int columns = ed.cfg.screen_columns;
    const int s = f.cursor_screen_col > columns ? columns : f.cursor_screen_col;
    const int h = settled_shift(f.cursor_col, s, f.horizontal_shift, columns);
    f.horizontal_shift = uint8_t(h);
    // A screen narrower than the shift's step of 32 columns cannot show every column: the
    // cursor then keeps to the screen's right edge.
    f.cursor_screen_col = uint8_t(std::min(f.cursor_col - h, columns));

    position_cursor(ed);

    const uint8_t page = ed.live_page_length;
    if (page == 0) {
        ed.redraw.page_number = 0;
        ed.redraw.page_line = f.line_number;
    } else {
        ed.redraw.page_number = uint16_t((f.line_number - 1) / page + 1);
        ed.redraw.page_line = uint16_t((f.line_number - 1) % page + 1);
    }
}

void update_screen(Editor& ed) {
    RedrawState& r = ed.redraw;
    poll_keyboard(ed);
    if (!keys_waiting(ed)) {
        if (r.full_redraw_pending) {
            r.full_redraw_pending = false;
            redraw_everything(ed);
            return;
        }
        show_status_numbers(ed);
        if (r.line_redraw_pending) {
            r.line_redraw_pending = false;
            if (r.redraw_level < redraw_rest) r.redraw_level = redraw_line;
        }
    }
    carry_out(ed, r.redraw_level);
}

void place_cursor(Editor& ed) {
    position_cursor(ed);
    if (ibm_display(ed)) ed.display.output_offset = ed.display.cursor_offset;
    if (ed.active.hard_cr_display != kNo && peek_after(ed) == kCR) {
        const bool soft = peek_before(ed) == ' ' || count_after(ed) == 0;
        if (echo(ed, soft ? ' ' : '<')) put_char(ed, kBackspace);
    }
    if (ibm_display(ed)) show_hw_cursor(ed, ed.display.cursor_offset);
}

void redraw_everything(Editor& ed) {
    settle_view(ed);
    redraw_status_line(ed);
    show_status_numbers(ed);
    redraw_ruler(ed);
    draw_whole_window(ed);
    ed.redraw.full_redraw_pending = false;
    mark_settled(ed);
}

void redraw_top_line(Editor& ed) {
    if (ibm_display(ed))
        request_redraw(ed, redraw_all);
    else
        draw_window_rows(ed, 1, 1);
}

void draw_pending_line(Editor& ed) {
    if (!ed.redraw.line_redraw_pending) return;
    ed.redraw.line_redraw_pending = false;
    draw_cursor_line(ed);
}

void draw_line_left_behind(Editor& ed) {
    RedrawState& r = ed.redraw;
    if (!r.line_redraw_pending && r.redraw_level != redraw_line) return;
    // The request stays: a horizontal shift that comes with it wants the line the cursor
    // comes to drawn as well.
    r.line_redraw_pending = false;
    draw_cursor_line(ed);
}

void draw_cursor_line(Editor& ed) {
    draw_window_rows(ed, ed.active.cursor_row, ed.active.cursor_row);
}

void echo_char(Editor& ed, uint8_t c) {
    echo(ed, c);
}

namespace {

// Moves the window's contents one line; what the scroll uncovered is drawn by the redraw_line
// request (a full redraw where the device could not scroll).
void scroll_window(Editor& ed, bool (*scroll_device)(Editor&)) {
    if (!ibm_display(ed)) {
        draw_pending_line(ed);
        // The terminal's insert and delete line would also move the frozen part of a split.
        if (ed.display.window_split) {
            request_redraw(ed, redraw_all);
            return;
        }
    } else if (ed.display.output_suppressed) {
        request_redraw(ed, redraw_all);
        return;
    }
    request_redraw(ed, scroll_device(ed) ? redraw_line : redraw_all);
}

} // namespace

void scroll_window_up(Editor& ed) {
    scroll_window(ed, scroll_device_up);
}

void scroll_window_down(Editor& ed) {
    scroll_window(ed, scroll_device_down);
}

} // namespace jex

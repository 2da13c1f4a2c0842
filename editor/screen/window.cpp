// The commands that change the screen's layout or what it shows without changing the text: the
// window split, zap, the 43-line mode, the ruler, the hard-return display, and the hyphenation
// and insert switches. Also the new geometry after the terminal was resized.
#include "editor/screen/window.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/display.h"
#include "editor/screen/line_drawing.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr uint8_t kFortyThreeLineBottomRow = 42;
constexpr uint8_t kTextModeKeepMemory = 0x82; // 80 x 25 text, video memory not cleared
constexpr uint8_t kSmallestSplitWindow = 14;

uint8_t toggled(uint8_t flag) {
    return uint8_t(~flag);
}

int ruler_rows(const Editor& ed) {
    return ed.cfg.default_ruler != kNo ? 1 : 0;
}

// Outside a split the window takes every row below the status line and the ruler.
void fit_window(Editor& ed) {
    ed.cfg.screen_lines = uint8_t(ed.display.bottom_row - ruler_rows(ed));
}

void end_split(Editor& ed) {
    if (ed.display.window_split) toggle_window_split(ed);
}

// The zap screen: nothing on it, not even the cursor.
void blank_screen(Editor& ed) {
    clear_screen(ed);
    if (ibm_display(ed)) hide_hw_cursor(ed);
}

} // namespace

void toggle_window_split(Editor& ed) {
    DisplayState& d = ed.display;
    d.window_split = !d.window_split;
    if (!d.window_split) {
        fit_window(ed);
        request_redraw(ed, redraw_all);
        return;
    }
    const uint8_t n = ed.cfg.screen_lines;
    const uint8_t h = uint8_t((n + 2) / 2);
    if (n < kSmallestSplitWindow) {
        set_error(ed, error_general);
        d.window_split = false;
        return;
    }
    ed.active.cursor_row = 1;
    line_start(ed);

    // Line ends after the cursor push its line down h rows for one full redraw; taking them out
    // again without a redraw leaves that picture below the border.
    int inserted = 0;
    while (inserted < h && insert_after(ed, kCR)) ++inserted;
    redraw_everything(ed);
    for (int i = 0; i < inserted; ++i) delete_right(ed);

    move_to(ed, screen_row_of(ed, h), 0);
    draw_rule_line(ed);
    ed.cfg.screen_lines = uint8_t(h - 1);
    request_redraw(ed, redraw_all);
}

void zap_screen(Editor& ed) {
    end_split(ed);
    blank_screen(ed);
    wait_esc_or_space_showing(ed, blank_screen);
    redraw_status_line(ed);
    request_redraw(ed, redraw_all);
}

void toggle_43_lines(Editor& ed) {
    if (!ibm_display(ed)) {
        set_error(ed, error_invalid_key);
        return;
    }
    DisplayState& d = ed.display;
    const bool leaving = d.bottom_row == kFortyThreeLineBottomRow;
    // The 8 x 8 font gives 43 rows only on a terminal that has them.
    if (!leaving && !ed.sys.load_8x8_font()) {
        set_error(ed, error_invalid_key);
        return;
    }
    end_split(ed);
    if (leaving) {
        // Back to the terminal's own height, which the video mode reports again.
        ed.sys.set_video_mode(kTextModeKeepMemory);
        ed.sys.set_cursor_type(1, ed.cfg.block_cursor != kNo ? 13 : 2);
        const uint8_t rows = ed.sys.get_video_mode().rows;
        d.bottom_row = uint8_t(rows > 1 ? rows - 1 : 1);
    } else {
        ed.sys.set_cursor_type(1, 9);
        d.bottom_row = kFortyThreeLineBottomRow;
    }
    fit_window(ed);
    request_redraw(ed, redraw_all);
}

void toggle_ruler(Editor& ed) {
    ed.cfg.default_ruler = toggled(ed.cfg.default_ruler);
    FileState& f = ed.active;
    if (ed.cfg.default_ruler != kNo) {
        // Every text line keeps its screen row; the window's top line gives way to the ruler.
        --ed.cfg.screen_lines;
        if (f.cursor_row <= 1) {
            f.cursor_row = 1;
            request_redraw(ed, redraw_all);
        } else {
            --f.cursor_row;
        }
        redraw_ruler(ed);
        return;
    }
    ++ed.cfg.screen_lines;
    if (f.cursor_row < ed.cfg.screen_lines) ++f.cursor_row;
    const LineStartResult top = find_line_start_back(ed, f.cursor_row);
    const bool rows_above_filled = f.cursor_row == 1 || top.exact();
    if (rows_above_filled)
        redraw_top_line(ed);
    else
        request_redraw(ed, redraw_all);
}

void toggle_hard_cr_display(Editor& ed) {
    ed.active.hard_cr_display = toggled(ed.active.hard_cr_display);
    request_redraw(ed, redraw_all);
}

void toggle_hyphenation(Editor& ed) {
    ed.cfg.hyphenation_enabled = toggled(ed.cfg.hyphenation_enabled);
}

void toggle_insert(Editor& ed) {
    ed.cfg.default_insert = toggled(ed.cfg.default_insert);
    show_insert_flag(ed);
}

void apply_resize(Editor& ed) {
    if (ibm_display(ed)) {
        const VideoMode m = ed.sys.get_video_mode();
        take_video_memory(ed);
        ed.cfg.screen_columns = m.columns > 0 ? m.columns : 1;
        // Keep at least one text row, whatever the terminal's height.
        const int bottom = m.rows - 1;
        ed.display.bottom_row = uint8_t(bottom > ruler_rows(ed) ? bottom : ruler_rows(ed) + 1);
        ed.display.window_split = false;
        fit_window(ed);
        if (ed.active.cursor_row > ed.cfg.screen_lines) ed.active.cursor_row = ed.cfg.screen_lines;
        if (ed.active.cursor_screen_col > ed.cfg.screen_columns)
            ed.active.cursor_screen_col = ed.cfg.screen_columns;
    }
    clear_screen(ed);
    redraw_everything(ed);
}

} // namespace jex

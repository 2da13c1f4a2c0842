// The cursor state operations: window row, screen column and line number steps. They change
// only the numbers; settle_view makes them consistent with the text before each command.
#include "editor/text/cursor_state.h"

#include "editor/text/text_buffer.h"

namespace jex {

void row_top(Editor& ed) {
    ed.active.cursor_row = 1;
}

void row_bottom(Editor& ed) {
    ed.active.cursor_row = ed.cfg.screen_lines;
}

void row_middle(Editor& ed) {
    // Halves round down: 25 screen lines give row 12.
    ed.active.cursor_row = uint8_t(ed.cfg.screen_lines / 2);
}

// The result reports the clamp, not a move: scroll_down takes true as the sign that the cursor
// must step down a line to stay in the window.
bool row_up(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_row <= 1) {
        f.cursor_row = 1;
        return true;
    }
    --f.cursor_row;
    return false;
}

// Opposite sense to row_up: false means the cursor already sits on the last row.
bool row_down(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_row >= ed.cfg.screen_lines) return false;
    ++f.cursor_row;
    return true;
}

void line_up(Editor& ed) {
    // The line number steps even where the row stays clamped at the window edge.
    --ed.active.line_number;
    row_up(ed);
}

void line_down(Editor& ed) {
    ++ed.active.line_number;
    row_down(ed);
}

void screen_col_first(Editor& ed) {
    ed.active.cursor_screen_col = 1;
}

void screen_col_last(Editor& ed) {
    ed.active.cursor_screen_col = ed.cfg.screen_columns;
}

void screen_col_right(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_screen_col < ed.cfg.screen_columns) ++f.cursor_screen_col;
}

void screen_col_tab(Editor& ed) {
    FileState& f = ed.active;
    // tab_spacing acts as a bit mask: with 7, screen columns 1 to 8 all lead to 9, since (0 | 7) +
    // 2 and (7 | 7) + 2 are both 9.
    const int next = ((f.cursor_screen_col - 1) | ed.cfg.tab_spacing) + 2;
    if (next <= ed.cfg.screen_columns) f.cursor_screen_col = uint8_t(next);
}

bool screen_col_left(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_screen_col <= 1) {
        f.cursor_screen_col = 1;
        return true;
    }
    --f.cursor_screen_col;
    return false;
}

// A TAB's width depends on where it began, so stepping back over one measures the column from the
// text.
void screen_col_recompute(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_screen_col == 1) {
        f.cursor_screen_col = ed.cfg.screen_columns;
        return;
    }
    const uint8_t column = column_of_cursor(ed);
    // Without this test a column left of the shift would wrap to a large 8-bit value.
    if (column >= f.horizontal_shift)
        f.cursor_screen_col = uint8_t(column - f.horizontal_shift);
    else
        f.cursor_screen_col = ed.cfg.screen_columns;
}

} // namespace jex

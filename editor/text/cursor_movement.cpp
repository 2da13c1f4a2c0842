// Cursor movement and paging: every move copies bytes across the gap and keeps line_number
// exact; the window row and screen column are stepped as hints for settle_view.
#include "editor/text/cursor_movement.h"

#include "editor/screen/screen_update.h"
#include "editor/text/cursor_state.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr int kWordMoveLimit = 255; // single moves per phase of a word command
constexpr uint8_t kShiftStep = 32;

bool separator_or_punctuation(const Editor& ed, uint8_t c) {
    return is_separator(ed, c) || is_punctuation(c);
}

bool blank_or_punctuation(uint8_t c) {
    return is_blank(c) || is_punctuation(c);
}

// After a vertical move: walk to the wanted column; a short line or a TAB that was not entered
// re-shifts the view when it is shifted.
// On a new line, towards `column`. While the window waits for its re-shift, the line the
// cursor comes to may still show the old shift: it is drawn afresh.
void keep_column(Editor& ed, uint8_t column) {
    const bool short_of_it = go_to_column(ed, column) != 0;
    if ((short_of_it && ed.active.horizontal_shift != 0) || !ed.redraw.shift_settled)
        request_shift_refresh(ed);
}

} // namespace

// Character classes.

bool is_blank(uint8_t c) {
    return c == ' ' || c == kTab;
}

bool is_separator(const Editor& ed, uint8_t c) {
    return c == kCR || c == kPlaceMarker || c == ' ' || c == kTab || ed.separator[c];
}

bool is_punctuation(uint8_t c) {
    switch (c) {
    case ',':
    case ';':
    case '/':
    case '-':
    case '.':
    case '?':
    case '!':
    case ':': return true;
    default: return false;
    }
}

bool is_sentence_end(uint8_t c) {
    return c == '.' || c == '?' || c == '!' || c == ':';
}

// Single moves.

MoveResult cursor_left(Editor& ed) {
    if (!ensure_free(ed)) return {false, 0};
    if (count_before(ed) == 0) return {false, 0};
    FileState& f = ed.active;
    if (f.text()[f.before_end] == kCR) draw_line_left_behind(ed);
    if (f.cursor_row == 1 && f.cursor_col == 1) scroll_window_down(ed);
    // Of a packed byte only the space passes: its character stays before the cursor.
    const uint8_t passed = step_back(ed);
    if (passed == kTab) {
        if (f.cursor_screen_col == 1) request_shift_refresh(ed);
        screen_col_recompute(ed);
    } else if (passed == kCR) {
        screen_col_last(ed);
        line_up(ed);
        update_cursor_col(ed);
        if (f.cursor_col - 1 >= ed.cfg.screen_columns || !ed.redraw.shift_settled)
            request_shift_refresh(ed);
    } else if (screen_col_left(ed) && f.horizontal_shift != 0) {
        request_shift_refresh(ed);
    }
    return {true, passed};
}

MoveResult cursor_right(Editor& ed) {
    if (!ensure_free(ed)) return {false, 0};
    if (count_after(ed) == 0) return {false, 0};
    FileState& f = ed.active;
    const uint8_t next = peek_after(ed);
    if (next != kCR && f.cursor_screen_col == ed.cfg.screen_columns) request_shift_refresh(ed);
    if (next == kCR) {
        draw_line_left_behind(ed);
        if (f.cursor_row >= ed.cfg.screen_lines) scroll_window_up(ed);
    }
    // Of a packed byte only the character passes: its space stays after the cursor.
    const uint8_t passed = step_forward(ed);
    if (passed == kTab) {
        if (f.cursor_screen_col + ed.cfg.tab_spacing + 1 > ed.cfg.screen_columns)
            request_shift_refresh(ed);
        screen_col_tab(ed);
    } else if (passed == kCR) {
        if (f.horizontal_shift != 0 || !ed.redraw.shift_settled) request_shift_refresh(ed);
        line_down(ed);
        screen_col_first(ed);
        f.cursor_col = 1;
    } else {
        screen_col_right(ed);
    }
    return {true, passed};
}

void character_left(Editor& ed) {
    cursor_left(ed);
}

void character_right(Editor& ed) {
    cursor_right(ed);
}

int go_to_column(Editor& ed, uint8_t target) {
    if (target == 1) return 0;
    update_cursor_col(ed);
    FileState& f = ed.active;
    // The walk's own edge refreshes are not to schedule a re-shift of the whole window.
    const bool settled = ed.redraw.shift_settled;
    while (f.cursor_col < target) {
        if (count_after(ed) == 0 || peek_after(ed) == kCR) break;
        int column = f.cursor_col;
        if (peek_after(ed) == kTab) column = ((column - 1) | ed.cfg.tab_spacing) + 1;
        ++column;
        // A TAB near the line-length limit may not wrap the 8-bit column to a small value.
        f.cursor_col = uint8_t(column < 255 ? column : 255);
        if (!cursor_right(ed).moved) break;
    }
    ed.redraw.shift_settled = settled;
    // Where the walk ended outside the view, the view shifts, and the window after it.
    const int screen_col = f.cursor_col - f.horizontal_shift;
    if (screen_col < 1 || screen_col > ed.cfg.screen_columns) request_shift_refresh(ed);
    return target - f.cursor_col;
}

// Vertical moves.

void cursor_up(Editor& ed) {
    draw_line_left_behind(ed);
    const LineStartResult above = find_line_start_back(ed, 2);
    if (!above.exact()) return;
    FileState& f = ed.active;
    if (f.cursor_row == 1) scroll_window_down(ed);
    line_up(ed);
    move_cursor_back_to(ed, above.position);
    keep_column(ed, f.cursor_col);
}

void cursor_down(Editor& ed) {
    draw_line_left_behind(ed);
    FileState& f = ed.active;
    const LineStartResult below = find_line_start_forward(ed, 1);
    uint16_t target;
    if (below.kind == LineStart::found) {
        target = below.position;
    } else if (below.kind == LineStart::no_further_line && f.text()[f.text_end] == kCR) {
        target = uint16_t(f.text_end + 1); // the empty line after a final CR
    } else {
        return;
    }
    if (f.cursor_row >= ed.cfg.screen_lines) scroll_window_up(ed);
    line_down(ed);
    move_cursor_forward_to(ed, uint16_t(target - 1));
    keep_column(ed, f.cursor_col);
}

// Word moves.

void word_right(Editor& ed) {
    if (peek_after(ed) == kCR) {
        cursor_right(ed);
        return;
    }
    if (!is_blank(peek_after(ed))) {
        for (int i = 0; i < kWordMoveLimit; ++i) {
            cursor_right(ed);
            const uint8_t c = peek_after(ed);
            if (blank_or_punctuation(c)) break;
            if (c == kCR) return;
        }
    }
    for (int i = 0; i < kWordMoveLimit; ++i) {
        cursor_right(ed);
        if (!blank_or_punctuation(peek_after(ed))) break;
    }
}

void word_left(Editor& ed) {
    const uint8_t row = ed.active.cursor_row;
    if (peek_before(ed) == kCR) {
        cursor_left(ed);
    } else {
        bool in_word = true;     // the first phase ran out or reached a word character
        bool word_found = false; // it reached one
        const uint16_t line = ed.active.line_number;
        for (int i = 0; i < kWordMoveLimit; ++i) {
            cursor_left(ed);
            const uint8_t c = peek_after(ed);
            if (!separator_or_punctuation(ed, c)) {
                word_found = true;
                break;
            }
            if (c == kCR) {
                in_word = false;
                break;
            }
        }
        if (in_word) {
            for (int i = 0; i < kWordMoveLimit; ++i) {
                cursor_left(ed);
                if (separator_or_punctuation(ed, peek_after(ed))) break;
            }
        }
        const uint8_t stop = peek_after(ed);
        if (stop == kCR) screen_col_first(ed);
        // Back over the separator onto the word. At the top of the text the cursor stays there,
        // unless the search stopped on a separator there: an empty first line or blanks at the
        // start of the text are not to swallow the word or line start that follows them.
        const bool on_separator_at_top =
            stop == kCR || (word_found && separator_or_punctuation(ed, stop));
        if (count_before(ed) != 0 || on_separator_at_top) cursor_right(ed);
        // Back on the line it started from, on the top row: passing through the line above
        // scrolled the window down, which only a redraw of the window takes back.
        if (row == 1 && ed.active.line_number == line && stop == kCR)
            request_redraw(ed, redraw_all);
    }
    // The command passed through the line above, so the window does not scroll.
    if (row == 1) row_up(ed);
}

// Line and window moves.

void line_start(Editor& ed) {
    const LineStartResult start = find_line_start_back(ed, 1);
    if (start.kind != LineStart::found) return;
    FileState& f = ed.active;
    f.cursor_col = 1;
    move_cursor_back_to(ed, start.position);
    screen_col_first(ed);
    if (f.horizontal_shift != 0) request_shift_refresh(ed);
}

void line_end(Editor& ed) {
    while (count_after(ed) != 0 && peek_after(ed) != kCR) {
        if (!cursor_right(ed).moved) break;
    }
    update_cursor_col(ed);
}

void window_top(Editor& ed) {
    FileState& f = ed.active;
    const int k = f.cursor_row - 1;
    if (k <= 0) return;
    const uint8_t column = f.cursor_col;
    for (int i = 0; i < k; ++i) cursor_up(ed);
    ed.redraw.redraw_level = redraw_none; // the window itself does not change
    // but a shifted view shifts back for the line the cursor comes to.
    if (f.horizontal_shift != 0) request_shift_refresh(ed);
    keep_column(ed, column);
}

void window_bottom(Editor& ed) {
    FileState& f = ed.active;
    const int k = ed.cfg.screen_lines - f.cursor_row;
    if (k <= 0) return;
    const uint8_t column = f.cursor_col;
    for (int i = 0; i < k; ++i) cursor_down(ed);
    ed.redraw.redraw_level = redraw_none; // the window itself does not change
    // but a shifted view shifts back for the line the cursor comes to.
    if (f.horizontal_shift != 0) request_shift_refresh(ed);
    keep_column(ed, column);
}

void file_top(Editor& ed) {
    FileState& f = ed.active;
    move_cursor_back_to(ed, f.text_start);
    row_top(ed);
    screen_col_first(ed);
    f.line_number = 1;
    request_redraw(ed, redraw_all);
}

void file_end(Editor& ed) {
    FileState& f = ed.active;
    ed.saved_position = f.before_end;
    move_cursor_forward_to(ed, f.text_end);
    row_bottom(ed);
    screen_col_last(ed);
    count_lines_since(ed);
    request_redraw(ed, redraw_all);
}

// Paging: the text moves n lines under a cursor that keeps its window row.

void page_down(Editor& ed) {
    request_redraw(ed, redraw_all);
    const int lines = ed.cfg.screen_lines;
    const int overlap = ed.cfg.scroll_overlap;
    int n = overlap <= lines - 1 ? lines - overlap : lines;
    if (n < 1) n = 1;
    const LineStartResult below = find_line_start_forward(ed, uint16_t(n));
    if (!below.exact()) {
        file_end(ed);
        return;
    }
    ed.saved_position = ed.active.before_end;
    move_cursor_forward_to(ed, uint16_t(below.position - 1));
    count_lines_since(ed);
    go_to_column(ed, ed.active.cursor_col);
}

void page_up(Editor& ed) {
    request_redraw(ed, redraw_all);
    const int lines = ed.cfg.screen_lines;
    const int overlap = ed.cfg.scroll_overlap;
    // find_line_start_back counts the cursor's own line.
    int n = overlap <= lines - 1 ? lines - overlap + 1 : lines - 1;
    if (n < 1) n = 1;
    const LineStartResult above = find_line_start_back(ed, uint16_t(n));
    if (!above.exact()) {
        file_top(ed);
        return;
    }
    ed.saved_position = ed.active.after_start;
    move_cursor_back_to(ed, above.position);
    uncount_lines_since(ed);
    go_to_column(ed, ed.active.cursor_col);
}

// Scrolling the view by lines: the cursor keeps to the window edge it would leave.

void scroll_up(Editor& ed, int k) {
    for (int i = 0; i < k; ++i) {
        if (!row_down(ed)) {
            cursor_up(ed);
            row_down(ed);
        }
    }
    request_redraw(ed, redraw_all);
}

void scroll_down(Editor& ed, int k) {
    for (int i = 0; i < k; ++i) {
        if (row_up(ed)) {
            cursor_down(ed);
            row_up(ed);
        }
    }
    request_redraw(ed, redraw_all);
}

void scroll_up_line(Editor& ed) {
    scroll_up(ed, 1);
}

void scroll_down_line(Editor& ed) {
    scroll_down(ed, 1);
}

void scroll_up_quarter(Editor& ed) {
    scroll_up(ed, ed.cfg.screen_lines / 4 + 1);
}

void scroll_down_quarter(Editor& ed) {
    scroll_down(ed, ed.cfg.screen_lines / 4 + 1);
}

// Sideways shifts of the view, in steps of 32 columns; the cursor stays on the screen.

void shift_view_right(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_screen_col < kShiftStep + 1) return;
    f.cursor_screen_col = uint8_t(f.cursor_screen_col - kShiftStep);
    f.horizontal_shift = uint8_t(f.horizontal_shift + kShiftStep);
    request_redraw(ed, redraw_all);
}

void shift_view_left(Editor& ed) {
    FileState& f = ed.active;
    if (f.cursor_screen_col + kShiftStep >= ed.cfg.screen_columns) return;
    if (f.horizontal_shift < kShiftStep) return;
    f.cursor_screen_col = uint8_t(f.cursor_screen_col + kShiftStep);
    f.horizontal_shift = uint8_t(f.horizontal_shift - kShiftStep);
    request_redraw(ed, redraw_all);
}

void make_top_line(Editor& ed) {
    row_top(ed);
    request_redraw(ed, redraw_all);
}

} // namespace jex

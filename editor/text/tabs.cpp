// The TAB key and the variable tab stops: up to eight columns in ascending order, empty
// entries 0 and all at the end.
#include "editor/text/tabs.h"

#include "editor/core/error_display.h"
#include "editor/core/prompts.h"
#include "editor/screen/ruler.h"
#include "editor/screen/screen_update.h"
#include "editor/screen/status_line.h"
#include "editor/text/cursor_movement.h"
#include "editor/text/cursor_state.h"
#include "editor/text/editing.h"
#include "editor/text/text_buffer.h"

namespace jex {

namespace {

constexpr int kStops = 8;

// Spaces up to the stop; the cursor stays where the last one that fitted left it.
void insert_spaces(Editor& ed, int count) {
    for (int i = 0; i < count; ++i) {
        if (!insert_before(ed, ' ')) break;
        screen_col_right(ed);
    }
}

} // namespace

void tab_key(Editor& ed) {
    if (ed.active.variable_tabs_on == kNo)
        insert_tab_char(ed);
    else
        tab_to_stop(ed);
}

void tab_to_stop(Editor& ed) {
    update_cursor_col(ed);
    const uint8_t column = ed.active.cursor_col;
    uint8_t stop = 0;
    for (const uint8_t entry : ed.cfg.variable_tabs) {
        if (entry > column) {
            stop = entry;
            break;
        }
    }
    if (stop == 0) return;
    if (stop - 1 >= ed.cfg.screen_columns) request_shift_refresh(ed);
    if (ed.cfg.default_insert != kNo) {
        insert_spaces(ed, stop - column);
        request_redraw(ed, redraw_line);
        return;
    }
    // Overwrite mode moves over the text; only a line that ends short of the stop grows.
    const int missing = go_to_column(ed, stop);
    if (missing > 0) {
        insert_spaces(ed, missing);
        request_redraw(ed, redraw_line);
    }
}

void set_tab_stop(Editor& ed) {
    uint8_t* stops = ed.cfg.variable_tabs;
    if (stops[kStops - 1] != 0) {
        set_error(ed, error_general);
        return;
    }
    update_cursor_col(ed);
    const uint8_t column = ed.active.cursor_col;
    for (int i = 0; i < kStops; ++i) {
        if (stops[i] == column) return;
        if (stops[i] == 0 || stops[i] > column) {
            for (int j = kStops - 1; j > i; --j) stops[j] = stops[j - 1];
            stops[i] = column;
            break;
        }
    }
    redraw_ruler(ed);
}

void clear_tab_stop(Editor& ed) {
    update_cursor_col(ed);
    uint8_t* stops = ed.cfg.variable_tabs;
    const uint8_t column = ed.active.cursor_col;
    for (int i = 0; i < kStops; ++i) {
        if (stops[i] != column) continue;
        for (int j = i; j < kStops - 1; ++j) stops[j] = stops[j + 1];
        stops[kStops - 1] = 0;
        redraw_ruler(ed);
        return;
    }
    set_error(ed, error_general);
}

void toggle_variable_tabs(Editor& ed) {
    ed.active.variable_tabs_on = uint8_t(~ed.active.variable_tabs_on);
    redraw_ruler(ed);
}

} // namespace jex

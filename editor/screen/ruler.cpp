// The ruler in row 1: one mark per screen column for the text column it shows, tab stops over
// margin marks.
#include "editor/screen/ruler.h"

#include "editor/screen/display.h"
#include "editor/screen/status_line.h"

namespace jex {

namespace {

constexpr int kMaxColumns = 255;

uint8_t ruler_mark(const Editor& ed, uint8_t t) {
    const FileState& f = ed.active;
    if (f.variable_tabs_on != kNo) {
        for (const uint8_t stop : ed.cfg.variable_tabs)
            if (stop == t) return 'T';
    } else if ((uint8_t(t - 1) & ed.cfg.tab_spacing) == 0) {
        return 'I';
    }
    if (t == f.right_margin) return ']';
    if (t > f.right_margin) return '.';
    if (t == f.left_margin) return '[';
    if (t < f.left_margin) return '.';
    return '-';
}

} // namespace

void redraw_ruler(Editor& ed) {
    if (ed.cfg.default_ruler == kNo) return;
    // Built in a buffer of its own: a screen may be wider than scratch_line.
    uint8_t line[kMaxColumns + 1];
    const int columns = ed.cfg.screen_columns;
    for (int i = 0; i < columns; ++i) {
        // The text column is an 8-bit count: far right of a shifted view it wraps.
        const uint8_t t = uint8_t(ed.active.horizontal_shift + 1 + i);
        line[i] = ruler_mark(ed, t);
    }
    line[columns] = 0;
    move_to(ed, 1, 0);
    put_highlighted_line(ed, line);
}

} // namespace jex

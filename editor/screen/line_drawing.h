// Drawing text lines into the window rows, on both displays: the horizontal shift, control
// characters shown highlighted, tabs, packed bytes and the hard-return mark.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// Draws the window rows `first` to `last` (window rows count from 1) from the text around the
// cursor. Rows without a line are blanked. On the IBM display nothing is drawn while output is
// suppressed; on a terminal the keyboard is polled before each row.
void draw_window_rows(Editor& ed, uint8_t first, uint8_t last);

// The screen row of window row `row`.
uint8_t screen_row_of(const Editor& ed, uint8_t row);

} // namespace jex

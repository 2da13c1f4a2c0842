// Keeping the text window in step with the text: redraw requests and their execution.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void request_redraw(Editor& ed, uint8_t level);
void request_shift_refresh(Editor& ed);
void settle_view(Editor& ed);
void update_screen(Editor& ed);
void place_cursor(Editor& ed);
void redraw_everything(Editor& ed);
void redraw_top_line(Editor& ed);
void draw_pending_line(Editor& ed);
// The cursor is about to leave its line: a line redraw put off, or requested for the line and
// not yet carried out, is drawn now, since the request would otherwise be carried out only on
// the line the cursor comes to.
void draw_line_left_behind(Editor& ed);
void draw_cursor_line(Editor& ed);
void echo_char(Editor& ed, uint8_t c);
void scroll_window_up(Editor& ed);
void scroll_window_down(Editor& ed);

} // namespace jex

// The cursor state: the window row, the screen column and the line number, stepped as the
// cursor moves.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void row_top(Editor& ed);
void row_bottom(Editor& ed);
void row_middle(Editor& ed);
bool row_up(Editor& ed);   // true when the row was already 1
bool row_down(Editor& ed); // true when it moved
void line_up(Editor& ed);
void line_down(Editor& ed);
void screen_col_first(Editor& ed);
void screen_col_last(Editor& ed);
void screen_col_right(Editor& ed);
void screen_col_tab(Editor& ed);
bool screen_col_left(Editor& ed); // true when it was already 1
void screen_col_recompute(Editor& ed);

} // namespace jex

// Cursor movement and paging.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

struct MoveResult {
    bool moved;
    uint8_t passed; // the character passed over
};
MoveResult cursor_left(Editor& ed);
MoveResult cursor_right(Editor& ed);
void cursor_up(Editor& ed);
void cursor_down(Editor& ed);
int go_to_column(Editor& ed, uint8_t target); // target minus the column reached
void word_left(Editor& ed);
void word_right(Editor& ed);
void line_start(Editor& ed);
void line_end(Editor& ed);
void window_top(Editor& ed);
void window_bottom(Editor& ed);
void file_top(Editor& ed);
void file_end(Editor& ed);
void page_up(Editor& ed);
void page_down(Editor& ed);
void scroll_up(Editor& ed, int k);
void scroll_down(Editor& ed, int k);
void shift_view_right(Editor& ed);
void shift_view_left(Editor& ed);
void make_top_line(Editor& ed);

// Character classes.
bool is_blank(uint8_t c);
bool is_separator(const Editor& ed, uint8_t c);
bool is_punctuation(uint8_t c);
bool is_sentence_end(uint8_t c);

// Commands bound in the tables (quarter-window scrolls, ^W, ^Z and the like).
void scroll_up_line(Editor& ed);
void scroll_down_line(Editor& ed);
void scroll_up_quarter(Editor& ed);
void scroll_down_quarter(Editor& ed);
void character_left(Editor& ed);
void character_right(Editor& ed);

} // namespace jex

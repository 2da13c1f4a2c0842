// The status line and the page length.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void redraw_status_line(Editor& ed);
void show_status_numbers(Editor& ed);
void show_insert_flag(Editor& ed);
void show_double_spacing_flag(Editor& ed);
void show_margin_release_flag(Editor& ed);
// The status words (the prefix words, "Chg (Y/N,*)?", "Rdy") stand at column 67 on a screen
// of 79 columns or more. A narrower screen shows them right-aligned at the end of the status
// line, its last column left free as on 80 columns, over whatever stands there;
// clear_status_word blanks the word at column 67, or puts back what the word covered.
bool status_words_at_end(const Editor& ed);
uint8_t status_word_column(const Editor& ed, int length);
void show_status_word(Editor& ed, const char* word, int length);
void clear_status_word(Editor& ed, int length);

void page_length(Editor& ed); // ^OP

} // namespace jex

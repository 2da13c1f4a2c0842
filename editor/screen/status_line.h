// The status line and the page length.
#pragma once

#include "editor/core/editor.h"

namespace jex {

void redraw_status_line(Editor& ed);
void show_status_numbers(Editor& ed);
void show_insert_flag(Editor& ed);
void show_double_spacing_flag(Editor& ed);
void show_margin_release_flag(Editor& ed);
void show_status_word(Editor& ed, const char* word, int length);  // at column 67

void page_length(Editor& ed);   // ^OP

}  // namespace jex

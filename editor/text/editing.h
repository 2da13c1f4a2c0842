// Insertion, deletion and undelete.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

void insert_character(Editor& ed, uint8_t k);
void type_character(Editor& ed); // the main table's default: insert_character(ed.key)
void insert_code(Editor& ed);    // ^P
void insert_tab_char(Editor& ed);
void cr_key(Editor& ed);
void new_line(Editor& ed);
void new_line_with_spacing(Editor& ed);
void insert_line_end_after(Editor& ed); // ^N
bool delete_right(Editor& ed);
bool delete_left(Editor& ed);
void delete_word(Editor& ed);          // ^T
void delete_word_all(Editor& ed);      // reform's variant
void delete_to_line_end(Editor& ed);   // ^QY
void delete_line(Editor& ed);          // ^Y
void delete_to_line_start(Editor& ed); // ^Q Del
void undelete_char(Editor& ed);        // ^U
void undelete_line(Editor& ed);        // ^QU
// Commands for the tables.
void delete_right_command(Editor& ed);
void delete_left_command(Editor& ed);

} // namespace jex

// The margins in force, their measure of a line, the left-margin fill of typed text and the
// ^OL, ^OR and ^OX commands.
#pragma once

#include <cstdint>

#include "editor/core/editor.h"

namespace jex {

// Control characters (00h-1Fh but TAB and CR) from the start of the cursor's line up to and
// including the character at the cursor; they print as nothing and take no room.
uint8_t control_count(const Editor& ed);
// True when the character just before the cursor stands beyond the right margin, control
// characters left out.
bool past_right_margin(const Editor& ed);
// Inserts live left margin - 1 blanks before the cursor.
void indent_to_left_margin(Editor& ed);
// Typing left of the left margin: blanks up to it first.
void fill_to_left_margin(Editor& ed);

void set_left_margin(Editor& ed);  // ^OL
void set_right_margin(Editor& ed); // ^OR
void margin_release(Editor& ed);   // ^OX

} // namespace jex

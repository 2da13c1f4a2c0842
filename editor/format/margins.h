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
// The control characters before the cursor on its line, as control_count reads them, kept for
// a walk that steps the cursor right.
struct KeptControls {
    bool known = false;
    uint16_t before_end = 0; // where the cursor stood when `count` was right
    unsigned count = 0;
    bool line_found = false; // none are counted on a line whose start is not found
};
// past_right_margin for a cursor walking right: after a step over one character (the text
// before the cursor otherwise unchanged) the count is kept up from `kept` instead of reading the
// line from its start again; after anything else the line is read afresh.
bool past_right_margin(const Editor& ed, KeptControls& kept);
// A control character: 00h-1Fh but TAB and CR.
inline bool is_control_character(uint8_t c) {
    return c < 0x20 && c != kTab && c != kCR;
}
// The last column the character before the cursor may stand in within the right margin, with
// `controls` control characters counted on its line (as past_right_margin counts them: those
// before the cursor and the one at it). Counted without the 8-bit wrap, so that a margin near
// 255 never reads as a small one.
inline int right_margin_limit(const Editor& ed, unsigned controls) {
    return ed.active.right_margin + 1 + int(controls < 255 ? controls : 255);
}
// Inserts live left margin - 1 blanks before the cursor.
void indent_to_left_margin(Editor& ed);
// Typing left of the left margin: blanks up to it first.
void fill_to_left_margin(Editor& ed);

void set_left_margin(Editor& ed);  // ^OL
void set_right_margin(Editor& ed); // ^OR
void margin_release(Editor& ed);   // ^OX

} // namespace jex

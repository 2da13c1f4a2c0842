// Formatting of the cursor's line and character: centring and flush right between the margins,
// the case toggle and the double-spacing switch.
#pragma once

#include "editor/core/editor.h"

namespace jex {

// ^OC centres the cursor's line and ^OF sets it flush right: one command that tells the two
// apart by the key that chose it.
void center_line(Editor& ed);
void toggle_case(Editor& ed);           // ^^
void toggle_double_spacing(Editor& ed); // ^OS

} // namespace jex
